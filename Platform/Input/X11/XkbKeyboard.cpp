/*
 * Keeps an xkbcommon keymap and state for an X11 keyboard and works out from them what keys type
 * and which keys give a character. load() takes the keymap from the server, and updateState() then
 * keeps modifiers and layout in step with the reported events. Each new keymap also gives the
 * masks for Alt, Super and Num Lock, with which modifiers are turned into X11 bits and back.
 * typeKey() runs keys through a compose state as well, so it depends on the keys before; the
 * tables and searches only read the layout in force at the call and go stale when it changes.
 */
#include "XkbKeyboard.h"

#include "Platform/Input/VirtualKey.h"

#include <QHash>
#include <clocale>
#include <cstdlib>
#include <tuple>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace Platform {

namespace {

// The X protocol fixes these three bits. Alt, Super and Num Lock sit on bits that the keymap
// chooses, see findModifierMasks().
constexpr quint16 kShiftMask = 1;
constexpr quint16 kControlMask = 4;
constexpr quint16 kLockMask = 2;

QString utf8OfKeysym(xkb_keysym_t sym)
{
    char buffer[64];
    const int size = xkb_keysym_to_utf8(sym, buffer, sizeof buffer);
    // The size counts the closing null byte: "é" gives 3 for its two bytes. 0 means no character
    // and a negative size a buffer too small, so both end as an empty string.
    return size > 1 ? QString::fromUtf8(buffer, size - 1) : QString();
}

// A dead key is called by the accent it puts on the next letter, else by its keysym's name.
QString deadKeyName(xkb_keysym_t sym)
{
    static const QHash<xkb_keysym_t, char16_t> accents{
        {XKB_KEY_dead_grave, u'`'},
        {XKB_KEY_dead_acute, u'\u00b4'},
        {XKB_KEY_dead_circumflex, u'^'},
        {XKB_KEY_dead_tilde, u'~'},
        {XKB_KEY_dead_diaeresis, u'\u00a8'},
        {XKB_KEY_dead_cedilla, u'\u00b8'},
        {XKB_KEY_dead_abovering, u'\u02da'},
        {XKB_KEY_dead_caron, u'\u02c7'},
        {XKB_KEY_dead_macron, u'\u00af'},
        {XKB_KEY_dead_breve, u'\u02d8'},
        {XKB_KEY_dead_doubleacute, u'\u02dd'},
        {XKB_KEY_dead_ogonek, u'\u02db'},
    };
    if (const auto it = accents.constFind(sym); it != accents.cend())
        return QString(QChar(*it));
    // A dead key outside the table gets its keysym name, such as "dead_belowdot".
    char buffer[64];
    return xkb_keysym_get_name(sym, buffer, sizeof buffer) > 0 ? QString::fromLatin1(buffer) : QString();
}

// Follows the usual order of the locale variables, where the first one set wins and an empty one
// counts as unset. It reads the environment itself, so it does not depend on setlocale() having
// been called.
const char* composeLocale()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace

// Owns one reference to each xkbcommon object; any of them may be null when its creation failed or
// has not happened yet.
struct XkbKeyboard::Handles {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    // The last reported modifiers and groups outlive the state object, so load() can put them into
    // the state of a new keymap. The tuple keeps the argument order of xkb_state_update_mask(), as
    // load() unpacks it straight into that call.
    bool hasReportedState = false;
    std::tuple<xkb_mod_mask_t, xkb_mod_mask_t, xkb_mod_mask_t, xkb_layout_index_t, xkb_layout_index_t,
               xkb_layout_index_t>
        reportedState{};

