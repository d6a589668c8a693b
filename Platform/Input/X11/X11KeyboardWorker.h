#pragma once

#include "Platform/Input/KeyboardService.h"

#include <QObject>

#include <functional>
#include <memory>

namespace Platform {

class X11SharedState;

// The X11 side of the keyboard service. It lives on a thread of its own with a connection of
// its own, so that a held-back key is let through in time even while the main thread is busy.
// Every method runs on that thread.
class X11KeyboardWorker : public QObject {
    Q_OBJECT
public:
    // Hands an event to the main thread; with `wait` it answers the handler's verdict, or false
    // when none came in time.
    using Deliver = std::function<bool(const InputEvent& event, bool wait)>;

    X11KeyboardWorker(X11SharedState* shared, Deliver deliver, QString ownApplicationId, qint64 ownPid);
    ~X11KeyboardWorker() override;

    InputAvailability open();
    void close();
    void setWatching(bool watching);
    Status setTriggerCharacters(const QStringList& characters);
    std::optional<int> registerHotKey(const KeyChord& chord, Status* status);
    void unregisterHotKey(int id);
    Status postKey(const KeyChord& chord, KeyPostTarget target);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform
