// The main of every test binary: a GUI application on the offscreen platform, and for each
// test fresh XDG folders so that no test sees another's preferences, store or log.
#include "IsolatedXdgFolders.h"

#include <gmock/gmock.h>

#include <QGuiApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new QuilletTest::IsolatedXdgFolders);
    return RUN_ALL_TESTS();
}