    void dropKeymap()
    {
        // The unref functions accept null, so this also works before the first load. The pointers
        // are cleared because the other methods test them and the destructor comes through here
        // again.
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        state = nullptr;
        keymap = nullptr;
    }
    ~Handles()
    {
        dropKeymap();
        xkb_compose_state_unref(compose);
        xkb_compose_table_unref(composeTable);
        xkb_context_unref(context);
    }
};

XkbKeyboard::XkbKeyboard() : m(std::make_unique<Handles>())
{
    // Without a context the object still exists, but load() reports the failure each time.
    m->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m->context)
        return;
    m->composeTable =
        xkb_compose_table_new_from_locale(m->context, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!m->composeTable) // an unknown locale: the C table still knows the dead keys
        m->composeTable = xkb_compose_table_new_from_locale(m->context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    // Without a compose state typeKey() goes on with the plain characters of the keys.
    if (m->composeTable)
        m->compose = xkb_compose_state_new(m->composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

// Defined here because unique_ptr can delete Handles only where the type is complete.
XkbKeyboard::~XkbKeyboard() = default;

// On failure the earlier keymap and state stay in use and the reason is written to error, which
// must not be null. Changed tells the caller that tables made from the old keymap are out of date.
XkbKeyboard::Load XkbKeyboard::load(xcb_connection_t* connection, qint32 deviceId, QString* error)
{
    if (!m->context) {
        *error = QStringLiteral("xkbcommon has no context");
        return Load::Failed;
    }
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m->context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        *error = QStringLiteral("the keymap of the X server cannot be read");
        return Load::Failed;
    }
    // xkbcommon has no comparison of keymaps, so their text forms are compared. The string is
    // allocated with malloc and belongs to the caller, hence the free().
    const auto text = [](xkb_keymap* map) {
        char* chars = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
        const QByteArray result(chars);
        std::free(chars);
        return result;
    };
    // The server announces a new keyboard whenever another device types (XTest, for one),
    // mostly with the same keymap.
    if (m->keymap && text(keymap) == text(m->keymap)) {
        // State, masks and a compose sequence under way are left alone, so a dead key still
        // waiting for its letter survives such an announcement.
        xkb_keymap_unref(keymap);
        return Load::Unchanged;
    }
    // The state comes from the server only at the start; after that it follows the state
    // events in the order of the key events. Asking the server now would give the state after
    // keys that are still waiting in the queue.
    xkb_state* state = m->hasReportedState ? xkb_state_new(keymap)
                                           : xkb_x11_state_new_from_device(keymap, connection, deviceId);
    if (!state) {
        xkb_keymap_unref(keymap);
        *error = QStringLiteral("the keyboard state of the X server cannot be read");
        return Load::Failed;
    }
    // Only now, with both new objects at hand, are the old ones given up; every failure above
    // returns with them intact.
    m->dropKeymap();
    m->keymap = keymap;
    m->state = state;
    if (m->hasReportedState)
        std::apply([this](auto... parts) { xkb_state_update_mask(m->state, parts...); }, m->reportedState);
    // A sequence begun under the old keymap must not combine with a key of the new one.
    if (m->compose)
        xkb_compose_state_reset(m->compose);
    // Has to come last: the search for the modifier keys reads the new keymap and the layout of
    // the new state.
    findModifierMasks();
    return Load::Changed;
}

// Takes the complete state, not a change to it. The values are kept even when no keymap is loaded
// yet, and from then on load() builds its state from them instead of asking the server.
void XkbKeyboard::updateState(quint32 baseMods, quint32 latchedMods, quint32 lockedMods, qint32 baseGroup,
                              qint32 latchedGroup, qint32 lockedGroup)
{
    m->reportedState = {baseMods,
                        latchedMods,
                        lockedMods,
                        xkb_layout_index_t(baseGroup),
                        xkb_layout_index_t(latchedGroup),
                        xkb_layout_index_t(lockedGroup)};
    m->hasReportedState = true;
    if (m->state)
        xkb_state_update_mask(m->state, baseMods, latchedMods, lockedMods, baseGroup, latchedGroup,
                              lockedGroup);
}

quint32 XkbKeyboard::keysym(quint32 keycode) const
{
    // Uses the modifiers and layout of the last update. A key that gives several keysyms at once
    // counts as none.
    return m->state ? xkb_state_key_get_one_sym(m->state, keycode) : XKB_KEY_NoSymbol;
}

bool XkbKeyboard::isModifierKeysym(quint32 sym)
{
    // The first range runs from Shift through Control, Caps Lock, Meta, Alt and Super to Hyper,
    // the second over the ISO locks and the level and group shifts. Mode_switch and Num Lock lie
    // outside both.
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Level5_Lock) || sym == XKB_KEY_Mode_switch ||
           sym == XKB_KEY_Num_Lock;
}

// Moves the compose state on, so it must be called once for each press, in typing order. After a
// dead acute, which gives an empty string, "e" gives "é".
QString XkbKeyboard::typeKey(quint32 keycode)
{
    const xkb_keysym_t sym = keysym(keycode);
    // Ctrl is the stored Command, which types the plain character ("c" for Command-C), so the
    // characters come from the keysym without the control transformation.
    const QString own = utf8OfKeysym(sym);
    // Modifier keysyms are ignored by the compose state, so pressing Shift between a dead key and
    // its letter does not break the sequence.
    if (!m->compose || xkb_compose_state_feed(m->compose, sym) == XKB_COMPOSE_FEED_IGNORED)
        return own;
    switch (xkb_compose_state_get_status(m->compose)) {
    case XKB_COMPOSE_COMPOSING:
        return {};
    case XKB_COMPOSE_COMPOSED: {
        char buffer[64];
        // The size returned is that of the whole text even when it did not fit, so it is capped at
        // the 63 bytes the buffer can hold beside the null byte.
        const int size = xkb_compose_state_get_utf8(m->compose, buffer, sizeof buffer);
        xkb_compose_state_reset(m->compose);
        return QString::fromUtf8(buffer, qMin<int>(size, sizeof buffer - 1));
    }
    // The key that breaks off a sequence types nothing, not even its own character. The reset lets
    // the next key start afresh.
    case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(m->compose);
        return {};
    case XKB_COMPOSE_NOTHING:
        break;
    }
    return own;
}

quint16 XkbKeyboard::coreModifiers() const
{
    // The low eight bits are the real modifiers that core events and grabs know; xkbcommon puts
    // virtual modifiers above them.
    return m->state ? quint16(xkb_state_serialize_mods(m->state, XKB_STATE_MODS_EFFECTIVE) & 0xff) : 0;
}

// Shift with Ctrl gives 1 | 4 = 5. Alt and Super use the bits found in the current keymap, so a
// mask must be worked out again after a keymap change.
quint16 XkbKeyboard::coreMaskFor(Modifiers modifiers) const
{
    quint16 mask = 0;
    if (hasModifier(modifiers, Modifier::Shift))
        mask |= kShiftMask;
    if (hasModifier(modifiers, Modifier::Ctrl))
        mask |= kControlMask;
    if (hasModifier(modifiers, Modifier::Alt))
        mask |= m_altMask;
    if (hasModifier(modifiers, Modifier::Super))
        mask |= m_superMask;
    if (hasModifier(modifiers, Modifier::CapsLock))
        mask |= kLockMask;
    return mask;
}

// The way back from coreMaskFor(): 5 gives Shift and Ctrl. Bits outside the five masks are
// dropped, and where Alt and Super share a bit both are reported.
quint64 XkbKeyboard::storedFlagsFor(quint16 coreMask) const
{
    Modifiers modifiers = 0;
    if (coreMask & kShiftMask)
        modifiers |= quint8(Modifier::Shift);
    if (coreMask & kControlMask)
        modifiers |= quint8(Modifier::Ctrl);
    if (coreMask & m_altMask)
        modifiers |= quint8(Modifier::Alt);
    if (coreMask & m_superMask)
        modifiers |= quint8(Modifier::Super);
    if (coreMask & kLockMask)
        modifiers |= quint8(Modifier::CapsLock);
    return storedFlagsFromModifiers(modifiers);
}

Modifiers XkbKeyboard::modifiersOfKey(quint32 keycode) const
{
    if (!m->keymap)
        return 0;
    const xkb_keysym_t* syms = nullptr;
    // Reads the first level of the first layout, so the answer depends neither on the modifiers
    // held nor on the layout in use.
    const int count = xkb_keymap_key_get_syms_by_level(m->keymap, keycode, 0, 0, &syms);
    if (count < 1)
        return 0;
    switch (syms[0]) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return quint8(Modifier::Shift);
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return quint8(Modifier::Ctrl);
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
        return quint8(Modifier::Alt);
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_L:
    case XKB_KEY_Hyper_R:
        return quint8(Modifier::Super);
    // Caps Lock and Num Lock end here too, as does AltGr when it is ISO_Level3_Shift.
    default:
        return 0;
    }
}

