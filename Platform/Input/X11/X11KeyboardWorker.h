#pragma once

#include "Platform/Input/KeyboardService.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

// A held-back key goes through when the main thread has not taken it up within `answer`, or
// the handler has given no verdict within `judging` after that.
struct HoldBackTimeouts {
    std::chrono::milliseconds answer{250};
    std::chrono::milliseconds judging{1000};
};

class HeldKey;
class X11SharedState;

// The X11 side of the keyboard service. It lives on a thread of its own with a connection of
// its own, so that a held-back key is let through in time even while the main thread is busy;
// it never waits for the main thread. Every method runs on that thread.
class X11KeyboardWorker : public QObject {
    Q_OBJECT
public:
    // Hands an event to the main thread. For a held-back key, `held` is set and `verdict` is
    // called on the main thread with the handler's answer.
    using Deliver = std::function<void(const InputEvent& event, std::shared_ptr<HeldKey> held,
                                       std::function<void(bool consume)> verdict)>;

    // Tells the main thread that the hot key with this id was pressed.
    using HotKeyPressed = std::function<void(int id)>;

    X11KeyboardWorker(X11SharedState* shared, Deliver deliver, HotKeyPressed hotKeyPressed,
                      HoldBackTimeouts timeouts, QString ownApplicationId, qint64 ownPid);
    ~X11KeyboardWorker() override;

    InputAvailability open();
    void close();
    void setWatching(bool watching);
    Status setTriggerCharacters(const QStringList& characters);
    std::optional<int> registerHotKey(const KeyChord& chord, Status* status);
    void unregisterHotKey(int id);
    Status postKeys(const QList<KeyChord>& chords, KeyPostTarget target);
    bool holdUserInput(std::chrono::milliseconds bound);
    void releaseUserInput();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform
