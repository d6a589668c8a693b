/*
 * Simulates a keyboard in memory: presses given to the control methods reach one handler, and
 * posted keys go into a list instead of a desktop. Typed keys and clicks pass through inject,
 * unless a hold is on; then they queue until releaseUserInput sends them back along the same path.
 * Posted keys skip inject and call the handler directly as echoes. Events go to the handler only
 * between startWatching and stopWatching, while hot keys run without it.
 */
#include "FakeKeyboardService.h"

#include "ModifierFlags.h"
#include "VirtualKey.h"

#include <algorithm>
#include <utility>

namespace Platform {

namespace {

// Characters that a US layout types with Shift, and the unshifted character of their key.
constexpr std::pair<char, char> kShiftedUs[] = {
    {'!', '1'},  {'@', '2'}, {'#', '3'},  {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'},  {'(', '9'}, {')', '0'},  {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
    {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
};

} // namespace

// Builds the US layout in three steps, since the shifted symbols look up keys that the first loop
// has stored.
FakeKeyboardService::FakeKeyboardService()
{
    // Nameless rows with a printable ASCII symbol become characters. A row with keysym 0x61 gives
    // "a" without flags and "A" on the same key with Shift.
    for (const VirtualKeyRow& row : VirtualKeyTable::rows()) {
        if (row.name || row.keysym < 0x20 || row.keysym > 0x7e)
            continue;
        const QChar character(char16_t(row.keysym));
        m_layout.insert(QString(character), {row.virtualKey, 0});
        if (character.isLetter())
            m_layout.insert(QString(character.toUpper()), {row.virtualKey, ModifierFlags::Shift});
    }
    // "!" takes the key code stored for "1" and adds Shift. A plain character missing from the
    // layout would give key code 0.
    for (const auto& [shifted, plain] : kShiftedUs)
        m_layout.insert(QString(QLatin1Char(shifted)),
                        {m_layout.value(QString(QLatin1Char(plain))).keyCode, ModifierFlags::Shift});
    m_layout.insert(QStringLiteral(" "), {VirtualKey::Space, 0});
    m_layout.insert(QStringLiteral("\t"), {VirtualKey::Tab, 0});
    m_layout.insert(QStringLiteral("\r"), {VirtualKey::Return, 0});
}

bool FakeKeyboardService::typeKey(quint16 keyCode, const QString& characters, quint64 modifierFlags)
{
    // The handler has not seen a held press yet, so it cannot count as consumed. Button 0 marks
    // the entry as a key.
    if (m_holding) {
        m_held.append({keyCode, characters, modifierFlags, 0});
        return false;
    }
    InputEvent event;
    event.key.keyCode = keyCode;
    event.key.modifierFlags = modifierFlags;
    event.key.characters = characters;
    event.key.applicationId = m_frontmost;
    // The whole string must equal a trigger character. A key that types nothing is never
    // consumable, whatever the set contains.
    event.key.consumable = !characters.isEmpty() && m_triggerCharacters.contains(characters);
    return inject(event);
}

bool FakeKeyboardService::inject(const InputEvent& event)
{
    if (!m_handler)
        return false;
    // The handler is called first, so it sees every event; its answer counts only for a consumable
    // key press.
    const bool consumed = m_handler(event) && event.type == InputEvent::Type::KeyDown && event.key.consumable;
    // The flag is cleared only when a key was consumed, so declined keys and clicks in between
    // leave it set. The handler then gets the same key a second time, and the caller hears false
    // because the key went through.
    if (consumed && std::exchange(m_letNextConsumedKeyThrough, false)) {
        InputEvent through = event;
        through.type = InputEvent::Type::HeldKeyWentThrough;
        through.key.consumable = false;
        m_handler(through);
        return false;
    }
    return consumed;
}

bool FakeKeyboardService::pressHotKey(const KeyChord& chord)
{
    for (const auto& [registered, action] : std::as_const(m_hotKeys)) {
        if (registered == chord) {
            if (action)
                action();
            return true;
        }
    }
    return false;
}

void FakeKeyboardService::clickMouse(int button)
{
    if (m_holding) {
        m_held.append({0, {}, 0, button});
        return;
    }
    InputEvent event;
    event.type = InputEvent::Type::MouseDown;
    event.button = button;
    inject(event);
}

Status FakeKeyboardService::startWatching(EventHandler handler)
{
    // A refused start leaves an earlier handler in place.
    if (!m_availability.trusted)
        return Status::failure(m_availability.explanation);
    m_handler = std::move(handler);
    return Status::success();
}

void FakeKeyboardService::stopWatching()
{
    // The trigger characters go too, so they must be set again after a restart. Hot keys and held
    // presses stay.
    m_handler = nullptr;
    m_triggerCharacters.clear();
}

Status FakeKeyboardService::setTriggerCharacters(const QStringList& characters)
{
    m_triggerCharacters = characters;
    return Status::success();
}

std::optional<int> FakeKeyboardService::registerHotKey(const KeyChord& chord, HotKeyAction action,
                                                       Status* status)
{
    // A taken chord is refused before an id is used, so hotKeyRegistrations counts successes only.
    if (isHotKeyRegistered(chord)) {
        if (status)
            *status = Status::failure(QStringLiteral("the shortcut is taken"));
        return std::nullopt;
    }
    if (status)
        *status = Status::success();
    m_hotKeys.insert(m_nextHotKeyId, {chord, std::move(action)});
    // Ids start at 1 and are not reused after unregistering. After two registrations the next id
    // is 3 and the count is 2.
    return m_nextHotKeyId++;
}

void FakeKeyboardService::unregisterHotKey(int id)
{
    m_hotKeys.remove(id);
}

bool FakeKeyboardService::isHotKeyRegistered(const KeyChord& chord) const
{
    return std::any_of(m_hotKeys.cbegin(), m_hotKeys.cend(),
                       [&](const auto& hotKey) { return hotKey.first == chord; });
}

Status FakeKeyboardService::postKey(const KeyChord& chord, KeyPostTarget target)
{
    // A failing post is neither recorded nor echoed.
    if (!m_postFailure.ok)
        return m_postFailure;
    m_posted.append({chord, target});
    // The key is recorded before the echo, so the handler already finds it in postedKeys. The echo
    // is not consumable, hence the ignored answer.
    if (m_echoesPostedKeys && target == KeyPostTarget::Session && m_handler) {
        InputEvent event;
        event.key.keyCode = chord.keyCode;
        event.key.modifierFlags = chord.modifierFlags & ModifierFlags::DeviceIndependentMask;
        event.key.applicationId = m_frontmost;
        event.key.posted = true;
        const std::optional<quint32> sym = VirtualKeyTable::keysym(chord.keyCode);
        // A key whose symbol lies outside printable ASCII is echoed with empty characters.
        if (sym && *sym >= 0x20 && *sym <= 0x7e)
            event.key.characters = QString(QChar(char16_t(*sym)));
        m_handler(event);
    }
    return Status::success();
}

Status FakeKeyboardService::postKeys(const QList<KeyChord>& chords, KeyPostTarget target)
{
    // Stops at the first failure; keys posted before it stay recorded.
    for (const KeyChord& chord : chords)
        if (Status status = postKey(chord, target); !status)
            return status;
    return Status::success();
}

bool FakeKeyboardService::holdUserInput(std::chrono::milliseconds bound)
{
    // A refusal changes nothing, so a hold already running goes on with its bound.
    if (m_holdRefused)
        return false;
    m_holding = true;
    // The bound is only recorded. No timer runs here; expireHold plays its part.
    m_holdBound = bound;
    return true;
}

void FakeKeyboardService::releaseUserInput()
{
    // Must be cleared before the loop, or typeKey and clickMouse would put each press back into
    // the queue.
    m_holding = false;
    // Held presses may start another hold; the rest wait for that one.
    while (!m_held.isEmpty() && !m_holding) {
        // The press leaves the queue before it is delivered, so a hold started by the handler
        // finds only the later ones waiting.
        const HeldPress press = m_held.takeFirst();
        if (press.button)
            clickMouse(press.button);
        else if (m_replay)
            m_replay(press.keyCode, press.characters, press.modifierFlags);
        else
            typeKey(press.keyCode, press.characters, press.modifierFlags);
    }
}

std::optional<KeyChord> FakeKeyboardService::keyForCharacter(const QString& character) const
{
    const auto it = m_layout.constFind(character);
    if (it == m_layout.cend())
        return std::nullopt;
    return *it;
}

QString FakeKeyboardService::keyName(quint16 keyCode) const
{
    const QString fixed = VirtualKeyTable::fixedName(keyCode);
    if (!fixed.isEmpty())
        return fixed;
    // Only entries without modifiers name a key: the key of "a" and "A" is found through "a" and
    // called "A". Keys with a fixed name never get here.
    for (auto it = m_layout.cbegin(); it != m_layout.cend(); ++it)
        if (it->keyCode == keyCode && it->modifierFlags == 0)
            return it.key().toUpper();
    return {};
}

} // namespace Platform