// Which real modifier a modifier key sets depends on the keymap; pressing the key in a scratch
// state shows it.
quint16 XkbKeyboard::maskOfKeysym(quint32 sym) const
{
    const std::optional<quint32> keycode = keycodeForKeysym(sym);
    if (!keycode)
        return 0;
    // A keycode was found, so the keymap is not null. The scratch state keeps the simulated press
    // out of the real one, which must follow the server's reports alone.
    xkb_state* scratch = xkb_state_new(m->keymap);
    if (!scratch)
        return 0;
    xkb_state_update_key(scratch, *keycode, XKB_KEY_DOWN);
    // Num Lock shows up as locked and Alt as depressed, so both parts are read. With Alt on Mod1,
    // as is common, Alt_L gives 8.
    const quint16 mask = xkb_state_serialize_mods(
                             scratch, xkb_state_component(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LOCKED)) &
                         0xff;
    xkb_state_unref(scratch);
    return mask;
}

// A keymap without one of these keys, or with a key that sets no real modifier, gives 0 and leaves
// that mask as it was.
void XkbKeyboard::findModifierMasks()
{
    if (const quint16 alt = maskOfKeysym(XKB_KEY_Alt_L))
        m_altMask = alt;
    if (const quint16 super = maskOfKeysym(XKB_KEY_Super_L))
        m_superMask = super;
    if (const quint16 numLock = maskOfKeysym(XKB_KEY_Num_Lock))
        m_numLockMask = numLock;
}

