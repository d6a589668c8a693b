/*
 * Builds the whole program, runs its event loop and takes it apart again. A start first claims the
 * single instance, then installs the crash handler and opens the library, and ends early if the
 * claim or the library fails. The services are locals of runProgram that refer to one another and
 * are hooked into shared objects by pointer or by reference-capturing callbacks. Their order of
 * declaration is therefore their order of dependence, and the hooks must be removed before the
 * locals go. The launch itself waits for the event loop.
 */
#include "Program.h"

#include "AppFailureReporter.h"
#include "CrashReporterAC.h"
#include "Creditpane/CreditpaneModel.h"
#include "Platform/CrashReports/CrashHandler.h"
#include "AppLibraryViewModels.h"
#include "DataRepairs.h"
#include "LaunchSequence.h"
#include "MessageBoxAccessibilityAlert.h"
#include "MessageBoxPresenter.h"
#include "OpenedFiles.h"
#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Input/X11/KeyboardServiceFactory.h"
#include "Platform/Log.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Notifications/FreedesktopNotifier.h"
#include "Platform/Pasteboard/X11/PasteboardFactory.h"
#include "Platform/Paths.h"
#include "Platform/Sound/QtSoundService.h"
#include "Platform/Workspace/X11/X11WindowActivation.h"
#include "ProgramLaunchSteps.h"
#include "Quillet/App/Commands/AppCommandsModel.h"
#include "Quillet/App/Commands/AppCommandsView.h"
#include "Quillet/App/Commands/CheckForUpdatesViewModel.h"
#include "Quillet/App/Commands/ImportPanel.h"
#include "Quillet/App/Commands/LocalDataBackup.h"
#include "Quillet/App/Commands/UpdateAlerts.h"
#include "Platform/Updates/HttpsUpdater.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"
#include "Quillet/Expansion/ExpansionEngine.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/FillIn/FillInWindowPresenter.h"
#include "Quillet/ImportExport/SnippetImporter.h"
#include "Quillet/ImportExport/Windows/ImportFlow.h"
#include "Quillet/Library/AppSetup.h"
#include "Quillet/Sync/MirrorSession.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/MenuBar/SnippetEditorRoute.h"
#include "Quillet/MenuBar/SnippetStatusItem.h"
#include "Quillet/MenuBar/SnippetStatusMenu.h"
#include "Quillet/Navigation/GlobalSubstitutionPreviewModel.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Onboarding/OnboardingView.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Settings/AppSettingsView.h"
#include "Quillet/Settings/Recorder/ShortcutValidator.h"
#include "Quillet/Settings/StatisticsView.h"
#include "QuilletApp.h"
#include "QuitController.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "WindowsAndViewsManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QClipboard>
#include <QIcon>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QDir>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <malloc.h>

