/*
 * Translates Qt key events into stored key codes and flags, and stored shortcuts into readable
 * text. A key is looked up in the platform's table either by its native scan code or, failing
 * that, by an X keysym derived from Qt's key. Modifiers pass through the platform's modifier set
 * on their way to and from the stored bits. The functions keep no state, and an empty result means
 * that the key cannot be stored.
 */
#include "ShortcutKeys.h"

#include "Platform/Input/KeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace Quillet::ShortcutKeys {

namespace {

struct NamedKey {
    int qtKey;
    quint32 keysym;
};

// Qt reports Shift+Tab as Backtab, so both rows lead to the Tab keysym. Return and Enter stay
// apart as the main and the keypad key.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, XKB_KEY_Return},      {Qt::Key_Enter, XKB_KEY_KP_Enter},
    {Qt::Key_Tab, XKB_KEY_Tab},            {Qt::Key_Backtab, XKB_KEY_Tab},
    {Qt::Key_Backspace, XKB_KEY_BackSpace}, {Qt::Key_Escape, XKB_KEY_Escape},
    {Qt::Key_Delete, XKB_KEY_Delete},      {Qt::Key_Insert, XKB_KEY_Insert},
    {Qt::Key_Home, XKB_KEY_Home},          {Qt::Key_End, XKB_KEY_End},
    {Qt::Key_PageUp, XKB_KEY_Prior},       {Qt::Key_PageDown, XKB_KEY_Next},
    {Qt::Key_Left, XKB_KEY_Left},          {Qt::Key_Right, XKB_KEY_Right},
    {Qt::Key_Up, XKB_KEY_Up},              {Qt::Key_Down, XKB_KEY_Down},
    {Qt::Key_CapsLock, XKB_KEY_Caps_Lock}, {Qt::Key_NumLock, XKB_KEY_Num_Lock},
};

// Keys that Qt reports with the keypad modifier and the main keyboard's key code.
constexpr NamedKey kKeypadKeys[] = {
    {Qt::Key_Asterisk, XKB_KEY_KP_Multiply}, {Qt::Key_Plus, XKB_KEY_KP_Add},
    {Qt::Key_Minus, XKB_KEY_KP_Subtract},    {Qt::Key_Slash, XKB_KEY_KP_Divide},
    {Qt::Key_Period, XKB_KEY_KP_Decimal},    {Qt::Key_Equal, XKB_KEY_KP_Equal},
};

// The keypad comes first because Qt uses the same key value for both places: without that check a
// keypad 5 would be taken for the 5 of the main row. Keypad keys that the first block does not
// know, such as Home, go on to the general rules.
std::optional<quint32> keysymForQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        // Both ranges run in step: Key_5 lies 5 above Key_0, which gives XKB_KEY_KP_5.
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XKB_KEY_KP_0 + quint32(key - Qt::Key_0);
        for (const NamedKey& row : kKeypadKeys)
            if (row.qtKey == key)
                return row.keysym;
    }
    // F5 lies 4 above F1 in both ranges and gives XKB_KEY_F5. F21 and above match no rule here and
    // end without a keysym.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return XKB_KEY_F1 + quint32(key - Qt::Key_F1);
    for (const NamedKey& row : kNamedKeys)
        if (row.qtKey == key)
            return row.keysym;
    // Printable ASCII: Qt's key is the keysym (letters come upper case; the table takes both).
    if (key > 0x20 && key < 0x7f)
        return quint32(key);
    // Space is 0x20, which the strict lower bound above leaves out.
    if (key == Qt::Key_Space)
        return XKB_KEY_space;
    return std::nullopt;
}

} // namespace

// Caps Lock and Num Lock are not in this list, so they are looked up like ordinary keys.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Two steps can come back empty: Qt's key may have no keysym here, or the table may not know the
// keysym.
std::optional<quint16> keyCodeForQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (isModifierKey(key))
        return std::nullopt;
    const std::optional<quint32> keysym = keysymForQtKey(key, modifiers);
    return keysym ? Platform::VirtualKeyTable::virtualKeyForKeysym(*keysym) : std::nullopt;
}