quint32 XkbKeyboard::currentLayout() const
{
    return m->state ? xkb_state_serialize_layout(m->state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
}

// Looks only at the unshifted level of the current layout, and the lowest matching keycode wins. A
// keysym that needs Shift, such as "A" on a usual letter key, is not found.
std::optional<quint32> XkbKeyboard::keycodeForKeysym(quint32 sym) const
{
    if (!m->keymap)
        return std::nullopt;
    const quint32 layout = currentLayout();
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(m->keymap);
         keycode <= xkb_keymap_max_keycode(m->keymap); ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(m->keymap, keycode, layout, 0, &syms) >= 1 && syms[0] == sym)
            return keycode;
    }
    return std::nullopt;
}

// Collects every key and level of the current layout that types the character, in rising keycode
// order, where characterTable() keeps one key for each. The result is empty when the layout cannot
// type it directly.
QList<std::pair<quint32, quint16>> XkbKeyboard::keysForCharacter(const QString& character) const
{
    QList<std::pair<quint32, quint16>> keys;
    if (!m->keymap || character.isEmpty())
        return keys;
    const quint32 layout = currentLayout();
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(m->keymap);
         keycode <= xkb_keymap_max_keycode(m->keymap); ++keycode) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m->keymap, keycode, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(m->keymap, keycode, layout, level, &syms) != 1 ||
                utf8OfKeysym(syms[0]) != character)
                continue;
            // One level may be reached by several modifier combinations; up to eight of them are
            // taken.
            xkb_mod_mask_t masks[8];
            const size_t count =
                xkb_keymap_key_get_mods_for_level(m->keymap, keycode, layout, level, masks, 8);
            for (size_t i = 0; i < count; ++i)
                keys.append({keycode, quint16(masks[i] & 0xff & ~m_numLockMask & ~kLockMask)});
        }
    }
    return keys;
}

QHash<QString, KeyChord> XkbKeyboard::characterTable() const
{
    QHash<QString, KeyChord> table;
    if (!m->keymap)
        return table;
    const quint32 layout = currentLayout();
    for (xkb_keycode_t keycode = xkb_keymap_max_keycode(m->keymap);
         keycode >= xkb_keymap_min_keycode(m->keymap); --keycode) {
        // A key without a virtual key cannot be written as a KeyChord, so its characters are left
        // out.
        const std::optional<quint16> virtualKey = VirtualKeyTable::virtualKeyForXKeycode(keycode);
        if (!virtualKey)
            continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m->keymap, keycode, layout);
        // The test comes before the decrement: two levels are read as 1, then 0, and a key with no
        // levels is skipped without the unsigned counter wrapping around.
        for (xkb_level_index_t level = levels; level-- > 0;) {
            const xkb_keysym_t* syms = nullptr;
            // Room for one mask makes xkbcommon stop at the first combination that reaches the
            // level, which is enough for one chord.
            xkb_mod_mask_t masks[1];
            if (xkb_keymap_key_get_syms_by_level(m->keymap, keycode, layout, level, &syms) != 1 ||
                xkb_keymap_key_get_mods_for_level(m->keymap, keycode, layout, level, masks, 1) != 1)
                continue;
            // Lower keycodes and lower levels are read last, so they win.
            const QString character = utf8OfKeysym(syms[0]);
            // Function keys and dead keys have no character of their own and are left out.
            if (!character.isEmpty())
                table.insert(character, {*virtualKey, storedFlagsFor(quint16(masks[0] & 0xff))});
        }
    }
    return table;
}

// Names depend on the current layout, except the fixed ones, which come first and are there even
// without a keymap. Other keys are called by their unshifted character in upper case, so "a" gives
// "A".
QHash<quint16, QString> XkbKeyboard::keyNameTable() const
{
    QHash<quint16, QString> table;
    const quint32 layout = currentLayout();
    for (const VirtualKeyRow& row : VirtualKeyTable::rows()) {
        QString name = VirtualKeyTable::fixedName(row.virtualKey);
        const xkb_keysym_t* syms = nullptr;
        // The keycode is used unchecked, so each row of the table without a fixed name must have
        // an X keycode.
        if (name.isEmpty() && m->keymap &&
            xkb_keymap_key_get_syms_by_level(m->keymap, *VirtualKeyTable::xKeycode(row.virtualKey), layout, 0,
                                             &syms) >= 1) {
            name = utf8OfKeysym(syms[0]).toUpper();
            if (name.isEmpty())
                name = deadKeyName(syms[0]);
        }
        // A key that ends up without a name gets no entry, so a lookup must be ready to find
        // nothing.
        if (!name.isEmpty())
            table.insert(row.virtualKey, name);
    }
    return table;
}

} // namespace Platform