namespace Quillet {

namespace {

// Hands LocalDataBackup the store file, the desktop folder and the callbacks through which it
// talks to the user. The callbacks keep copies of the title and window pointer but a reference to
// the quit controller, which must outlive the run.
void deleteLocalData(PersistenceController& persistence, QuitController& quit, QWidget* window)
{
    const QString title = QObject::tr("Delete local data");
    LocalDataBackup backup(
        {persistence, Platform::Paths::storeFile(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
         // Alt+click is often the window manager's, and menus give Alt+Return no meaning:
         // Shift, which both a click and Return keep, stands in as well.
         [] { return bool(QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ShiftModifier)); },
         [window, title](const QString& destination) {
             // Cancel is the default button, so pressing Return without reading moves nothing.
             return QMessageBox::warning(window, title,
                                         QObject::tr("Move the library to “%1” and quit? The next start begins "
                                                     "with an empty library.")
                                             .arg(destination),
                                         QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                    == QMessageBox::Yes;
         },
         [window, title](const QString& message) { QMessageBox::critical(window, title, message); },
         [] { QApplication::beep(); },
         [](const QString& destination) {
             // Opens the folder that contains the destination, not the destination: for
             // /home/me/Desktop/Backup that is /home/me/Desktop.
             QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(destination).absolutePath()));
         },
         [&quit] {
             // The controller does its closing work before the event loop is told to end.
             // runProgram also connects willTerminate to aboutToQuit, so on this path it is called
             // a second time.
             quit.willTerminate();
             QCoreApplication::quit();
         }});
    backup.run(QDateTime::currentDateTimeUtc());
}

Creditpane::CreditpaneModel::Settings aboutSettings()
{
    const OnboardingLinks website = OnboardingLinks::forWebsite(QStringLiteral(QUILLET_WEBSITE_URL));
    Creditpane::CreditpaneModel::Settings settings;
    settings.productPageURL = website.productPage;
    settings.appIconCreator = QObject::tr("the Quillet developers");
    settings.appIconName = QStringLiteral("AppIcon");
    return settings;
}

// Only builds that name a manifest and its key check for updates.
std::unique_ptr<Platform::HttpsUpdater> makeUpdater()
{
    const Platform::HttpsUpdater::Configuration configuration{
        QUrl(QStringLiteral(QUILLET_UPDATE_URL)), QByteArray::fromBase64(QByteArrayLiteral(QUILLET_UPDATE_PUBLIC_KEY)),
        QApplication::applicationVersion()};
    // An empty address means the build has no update check, which is no mistake and stays silent.
    // An address with an unusable key or scheme is logged. Both answer null, and the caller goes
    // on without an updater.
    if (!Platform::HttpsUpdater::isUsable(configuration)) {
        if (!configuration.manifestUrl.isEmpty())
            Platform::Log::write(QStringLiteral("WARNING: #upd8cfg - The update check needs an https address and "
                                                "a 32-byte Ed25519 key; it is off."));
        return nullptr;
    }
    return std::make_unique<Platform::HttpsUpdater>(configuration);
}

} // namespace

