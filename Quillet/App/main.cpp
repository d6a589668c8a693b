#include "AppDelegate.h"
#include "ExpansionEngine.h"
#include "MessageBoxAccessibilityAlert.h"
#include "Platform/Input/X11/KeyboardServiceFactory.h"
#include "Platform/Notifications/FreedesktopNotifier.h"
#include "Platform/Pasteboard/X11/PasteboardFactory.h"
#include "Platform/Workspace/X11/X11WindowActivation.h"
#include "Quillet/FillIn/FillInWindowPresenter.h"
#include "Platform/Sound/QtSoundService.h"
#include "Quillet/Library/AppSetup.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SettingsController.h"
#include "Quillet/Macros/LibraryMacroSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto& settings = Quillet::SettingsController::shared();
    // The library opens before launching finishes; the expansion reads it through the view context.
    Platform::ManagedObjectContext* library = Quillet::PersistenceController::shared().managedObjectContext();
    // Snippet content gets its tokens, titles and references from the macro language.
    Quillet::LibraryMacroSupport::installShared();

    const std::unique_ptr<Platform::KeyboardService> keyboard = Platform::createKeyboardService();
    const std::unique_ptr<Platform::Pasteboard> pasteboard =
        Platform::createPasteboard(Platform::PasteboardSelection::Clipboard);
    const std::unique_ptr<Platform::Pasteboard> primarySelection =
        Platform::createPasteboard(Platform::PasteboardSelection::Primary);
    Platform::FreedesktopNotifier notifier;
    Quillet::MessageBoxAccessibilityAlert alert;
    const std::unique_ptr<Platform::WindowActivation> windows = Platform::createWindowActivation();
    Platform::QtSoundService sounds;
    Quillet::ExpansionEngine expansion(
        *keyboard, *pasteboard, notifier, settings, library, &alert, primarySelection.get(),
        std::make_unique<Quillet::FillInWindowPresenter>(settings, *pasteboard, *windows),
        Quillet::PersistenceController::shared().persistentContainer(), &sounds);

    Quillet::AppSetup& appSetup = Quillet::AppSetup::shared();
    Quillet::AppDelegate delegate(settings, &expansion, &appSetup);
    QTimer::singleShot(0, &delegate, &Quillet::AppDelegate::didFinishLaunching);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &appSetup, &Quillet::AppSetup::storeSelection);
    return QApplication::exec();
}
