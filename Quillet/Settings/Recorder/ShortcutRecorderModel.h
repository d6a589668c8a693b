#pragma once

#include "ShortcutValidator.h"

#include <QObject>
#include <QString>
#include <optional>

namespace Quillet {

// The state and rules of one shortcut recorder, without widgets: its value, whether it
// records, the modifiers held while it does, and what a key press does then. Main thread.
class ShortcutRecorderModel : public QObject {
    Q_OBJECT
public:
    enum class KeyAnswer { Consumed, PassOn };

    explicit ShortcutRecorderModel(ShortcutValidator validator, QObject* parent = nullptr);

    const ShortcutValidator& validator() const { return m_validator; }
    ShortcutValidator& validator() { return m_validator; }

    std::optional<KeyboardShortcut> value() const { return m_value; }
    // The owner's value (stored, registered): shown, and no clash when recorded again.
    // Tells nobody; valueEdited is for the user's changes.
    void setValue(const std::optional<KeyboardShortcut>& value);

    bool isRecording() const { return m_recording; }
    void startRecording();
    // Ends recording; the value stays as it was.
    void stopRecording();
    // The clear button: no shortcut.
    void clear();

    // A key (not a modifier key) pressed while recording, with the modifiers held.
    KeyAnswer keyPressed(quint16 keyCode, quint64 modifierFlags);
    // Keys that go on to the window while recording: Tab for a hot key, closing and quitting.
    bool passesOn(quint16 keyCode, quint64 modifierFlags) const;
    // The modifiers held while recording, shown until a key comes.
    void modifiersChanged(quint64 modifierFlags);

    // What the recorder's button says; `hoveringEscape` while the pointer rests on the escape
    // button during recording.
    QString title(bool hoveringEscape = false) const;
    QString toolTip() const;
    QString displayText(const KeyboardShortcut& shortcut) const;

signals:
    // Anything shown changed.
    void changed();
    // The user recorded or cleared a shortcut; the new value is in place.
    void valueEdited(std::optional<Quillet::KeyboardShortcut> value);
    // A key that cannot make a shortcut; recording goes on.
    void invalidKey();
    // A shortcut that cannot be used, with its display form and why; recording goes on.
    void refused(const QString& shortcut, const QString& explanation);

private:
    void edit(const std::optional<KeyboardShortcut>& value);

    ShortcutValidator m_validator;
    std::optional<KeyboardShortcut> m_value;
    std::optional<KeyboardShortcut> m_own;
    bool m_recording = false;
    quint64 m_heldModifiers = 0;
};

} // namespace Quillet