// Returns the exit status of the process: failure when the instance claim goes unanswered or the
// library can't be opened, success when a running program took over the arguments, otherwise the
// event loop's own status.
int runProgram(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"),
                                                 QIcon(QStringLiteral(":/quillet/org.quillet.Quillet.svg"))));
    // The program lives in the tray: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything else: a second start gives its files (or a reopen) to the running
    // program and ends, however close together the two starts are.
    const QStringList arguments = OpenedFiles::absolutePaths(app.arguments().mid(1), QDir::currentPath());
    SingleInstance instance(SingleInstance::defaultSocketPath());
    // Only the Running role goes on. The other two return before the crash handler is installed
    // and before the library is opened, so this start leaves both to the program already there.
    switch (instance.claim(arguments)) {
    case SingleInstance::Role::Running:
        break;
    case SingleInstance::Role::HandedOver:
        return EXIT_SUCCESS;
    case SingleInstance::Role::Unanswered:
        return EXIT_FAILURE;
    }

    // From here on a crash leaves a report, offered at the next start.
    const QString crashFolder = Platform::CrashHandler::defaultFolder();
    // Installed before the library and the services are made, so a crash while they start is
    // covered too. The guard after it is declared ahead of them and so runs after their
    // destructors: a crash during the teardown still finds the handler in place.
    Platform::CrashHandler::install(crashFolder, QByteArrayLiteral(QUILLET_VERSION));
    // A run that ends normally leaves no report behind.
    const auto removeEmptyReport = qScopeGuard([] { Platform::CrashHandler::uninstall(); });
    MessageBoxPresenter presenter;
    Platform::FreedesktopNotifier notifier;
    AppFailureReporter reporter(presenter, &notifier, Platform::Paths::storeFile());
    PersistenceController& persistence = PersistenceController::shared();
    // Must come before the first request for the context, since that request opens the store and a
    // failure has to reach the presenter.
    persistence.setFailureReporter(&reporter);
    // The library opens before anything reads it; a store that cannot be opened was shown to
    // the user and is left untouched.
    Platform::ManagedObjectContext* library = persistence.managedObjectContext();
    if (!library || reporter.storeWasUnavailable()) {
        // The controller is shared and outlives this function, while the reporter is a local; the
        // pointer is taken back on this early way out as it is at the end.
        persistence.setFailureReporter(nullptr);
        return EXIT_FAILURE;
    }
    // Snippet content gets its tokens, titles and references from the macro language.
    LibraryMacroSupport::installShared();

    SettingsController& settings = SettingsController::shared();
    NavigationModel& navigation = NavigationModel::shared();
    AppLibraryViewModels viewModels(navigation, SheetsModel::shared(), SnippetListModel::shared(),
                                    GlobalSubstitutionPreviewModel::shared());
    // The shared registry keeps a bare pointer to this local, which is why it is set to null after
    // the event loop.
    LibraryViewModels::install(&viewModels);
    const std::unique_ptr<Platform::WindowActivation> windowActivation = Platform::createWindowActivation();
    WindowsAndViewsManager& windows = WindowsAndViewsManager::shared();
    // The request goes to the window manager; the manager checks 0.2 s later that it was obeyed.
    windows.setActivator([&windowActivation](QWindow* window) {
        // Without a window or a native id there is nothing to ask the window manager for. True
        // means that the request was sent, not that the window came to the front.
        if (!window || !window->winId())
            return false;
        windowActivation->activate(window->winId());
        return true;
    });
    SnippetImporter importer(persistence);
    SnippetImportService::install(&importer);
    ImportFlow importFlow(persistence, importer, [&windows](QWidget* window) { windows.bringToFront(window); });
    viewModels.setImportSheet(
        [&importFlow](const QStringList& paths, bool plain) { return importFlow.showSheet(paths, plain); });
    viewModels.setImportReporter([&importFlow](const SnippetImportReport& report) { importFlow.report(report); });
    QuilletApp quilletApp(navigation, windows);
    quilletApp.setVersion(QApplication::applicationVersion());

    // Keyboard, clipboard and primary selection are declared before the expansion engine, which
    // works with them by reference or pointer; they are thus destroyed after it.
    const std::unique_ptr<Platform::KeyboardService> keyboard = Platform::createKeyboardService();
    const std::unique_ptr<Platform::Pasteboard> pasteboard =
        Platform::createPasteboard(Platform::PasteboardSelection::Clipboard);
    // X11 keeps the text selected with the mouse apart from the copied clipboard, so each gets a
    // pasteboard of its own.
    const std::unique_ptr<Platform::Pasteboard> primarySelection =
        Platform::createPasteboard(Platform::PasteboardSelection::Primary);
    MessageBoxAccessibilityAlert alert;
    auto fillIn = std::make_unique<FillInWindowPresenter>(settings, *pasteboard, *windowActivation);
    // Ownership moves into the expansion engine further down. This pointer stays behind for the
    // closer and the connection, and is good as long as the engine lives.
    FillInWindowPresenter* fillInWindows = fillIn.get();
    // The editor opening closes an unfinished form as a Cancel; the form's Edit opens it.
    windows.setTextReplacementWindowCloser([fillInWindows] { fillInWindows->closeForAnotherWindow(); });
    SnippetEditorRoute fillInEditorRoute({library, navigation, persistence, SnippetListModel::shared()});
    QObject::connect(fillInWindows, &FillInWindowPresenter::showSourceSnippet, &fillInEditorRoute,
                     [&fillInEditorRoute](const Platform::ObjectID& snippet) { fillInEditorRoute.show(snippet); });
    Platform::QtSoundService sounds;
    ExpansionEngine expansion(*keyboard, *pasteboard, notifier, settings, library, &alert,
                              primarySelection.get(), std::move(fillIn), persistence.persistentContainer(),
                              &sounds);
    // Recorders name keys for the current layout and check new shortcuts against the hot keys.
    ShortcutRecorderServices::install({keyboard.get(), &expansion.hotKeys(), {}});
    // An X11 clipboard dies with the program that serves it: a crash would take the user's
    // contents along while an expansion holds them.
    if (const QString runtime = Platform::Paths::runtimeFolder(); !runtime.isEmpty())
        expansion.pasteController().keepClipboardCopyIn(QDir(runtime).filePath(QStringLiteral("clipboard")));

    Platform::AutostartLoginItem loginItem(QStringLiteral("org.quillet.Quillet"),
                                           Platform::AutostartLoginItem::execCommandForRunningProgram(
                                               QStringLiteral("quillet")));
    // Lives to the end of the run because the launch starts its work later, by timer; if the
    // program ends first, its destructor drops repairs that are still queued.
    DataRepairs repairs(persistence, Platform::Defaults::standard(), &loginItem);
    // One search index for the snippet menu and the editor's lists, made at the first search.
    std::unique_ptr<SnippetSearchIndex> searchIndex;
    // The reference it returns ends when the index is reset after the editor closes. Callers get
    // this function rather than the index, so that they can ask anew and have it built again.
    const auto sharedSearchIndex = [&searchIndex, library, &persistence]() -> SnippetSearchIndex& {
        if (!searchIndex)
            searchIndex = std::make_unique<SnippetSearchIndex>(library, persistence.persistentContainer());
        return *searchIndex;
    };
    // One update model for the whole run, however often the menus are built.
    const std::unique_ptr<Platform::HttpsUpdater> updater = makeUpdater();
    // Without an updater no alerts are set up. The model below is made either way, with a null
    // pointer, so the menus have the same object to talk to in each build.
    if (updater)
        showUpdateAlerts(*updater, [&windows] { return windows.appkitEditorWindow(); });
    CheckForUpdatesViewModel updates(updater.get());
    ImportPanelModel importPanel([&persistence](const QStringList& paths, bool importAsPlainText) {
        persistence.importSnippetFiles(paths, importAsPlainText);
    });
    // A closed editor needs no index: at 100,000 snippets it holds tens of megabytes. Once the
    // list it showed is gone too, the memory goes back to the system; the menu makes the index
    // again at its next search.
    QObject::connect(&windows, &WindowsAndViewsManager::editorWindowClosed, &windows, [&windows, &searchIndex] {
        // The editor may be opened again within the half second; the index then stays. With the
        // window manager as the timer's context, the call depends on that object and not on the
        // editor that has just closed. malloc_trim asks the C library to return freed memory to
        // the system.
        Platform::Dispatch::mainAfter(0.5, &windows, [&windows, &searchIndex] {
            if (windows.isVisible(WindowsAndViewsManager::Scene::Editor))
                return;
            searchIndex.reset();
            malloc_trim(0);
        });
    });
    std::unique_ptr<SnippetStatusMenu> statusMenu;
    // The mirror of the library through the sync folder, made once the library has loaded.
    std::unique_ptr<MirrorSession> mirror;
    // The about window's model, made at the first About.
    std::unique_ptr<Creditpane::CreditpaneModel> about;
    // Empty for now: the menu hook needs a way to quit, but the quit controller is made later. The
    // menus capture this variable by reference and test it before the call, so they pick up the
    // function assigned below.
    std::function<void()> quitProgram;
    LaunchHooks hooks;
    // Only stored here and run by the launch, when the locals it captures exist. A second call
    // keeps the menu already made.
    hooks.setUpStatusMenu = [&] {
        if (statusMenu)
            return;
        statusMenu = std::make_unique<SnippetStatusMenu>(SnippetStatusMenu::Services{
            library, settings, persistence, expansion, navigation,
            [&windows] { return windows.appkitEditorWindow(); }, [&windows] { windows.closeAllWindows(); },
            &loginItem,
            [&quitProgram] {
                if (quitProgram)
                    quitProgram();
            },
            sharedSearchIndex, [&quilletApp] { quilletApp.showSettingsWindow(); }});
        quilletApp.setShowSnippetMenu([&statusMenu] { statusMenu->showSnippetMenu(); });
    };
    // The steps must outlive the launch sequence, which holds a reference to them and is therefore
    // declared after them.
    ProgramLaunchSteps steps({settings, persistence, &AppSetup::shared(), &expansion, &repairs, &navigation},
                             std::move(hooks));
    LaunchSequence launch(steps);

    QuitController quit({persistence,
                         settings,
                         navigation,
                         SheetsModel::shared(),
                         SheetsModel2::shared(),
                         presenter,
                         &reporter,
                         {}});
    // From here on the quit entries of the status menu and the editor's menus do something: both
    // reach the controller through this one function.
    quitProgram = [&quit] { quit.closeSheetsAndTerminate(); };
    // A factory runs when its window is first needed, not here, and returns a new window as a bare
    // pointer. Its lambda captures the locals of this function by reference, so it has to be taken
    // out of the shared manager before they are destroyed.
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Editor, [&] {
        auto* editor = new SnippetEditorMainView({navigation, SheetsModel::shared(), settings, persistence,
                                                  windows.snippetEditorTextPanel(),
                                                  [](const Platform::AttributedString& text) {
                                                      QGuiApplication::clipboard()->setText(text.string());
                                                  }});
        auto* parts = new SnippetEditorWindowParts(
            {persistence, navigation, SheetsModel::shared(), SnippetListModel::shared(), settings,
             Platform::Defaults::standard(), sharedSearchIndex, *pasteboard,
             [&quilletApp] { quilletApp.showSettingsWindow(); }},
            *editor);
        editor->setStatisticsContentFactory([&persistence](EditorSheetDialog* sheet) {
            auto* statistics = new StatisticsView([&persistence] { return persistence.fetchOrCreateUser(); },
                                                  SnippetStatusItem::icon(false));
            QObject::connect(statistics, &StatisticsView::closeRequested, sheet, &QDialog::accept);
            return statistics;
        });
        // The update model is passed in rather than made here: a new editor gets new commands, but
        // they all share the state of one update check.
        auto* commands = new AppCommandsModel(
            {navigation, SheetsModel::shared(), settings, persistence, &updates}, editor);
        commands->setShowStatisticsHandler([&quilletApp](bool show) { quilletApp.setShowStatistics(show); });
        new AppCommandsView(*commands,
                            {[&about] {
                                 if (!about)
                                     about = std::make_unique<Creditpane::CreditpaneModel>(aboutSettings());
                                 about->showWindow();
                             },
                             [&quilletApp] { quilletApp.showSettingsWindow(); },
                             [&windows] { windows.showWindow(WindowsAndViewsManager::Scene::Editor); },
                             [&importPanel, editor] { ImportPanel::show(importPanel, editor); },
                             [&updates] { updates.checkForUpdates(); },
                             [&persistence, &quit, editor] { deleteLocalData(persistence, quit, editor); },
                             [&quitProgram] {
                                 if (quitProgram)
                                     quitProgram();
                             },
                             [&navigation] { navigation.setOpenWelcomeWindow(true); }},
                            *editor, *parts);
        // QuilletApp holds whether the statistics are shown. A new editor takes the present value
        // first and follows the signal afterwards; a dismissal in the editor goes back to
        // QuilletApp instead of being kept in the window, so a later editor starts with the right
        // state.
        editor->setStatisticsShown(quilletApp.showStatistics());
        QObject::connect(&quilletApp, &QuilletApp::showStatisticsChanged, editor,
                         &SnippetEditorMainView::setStatisticsShown);
        QObject::connect(editor, &SnippetEditorMainView::statisticsDismissed, &quilletApp,
                         [&quilletApp] { quilletApp.setShowStatistics(false); });
        return editor;
    });
    // The mirror pointer is read when the window is made. At this point in the function it is
    // still null, and it stays null if the library wasn't loaded when the launch tried to start
    // the mirror.
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Settings, [&] {
        return new AppSettingsView(
            {settings, persistence, &loginItem, expansion.sounds(), {}, {}, &Platform::Defaults::standard(),
             mirror.get()});
    });
    // The welcome window doesn't open the editor itself. It sets the request, the category and the
    // example snippet in the navigation model, which the other windows share.
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Welcome, [&] {
        return new OnboardingView(
            {{settings, persistence, [&navigation] { navigation.setOpenEditorWindow(true); },
              [&navigation](JtCategory* all) { navigation.setSelectedCategory(all); },
              [&navigation](JtSnippet* example) { navigation.setSelectedSnippets({example}); }},
             &Platform::Defaults::standard(),
             &loginItem,
             OnboardingLinks::forWebsite(QStringLiteral(QUILLET_WEBSITE_URL))});
    });
    quilletApp.setTrayIconShown([&settings] { return settings.showAppInMenuBar(); });
    // Inline edits of the snippet list are stored before the quit saves the library.
    quit.addEditingCommitter([&windows] {
        // The cast gives null when no editor is open; there is nothing to commit then, and the
        // answer is still true.
        if (auto* editor = qobject_cast<SnippetEditorMainView*>(windows.appkitEditorWindow()))
            editor->commitPendingEdits();
        return true;
    });
    // Termination signals arrive here as a Qt signal and take the controller's usual way out,
    // whatever their number, so the process isn't simply cut off.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &quit,
                     [&quit](int) { quit.requestQuit(); });
    // The desktop session is ending. The controller learns whether it may show a dialog at this
    // moment, and a true answer from it calls the end of the session off.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &quit, [&quit](QSessionManager& manager) {
        if (quit.commitDataForSession(manager.allowsInteraction()))
            manager.cancel();
    });
    // Covers each way the event loop ends through quit, including those that never pass through
    // the controller's own methods.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &quit, &QuitController::willTerminate);

    // Both connections are made before the instance starts to accept later starts, so no reopen or
    // file list can arrive without a receiver.
    QObject::connect(&instance, &SingleInstance::reopenRequested, &quilletApp, &QuilletApp::handleReopen);
    QObject::connect(
        &instance, &SingleInstance::filesOpened, &persistence,
        [&persistence](const QStringList& paths) { persistence.importSnippetFilesAtPaths(paths, false); });

    // The last callback shows where the report was saved. Its box is not modal and deletes itself
    // on closing, so it must live on the heap, and the start goes on while it is open.
    CrashReporterAC crashReporter({Platform::Defaults::standard(), crashFolder, QUrl(QStringLiteral(QUILLET_CRASH_REPORT_URL)),
                                   [](const QString& folder) {
                                       auto* box = new QMessageBox(
                                           QMessageBox::Information, QObject::tr("Crash Report"),
                                           QObject::tr("The crash report was saved in “%1”, ready to attach.").arg(folder));
                                       box->setAttribute(Qt::WA_DeleteOnClose);
                                       box->setTextInteractionFlags(Qt::TextSelectableByMouse);
                                       box->show();
                                   }});
    // The mirror starts once the library is loaded, and follows the setting from then on.
    auto startMirror = [&] {
        Platform::PersistentContainer* container = persistence.persistentContainer();
        // Without a loaded store there is nothing to mirror; the pointer stays null and the
        // program runs without a mirror.
        if (!container || !container->isLoaded())
            return;
        mirror = std::make_unique<MirrorSession>(
            *container, MirrorSession::Options{Platform::Paths::dataFolder() + QStringLiteral("/Sync")});
        mirror->setFolder(settings.syncFolder());
        // The mirror is the context of the connection, so resetting it also disconnects the
        // lambda, which can then use the pointer without a test. The folder is set once by hand
        // before, as the signal reports later changes alone.
        QObject::connect(&settings, &SettingsController::preferenceChanged, mirror.get(),
                         [&mirror, &settings](const QString& key) {
                             if (key == SettingsController::syncFolderKey)
                                 mirror->setFolder(settings.syncFolder());
                         });
    };
    // Zero delay puts the launch into the first round of the event loop, so its dialogs and timers
    // run in a living loop. The order counts: the library is set up before the mirror looks at it,
    // and files from the command line are imported last, into a prepared library.
    QTimer::singleShot(0, &launch, [&] {
        launch.didFinishLaunching();
        startMirror();
        crashReporter.startCrashReporting();
        // A start that came while this one was launching is answered by the launched program.
        instance.acceptLaterStarts();
        // The arguments were only made absolute at the start. They are checked against the disk
        // here, just before the import, so what counts is the state of the files at this moment.
        const QStringList opened = OpenedFiles::accepted(arguments);
        if (!opened.isEmpty())
            persistence.importSnippetFilesAtPaths(opened, false);
    });
    const int status = QApplication::exec();
    // Sends the last saves out and keeps where the mirror stands.
    mirror.reset();
    // Destroyed by hand because it captures the quit function, which is declared later and would
    // otherwise be gone first.
    statusMenu.reset();
    // The shared objects outlive this function; nothing of it may stay installed in them.
    viewModels.setImportSheet({});
    viewModels.setImportReporter({});
    SnippetImportService::install(nullptr);
    LibraryViewModels::install(nullptr);
    persistence.setFailureReporter(nullptr);
    // An empty function replaces each callback that refers to a local of this function: the
    // activation, the fill-in windows and the three factories.
    windows.setActivator({});
    windows.setTextReplacementWindowCloser({});
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Editor, {});
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Settings, {});
    windows.setWindowFactory(WindowsAndViewsManager::Scene::Welcome, {});
    // The windows go while the models and services they refer to still exist. With the factories
    // already empty, none can be built anew on the way out.
    windows.releaseWindows();
    return status;
}

} // namespace Quillet
