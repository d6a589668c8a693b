#include "AppDelegate.h"

#include "Quillet/Library/SettingsController.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto& settings = Quillet::SettingsController::shared();
    Quillet::AppDelegate delegate(settings);
    QTimer::singleShot(0, &delegate, &Quillet::AppDelegate::didFinishLaunching);
    return QApplication::exec();
}
