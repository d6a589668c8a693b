/*
 * Decides whether a chord may serve as a shortcut, stopping at the first test that fails. Key
 * macros skip the tests; a hot key is checked for its form, then against the program's registered
 * hot keys, a trial grab and, if switched on, the menu items. The owner's present shortcut is
 * accepted before any of the clash tests. Each validator keeps its own copy of the services, so a
 * later install() does not reach it.
 */
#include "ShortcutValidator.h"

#include "Platform/Input/HotKeyRegistry.h"
#include "Platform/Input/KeyboardService.h"
#include "Platform/Input/ModifierFlags.h"

#include "ShortcutKeys.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>

namespace Quillet {

namespace {

// Built on first use, so asking before install() yields a set with null pointers, which the checks
// below treat as nothing to ask.
ShortcutRecorderServices& installedServices()
{
    static ShortcutRecorderServices services;
    return services;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ShortcutValidator", text);
}

Platform::KeyChord chordOf(const KeyboardShortcut& shortcut)
{
    return {quint16(shortcut.keyCode), shortcut.modifierFlags};
}

// The menu items and actions of the program's windows.
QString programMenuItemUsing(const KeyboardShortcut& shortcut)
{
    // The search covers nested children and hidden windows too. A sequence of several chords, such
    // as Ctrl+K, Ctrl+C, is passed over, and "&Copy" is reported as "Copy".
    for (QWidget* window : QApplication::topLevelWidgets())
        for (const QAction* action : window->findChildren<QAction*>())
            for (const QKeySequence& sequence : action->shortcuts())
                if (sequence.count() == 1 && ShortcutKeys::shortcutFor(sequence[0]) == shortcut)
                    return QString(action->text()).remove(QLatin1Char('&'));
    return {};
}

} // namespace

void ShortcutRecorderServices::install(ShortcutRecorderServices services)
{
    installedServices() = std::move(services);
}

const ShortcutRecorderServices& ShortcutRecorderServices::installed()
{
    return installedServices();
}

ShortcutValidator::ShortcutValidator(Mode mode, ShortcutRecorderServices services)
    : m_mode(mode), m_services(std::move(services))
{
}

// The codes follow no order (F1 is 122, F2 is 120, F3 is 99), so they are looked up in a list
// instead of a range.
bool ShortcutValidator::isFunctionKey(qint64 keyCode)
{
    // F1 to F20 in the stored key codes.
    static constexpr std::array<qint64, 20> kFunctionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                          103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return std::find(kFunctionKeys.begin(), kFunctionKeys.end(), keyCode) != kFunctionKeys.end();
}

// Shift-F5 and Control-A pass, Shift-A does not.
bool ShortcutValidator::isValidHotKey(const KeyboardShortcut& candidate) const
{
    using namespace Platform::ModifierFlags;
    if (isFunctionKey(candidate.keyCode))
        return true;
    // Shift alone changes what a key types, so such a hot key would swallow typing.
    return (candidate.modifierFlags & (Command | Control | Option)) != 0;
}

// The X server refuses a grab that another program holds: a system-wide shortcut.
bool ShortcutValidator::isGrantedByServer(const KeyboardShortcut& candidate) const
{
    // With no keyboard to ask, the chord counts as granted.
    Platform::KeyboardService* keyboard = m_services.keyboard;
    if (!keyboard || !keyboard->availability().trusted)
        return true;
    Platform::Status status;
    const std::optional<int> probe = keyboard->registerHotKey(chordOf(candidate), [] {}, &status);
    if (!probe)
        return false;
    // The probe is given back at once; kept, it would hold the chord before the owner can register
    // it.
    keyboard->unregisterHotKey(*probe);
    return true;
}

ShortcutValidator::Verdict ShortcutValidator::validate(const KeyboardShortcut& candidate,
                                                       const std::optional<KeyboardShortcut>& own) const
{
    using Kind = Verdict::Kind;
    if (m_mode == Mode::KeyMacro)
        return {};
    if (!isValidHotKey(candidate))
        return {Kind::Invalid, {}};
    // Must come before the registry and the probe, as both could report the owner's own
    // registration as a clash.
    if (own && *own == candidate)
        return {};
    if (m_services.hotKeys && m_services.hotKeys->isRegistered(chordOf(candidate)))
        return {Kind::Refused, tr("This combination cannot be used because it is already used by another "
                                  "shortcut of Quillet.")};
    if (!isGrantedByServer(candidate))
        return {Kind::Refused,
                tr("This combination cannot be used because it is already used by a system-wide keyboard "
                   "shortcut.") +
                    QLatin1Char('\n') +
                    tr("If you really want to use this key combination, most shortcuts can be changed in the "
                       "keyboard settings of your desktop.")};
    // An installed function replaces the window search altogether. The reference keeps alive the
    // temporary std::function that the conditional makes.
    const auto& menuItemUsing = m_services.menuItemUsing ? m_services.menuItemUsing : programMenuItemUsing;
    if (m_checksMenuItems)
        if (const QString item = menuItemUsing(candidate); !item.isEmpty())
            return {Kind::Refused,
                    tr("This shortcut cannot be used because it is already used by the menu item ‘%1’.").arg(item)};
    return {};
}

} // namespace Quillet
