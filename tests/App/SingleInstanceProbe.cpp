// A start of the program reduced to its claim and a launch that takes a while: prints its role ("running",
// "handed over", "unanswered"), then, while running, "reopen" for every later start. Closing its input ends
// it. Arguments: the socket path, and optionally a limit of open descriptors.
#include "Quillet/App/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 2) {
        const rlim_t limit = arguments.at(2).toULong();
        const rlimit limits{limit, limit};
        ::setrlimit(RLIMIT_NOFILE, &limits);
    }
    Quillet::SingleInstance instance(arguments.value(1));
    const auto say = [](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    switch (instance.claim({}, 5000)) {
    case Quillet::SingleInstance::Role::HandedOver:
        say("handed over");
        return 0;
    case Quillet::SingleInstance::Role::Unanswered:
        say("unanswered");
        return 1;
    case Quillet::SingleInstance::Role::Running:
        say("running");
        break;
    }
    QThread::msleep(30); // the rest of the launch, as the program opens its library
    QObject::connect(&instance, &Quillet::SingleInstance::reopenRequested, [&] { say("reopen"); });
    instance.acceptLaterStarts();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
