// A program that installs the crash handler into the folder it is given and then crashes.
#include "Platform/CrashReports/CrashHandler.h"

#include <QCoreApplication>
#include <QString>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || !Platform::CrashHandler::install(QString::fromLocal8Bit(argv[1]), "9.8.7"))
        return 2;
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
