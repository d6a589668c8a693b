/*
 * Runs a recorder with two states, idle and recording. A key press while recording ends it, is
 * handed back to the window, or is answered with a signal while recording goes on. The value shown
 * and the value the owner holds are kept apart: a user's edit touches only the first, and the
 * validator is given the second. Whatever alters the display ends in changed(), after which
 * title() and toolTip() give the new texts.
 */
#include "ShortcutRecorderModel.h"

#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "ShortcutKeys.h"

namespace Quillet {

namespace {
constexpr quint16 kKeyW = 13;
constexpr quint16 kKeyQ = 12;
} // namespace

ShortcutRecorderModel::ShortcutRecorderModel(ShortcutValidator validator, QObject* parent)
    : QObject(parent), m_validator(std::move(validator))
{
}

void ShortcutRecorderModel::setValue(const std::optional<KeyboardShortcut>& value)
{
    // Stored before the early return: after a user's edit m_value may already equal the new value
    // while m_own still holds the older one.
    m_own = value;
    if (m_value == value)
        return;
    m_value = value;
    emit changed();
}

void ShortcutRecorderModel::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    m_heldModifiers = 0;
    emit changed();
}

void ShortcutRecorderModel::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_heldModifiers = 0;
    emit changed();
}

void ShortcutRecorderModel::clear()
{
    // Recording ends first, so a listener of valueEdited finds the recorder idle. Clearing an
    // empty value only ends recording.
    stopRecording();
    edit(std::nullopt);
}

void ShortcutRecorderModel::edit(const std::optional<KeyboardShortcut>& value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit changed();
    emit valueEdited(m_value);
}

void ShortcutRecorderModel::modifiersChanged(quint64 modifierFlags)
{
    if (!m_recording || m_heldModifiers == modifierFlags)
        return;
    m_heldModifiers = modifierFlags;
    emit changed();
}

ShortcutRecorderModel::KeyAnswer ShortcutRecorderModel::keyPressed(quint16 keyCode, quint64 modifierFlags)
{
    using namespace Platform;
    if (!m_recording)
        return KeyAnswer::PassOn;
    // Further bits in the flags are dropped, so the tests below and the stored shortcut depend on
    // these four modifiers alone.
    const quint64 flags = modifierFlags & (ModifierFlags::Shift | ModifierFlags::Control | ModifierFlags::Option |
                                           ModifierFlags::Command);
    if (flags == 0 && keyCode == VirtualKey::Escape) {
        stopRecording();
        return KeyAnswer::Consumed;
    }
    // Decided before validation, so bare Delete clears in both modes; with a modifier held it goes
    // on as a candidate.
    if (flags == 0 && (keyCode == VirtualKey::Delete || keyCode == VirtualKey::ForwardDelete)) {
        clear();
        return KeyAnswer::Consumed;
    }
    if (passesOn(keyCode, flags)) {
        // Tab leaves recording on, while Command-W and Command-Q end it before the window gets the
        // key.
        if (keyCode != VirtualKey::Tab)
            stopRecording();
        return KeyAnswer::PassOn;
    }
    const KeyboardShortcut candidate{keyCode, flags};
    // Compared with m_own, not m_value: an unsaved edit is not what the owner has registered.
    const ShortcutValidator::Verdict verdict = m_validator.validate(candidate, m_own);
    switch (verdict.kind) {
    case ShortcutValidator::Verdict::Kind::Invalid:
        emit invalidKey();
        return KeyAnswer::Consumed;
    case ShortcutValidator::Verdict::Kind::Refused:
        emit refused(displayText(candidate), verdict.explanation);
        return KeyAnswer::Consumed;
    case ShortcutValidator::Verdict::Kind::Accepted:
        break;
    }
    stopRecording();
    edit(candidate);
    return KeyAnswer::Consumed;
}

bool ShortcutRecorderModel::passesOn(quint16 keyCode, quint64 modifierFlags) const
{
    using namespace Platform;
    // Masked here too, since callers may pass raw flags.
    const quint64 flags = modifierFlags & (ModifierFlags::Shift | ModifierFlags::Control | ModifierFlags::Option |
                                           ModifierFlags::Command);
    // Closing the window and quitting keep working while a recorder has the focus.
    if (flags == ModifierFlags::Command && (keyCode == kKeyW || keyCode == kKeyQ))
        return true;
    // Tab moves on to the next control, unless a key macro is to press it.
    return m_validator.mode() == ShortcutValidator::Mode::HotKey && keyCode == VirtualKey::Tab &&
           (flags & ~ModifierFlags::Shift) == 0;
}

QString ShortcutRecorderModel::displayText(const KeyboardShortcut& shortcut) const
{
    return ShortcutKeys::displayText(shortcut, m_validator.services().keyboard);
}

QString ShortcutRecorderModel::title(bool hoveringEscape) const
{
    // The pointer on the escape button outranks held modifiers, and these outrank the prompt.
    if (m_recording) {
        if (hoveringEscape)
            return m_value ? tr("Use Old Shortcut") : tr("Cancel");
        if (m_heldModifiers != 0)
            return ShortcutKeys::modifiersText(m_heldModifiers);
        return m_value ? tr("Type New Shortcut") : tr("Type Shortcut");
    }
    return m_value ? displayText(*m_value) : tr("Record Shortcut");
}

QString ShortcutRecorderModel::toolTip() const
{
    return m_value && !m_recording ? tr("Click to record new shortcut") : QString();
}

} // namespace Quillet
