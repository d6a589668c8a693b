#pragma once

#include "KeyboardService.h"

#include <QHash>
#include <QList>
#include <functional>

namespace Platform {

// The keyboard service of unit tests. Its control surface injects events as if typed in
// another application and records what was posted. Its layout is a US layout unless told
// otherwise.
class FakeKeyboardService final : public KeyboardService {
public:
    struct PostedKey {
        KeyChord chord;
        KeyPostTarget target;
    };

    FakeKeyboardService();

    // Control surface.
    void setAvailability(InputAvailability availability) { m_availability = std::move(availability); }
    void setFrontmostApplicationId(QString id) { m_frontmost = std::move(id); }
    // Reports a key press to the handler; a key typing a trigger character is consumable. Answers
    // whether the handler consumed it (false when not watching or not consumable).
    bool typeKey(quint16 keyCode, const QString& characters, quint64 modifierFlags = 0);
    bool inject(const InputEvent& event);
    // Runs the action of the hot key; answers whether one is registered for the chord.
    bool pressHotKey(const KeyChord& chord);
    // Every hot key taken so far, each time it was taken.
    int hotKeyRegistrations() const { return m_nextHotKeyId - 1; }
    void clickMouse(int button = 1);
    const QList<PostedKey>& postedKeys() const { return m_posted; }
    void clearPostedKeys() { m_posted.clear(); }
    // Posted keys with the Session target come back to the handler as posted key events,
    // as they do on a desktop; this switches that off.
    void setEchoesPostedKeys(bool echoes) { m_echoesPostedKeys = echoes; }
    void setPostFailure(Status failure) { m_postFailure = std::move(failure); }
    void setLayoutKey(const QString& character, KeyChord chord) { m_layout.insert(character, chord); }
    const QStringList& triggerCharacters() const { return m_triggerCharacters; }
    // The hold: while it lasts, typeKey and clickMouse keep the user's presses back (they answer
    // false) and the hold's end hands them to the handler in order. A refused hold holds nothing.
    void setHoldRefused(bool refused) { m_holdRefused = refused; }
    // What a key held back by the hold does when the hold ends; by default it is reported then.
    void
    setHeldKeyReplay(std::function<void(quint16 keyCode, const QString& characters, quint64 flags)> replay)
    {
        m_replay = std::move(replay);
    }
    // How many presses are held back now, and how long the last hold may last.
    qsizetype heldPresses() const { return m_held.size(); }
    std::chrono::milliseconds holdBound() const { return m_holdBound; }
    // Ends the hold as its bound would.
    void expireHold() { releaseUserInput(); }
    // The next held-back trigger key that the handler consumes goes through all the same, as
    // when the verdict came too late; the handler is told so.
    void letNextConsumedKeyThrough() { m_letNextConsumedKeyThrough = true; }

    // KeyboardService.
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
    bool isHoldingUserInput() const override { return m_holding; }
    QString frontmostApplicationId() const override { return m_frontmost; }
    std::optional<KeyChord> keyForCharacter(const QString& character) const override;
    QString keyName(quint16 keyCode) const override;

private:
    InputAvailability m_availability{true, {}};
    EventHandler m_handler;
    QString m_frontmost;
    QStringList m_triggerCharacters;
    QHash<int, std::pair<KeyChord, HotKeyAction>> m_hotKeys;
    int m_nextHotKeyId = 1;
    QList<PostedKey> m_posted;
    bool m_echoesPostedKeys = true;
    Status m_postFailure;
    QHash<QString, KeyChord> m_layout;
    struct HeldPress {
        quint16 keyCode;
        QString characters;
        quint64 modifierFlags;
        int button; // 0 for a key
    };
    bool m_holdRefused = false;
    bool m_holding = false;
    std::chrono::milliseconds m_holdBound{0};
    QList<HeldPress> m_held;
    std::function<void(quint16, const QString&, quint64)> m_replay;
    bool m_letNextConsumedKeyThrough = false;
};

} // namespace Platform
