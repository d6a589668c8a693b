#pragma once

#include "Platform/Input/KeyboardService.h"
#include "X11KeyboardWorker.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace Platform {

class HeldKey;
class X11SharedState;

// The keyboard service on X11: XInput 2 raw events for watching, synchronous key grabs for
// holding back trigger keys, XGrabKey for hot keys, XTest for posting, xkbcommon for the
// layout. The X11 work runs on a thread of its own; reports reach the handler on the main
// thread.
//
// Trigger keys are held back by a synchronous grab rather than undone with an extra
// Backspace: a Tab or Return that reached the application would already have moved the focus
// or sent a form. The grab freezes the keyboard until the handler answers. When the main
// thread does not take the key up in time, or the handler gives no verdict in time (see
// HoldBackTimeouts), the key is let through, so typing never stays frozen; the handler then
// gets it as not consumable, or, when the verdict came too late, as a HeldKeyWentThrough after
// the KeyDown. The handler may call the service: the X11 thread never waits.
class X11KeyboardService final : public QObject, public KeyboardService {
    Q_OBJECT
public:
    explicit X11KeyboardService(HoldBackTimeouts timeouts = {});
    ~X11KeyboardService() override;

    InputAvailability availability() const override { return m_availability; }
    Status startWatching(EventHandler handler) override;
    void stopWatching() override;
    bool isWatching() const override { return bool(m_handler); }
    Status setTriggerCharacters(const QStringList& characters) override;
    std::optional<int> registerHotKey(const KeyChord& chord, HotKeyAction action, Status* status) override;
    void unregisterHotKey(int id) override;
    bool isHotKeyRegistered(const KeyChord& chord) const override;
    Status postKey(const KeyChord& chord, KeyPostTarget target) override;
    Status postKeys(const QList<KeyChord>& chords, KeyPostTarget target) override;
    bool holdUserInput(std::chrono::milliseconds bound) override;
    void releaseUserInput() override;
    bool isHoldingUserInput() const override;
    QString frontmostApplicationId() const override;
    std::optional<KeyChord> keyForCharacter(const QString& character) const override;
    QString keyName(quint16 keyCode) const override;

private:
    void deliver(const InputEvent& event, std::shared_ptr<HeldKey> held, std::function<void(bool)> verdict);
    template <typename F> auto onWorker(F&& work);

    InputAvailability m_availability;
    EventHandler m_handler;
    QHash<int, std::pair<KeyChord, HotKeyAction>> m_hotKeys;
    std::unique_ptr<X11SharedState> m_shared;
    QThread m_thread;
    X11KeyboardWorker* m_worker = nullptr;
};

} // namespace Platform
