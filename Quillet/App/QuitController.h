#pragma once

#include <QObject>
#include <functional>

namespace Quillet {

class AppFailureReporter;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel;
class SheetsModel2;
class ShellPresenter;

// The one way the program ends: the menu, the tray, SIGTERM and SIGINT, the session manager
// and a second start's request all come here. Pending edits are committed and the library is
// saved first; a failing save asks the user. Main thread.
class QuitController : public QObject {
    Q_OBJECT
public:
    enum class Reply { TerminateNow, Cancel };

    struct Services {
        PersistenceController& persistence;
        SettingsController& settings;
        NavigationModel& navigation;
        SheetsModel& sheets;
        SheetsModel2& sheets2;
        ShellPresenter& presenter;
        AppFailureReporter* reporter = nullptr;
        // Ends the event loop; QCoreApplication::quit when empty.
        std::function<void()> quit;
    };
    explicit QuitController(Services services, QObject* parent = nullptr);

    // Open editors hand over what is typed but not yet stored; false keeps the program running.
    void addEditingCommitter(std::function<bool()> commit);

    // Closes open sheets, then asks to quit (half a second later when a sheet was open).
    void closeSheetsAndTerminate();
    // The quit decision, and the end of the program when it says so.
    void requestQuit();
    Reply shouldTerminate();
    // The session manager asks before logging out: commits and saves like a quit. True when
    // the logout should be cancelled (the user chose to keep the program running).
    bool commitDataForSession(bool allowsInteraction);
    // Stores the selection for the next launch; the library is saved too, unless the user
    // chose to quit without the changes.
    void willTerminate();

    bool quitAnywayChosen() const { return m_quitAnyway; }

signals:
    void terminating();

private:
    void storeSelection();
    Services m_services;
    QList<std::function<bool()>> m_committers;
    bool m_quitAnyway = false;
    bool m_terminated = false;
};

} // namespace Quillet
