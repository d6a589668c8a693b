#pragma once

#include <QObject>

namespace Quillet {

// The steps the program runs once launching has finished. The real steps call the library,
// the expansion engine and the windows; tests record them.
class LaunchSteps {
public:
    virtual ~LaunchSteps() = default;
    virtual void setUpLibrary() = 0;
    virtual void setUpStatusMenu() = 0;
    virtual void expireDebugMode() = 0;
    virtual void logSystemVersion() = 0;
    virtual void startCrashReporting() = 0;
    virtual void createKeyboardMonitor() = 0;
    virtual void registerCategoryShortcuts() = 0;
    virtual bool hasSnippets() = 0;
    virtual void runDataMigrations() = 0;
    virtual bool welcomeViewHasBeenShown() = 0;
    virtual void openWelcomeWindow() = 0;
    virtual void purgeTrash() = 0;
    virtual void checkAccessibility() = 0;
};

// The order of the launch: the library is prepared before the status menu, the status menu
// before the keyboard monitor, the folder shortcuts after the monitor; the repairs (0.25 s
// later, only for a library with snippets), the welcome window, the trash purge (10 s later)
// and the accessibility check come last.
class LaunchSequence : public QObject {
    Q_OBJECT
public:
    explicit LaunchSequence(LaunchSteps& steps, QObject* parent = nullptr);
    // Runs once; later calls do nothing.
    void didFinishLaunching();

private:
    LaunchSteps& m_steps;
    bool m_ran = false;
};

} // namespace Quillet
