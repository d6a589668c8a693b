// The main of widget test binaries: as the main of the other tests, with a widget application.
#include "IsolatedXdgFolders.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new QuilletTest::IsolatedXdgFolders);
    return RUN_ALL_TESTS();
}
