#pragma once

#include <QObject>

namespace Platform {
class Updater;
}

namespace Quillet {

// The program's one update model: mirrors whether a check may start now and asks for one
// quiet background check 3.0 s after it was made. Main thread.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr double backgroundCheckDelay = 3.0;

    // `updater` null: nothing to check, the command stays disabled.
    explicit CheckForUpdatesViewModel(Platform::Updater* updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // A check the user asked for.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheckForUpdates(bool canCheck);

    Platform::Updater* m_updater;
    bool m_canCheckForUpdates = false;
};

} // namespace Quillet