std::optional<quint16> keyCodeFor(const QKeyEvent& event)
{
    if (isModifierKey(event.key()))
        return std::nullopt;
    // A scan code of 0 means that the event carries none, as with events made by a program. A scan
    // code that the table does not know also falls through to Qt's key.
    if (event.nativeScanCode() != 0)
        if (const auto code = Platform::VirtualKeyTable::virtualKeyForXKeycode(event.nativeScanCode()))
            return code;
    return keyCodeForQtKey(event.key(), event.modifiers());
}

// Other Qt modifiers, such as the keypad one, are dropped, so they never reach the stored flags.
quint64 flagsFor(Qt::KeyboardModifiers modifiers)
{
    using Platform::Modifier;
    Platform::Modifiers set = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        set |= quint8(Modifier::Shift);
    if (modifiers.testFlag(Qt::ControlModifier))
        set |= quint8(Modifier::Ctrl);
    if (modifiers.testFlag(Qt::AltModifier))
        set |= quint8(Modifier::Alt);
    if (modifiers.testFlag(Qt::MetaModifier))
        set |= quint8(Modifier::Super);
    return Platform::storedFlagsFromModifiers(set);
}

// A combination has no scan code, so the key is found through Qt's key value alone.
std::optional<KeyboardShortcut> shortcutFor(QKeyCombination combination)
{
    const std::optional<quint16> code = keyCodeForQtKey(combination.key(), combination.keyboardModifiers());
    if (!code)
        return std::nullopt;
    return KeyboardShortcut{*code, flagsFor(combination.keyboardModifiers())};
}

// The order is fixed by the list, not by the order of pressing: Shift and Ctrl give "Ctrl+Shift+".
// The trailing plus is left for displayText to complete or cut. Names are translated on each call,
// so they follow a change of language.
QString modifiersText(quint64 flags)
{
    using Platform::Modifier;
    const Platform::Modifiers modifiers = Platform::modifiersFromStoredFlags(flags);
    const std::pair<Modifier, const char*> names[] = {{Modifier::Super, QT_TRANSLATE_NOOP("Shortcut", "Super")},
                                                      {Modifier::Ctrl, QT_TRANSLATE_NOOP("Shortcut", "Ctrl")},
                                                      {Modifier::Alt, QT_TRANSLATE_NOOP("Shortcut", "Alt")},
                                                      {Modifier::Shift, QT_TRANSLATE_NOOP("Shortcut", "Shift")}};
    QString text;
    for (const auto& [modifier, name] : names)
        if (Platform::hasModifier(modifiers, modifier))
            text += QCoreApplication::translate("Shortcut", name) + QLatin1Char('+');
    return text;
}

QString displayText(const KeyboardShortcut& shortcut, const Platform::KeyboardService* keyboard)
{
    QString text = modifiersText(shortcut.modifierFlags);
    const quint16 key = quint16(shortcut.keyCode);
    QString name = keyboard ? keyboard->keyName(key) : Platform::VirtualKeyTable::fixedName(key);
    // For a key without a name, a keysym below 0x7f is its own ASCII character: 0x6b is "k" and
    // shows as "K".
    if (name.isEmpty())
        if (const std::optional<quint32> keysym = Platform::VirtualKeyTable::keysym(key); keysym && *keysym < 0x7f)
            name = QChar(char16_t(*keysym)).toUpper();
    // With modifiers alone, "Ctrl+" becomes "Ctrl". The test for an empty name protects a key that
    // is itself named "+", whose text must stay "Ctrl++".
    if (name.isEmpty() && text.endsWith(QLatin1Char('+')))
        text.chop(1);
    return text + name;
}

} // namespace Quillet::ShortcutKeys
