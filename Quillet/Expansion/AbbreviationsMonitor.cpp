#include "AbbreviationsMonitor.h"

#include "AccessibilityManager.h"
#include "ExpansionLibrary.h"
#include "PasteController.h"
#include "Platform/Dispatch.h"
#include "Platform/Input/KeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Log.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/LiteralText.h"

#include <algorithm>

namespace Quillet {

namespace {

namespace VirtualKey = Platform::VirtualKey;

bool emptiesBuffer(quint16 keyCode)
{
    switch (keyCode) {
    case VirtualKey::ForwardDelete:
    case VirtualKey::LeftArrow:
    case VirtualKey::RightArrow:
    case VirtualKey::DownArrow:
    case VirtualKey::UpArrow:
    case VirtualKey::Return:
    case VirtualKey::Tab:
    case VirtualKey::Space:
        return true;
    default:
        return false;
    }
}

// Keys that act in the application at once (focus, forms); once they reached it, expanding
// would insert the snippet somewhere else.
bool actsWhenTyped(const QString& characters)
{
    return characters == QLatin1String("\t") || characters == QLatin1String("\r") ||
           characters == QLatin1String("\n");
}

} // namespace

AbbreviationsMonitor::AbbreviationsMonitor(Platform::KeyboardService& keyboard, ExpansionLibrary& library,
                                           PasteController& paste, SettingsController& settings,
                                           AccessibilityManager& accessibility, QObject* parent)
    : QObject(parent), m_keyboard(keyboard), m_library(library), m_paste(paste), m_settings(settings),
      m_accessibility(accessibility), m_lastActiveApplication(keyboard.frontmostApplicationId())
{
    connect(&m_settings, &SettingsController::preferenceChanged, this, [this] {
        m_keySettings.reset();
        m_triggersCurrent = false;
    });
    Platform::Dispatch::mainAfter(0.1, this, [this] { updateMonitoring(); });
}

AbbreviationsMonitor::~AbbreviationsMonitor()
{
    if (m_keyboard.isWatching())
        m_keyboard.stopWatching();
}

bool AbbreviationsMonitor::isMonitoring() const
{
    return m_keyboard.isWatching();
}

void AbbreviationsMonitor::updateMonitoring()
{
    if (!m_settings.abbreviationsEnabled()) {
        if (!m_keyboard.isWatching())
            return;
        Platform::Log::write(QStringLiteral("Removing eventTap"));
        m_keyboard.stopWatching();
        m_triggerCharacters.clear();
        m_triggersCurrent = false;
        return;
    }
    if (!m_keyboard.isWatching()) {
        const Platform::Status status = m_keyboard.startWatching(
            [this](const Platform::InputEvent& event) { return handleEvent(event); });
        if (!status) {
            if (!m_accessibility.checkAccessibility(true)) {
                Platform::Log::write(QStringLiteral(
                    "ERROR #sgikiuu - Unable to invoke CGEvent.tapCreate. Please enable Accessibility."));
                m_settings.setAbbreviationsEnabled(false);
            } else {
                Platform::Log::write(QStringLiteral("ERROR: #rfkKFKF"));
            }
            return;
        }
        m_triggerCharacters.clear();
        m_triggersCurrent = false;
    }
    updateTriggerCharacters();
    // Said once the keys are watched and the trigger keys held back: a key typed after this
    // line is seen.
    Platform::Log::write(QStringLiteral("Adding eventTap"));
}

bool AbbreviationsMonitor::handleEvent(const Platform::InputEvent& event)
{
    if (event.type == Platform::InputEvent::Type::MouseDown) {
        if (event.button == 1)
            handleLeftMouseDown();
        return false;
    }
    if (event.type == Platform::InputEvent::Type::HeldKeyWentThrough) {
        // Our verdict came too late: the key we consumed is in the document after all.
        m_paste.triggerKeyWentThrough(event.key.characters);
        return false;
    }
    // The keys that can trigger an expansion (the delimiters, or the last characters of the
    // abbreviations) are held back by the keyboard service until this answer: consuming one
    // keeps it out of the document, so a Tab or Return never moves focus or sends a form
    // first. Other keys have reached the application already. The service lets a held-back key
    // through when no answer comes in time, so typing never stays frozen.
    const bool consumed = handleKeyDown(event.key);
    updateTriggerCharacters();
    return consumed;
}

bool AbbreviationsMonitor::handleKeyDown(const Platform::KeyEvent& event)
{
    const QString& application = event.applicationId;
    if (!application.isEmpty() && (application == ownApplicationId || m_library.isBlocked(application)))
        return false;
    const KeySettings& settings = keySettings();
    if (!settings.enabled)
        return false;
    if (m_lastActiveApplication != application)
        m_buffer.clear();

    const bool withinWord = settings.withinWord;
    const QString& characters = event.characters;
    bool started = false;
    const bool delimiterMode = settings.delimiterMode;
    if (delimiterMode && !event.posted && characters.size() == 1 &&
        m_settings.activeAbbreviationKeyStrings().contains(characters.at(0))) {
        if (const std::optional<Match> match = findSnippet(withinWord)) {
            if (!expandsHere(*match, application))
                return false;
            const QString appended = settings.removeTriggerKey ? QString() : characters;
            if (event.consumable)
                started = startPaste(*match, appended, match->abbreviation, 0, event);
            else if (!actsWhenTyped(characters))
                // Not held back: the delimiter is in the document too and goes with the abbreviation.
                startPaste(*match, appended, match->abbreviation + characters, 0, std::nullopt);
        }
    }
    updateBuffer(event);
    m_lastActiveApplication = application;
    if (delimiterMode || event.posted)
        return started;

    const std::optional<Match> match = findSnippet(withinWord);
    if (!match || !expandsHere(*match, application))
        return false;
    // A consumed last key never reached the document; one that was not held back did.
    if (!event.consumable) {
        startPaste(*match, QString(), match->abbreviation, 0, std::nullopt);
        return false;
    }
    return startPaste(*match, QString(), match->abbreviation, 1, event);
}

void AbbreviationsMonitor::updateBuffer(const Platform::KeyEvent& event)
{
    if (emptiesBuffer(event.keyCode) || event.characters.contains(QChar(0x20)) ||
        event.characters.contains(QChar(0xa0)) || (event.modifierFlags & Platform::ModifierFlags::Command))
        m_buffer.clear();
    else if (event.keyCode == VirtualKey::Delete)
        m_buffer.removeLastCharacter();
    else
        m_buffer.append(event.characters);
}

void AbbreviationsMonitor::handleLeftMouseDown()
{
    debugLog(m_settings, QStringLiteral("leftMouseDown"));
    m_buffer.clear();
}

std::optional<AbbreviationsMonitor::Match> AbbreviationsMonitor::findSnippet(bool withinWord) const
{
    if (m_buffer.isEmpty())
        return std::nullopt;
    // A buffer that dropped its front no longer holds all that was typed: it is no whole word.
    if (!m_buffer.isTruncated())
        if (const std::optional<Platform::ObjectID> snippet = m_library.activeSnippet(m_buffer.text()))
            return Match{*snippet, m_buffer.text()};
    if (!withinWord)
        return std::nullopt;
    for (int length = 1; length <= maximumEndingLength; ++length) {
        const QStringView ending = m_buffer.ending(length);
        if (ending.isNull())
            break;
        if (const std::optional<Platform::ObjectID> snippet = m_library.activeSnippet(ending))
            return Match{*snippet, ending.toString()};
    }
    return std::nullopt;
}

bool AbbreviationsMonitor::expandsHere(const Match& match, const QString& applicationId) const
{
    return applicationId.isEmpty() || m_library.folderAllows(match.snippet, applicationId);
}

bool AbbreviationsMonitor::startPaste(const Match& match, const QString& appended, const QString& typed,
                                      int consumedCharacters,
                                      const std::optional<Platform::KeyEvent>& consumedKey)
{
    std::optional<ReferencedSnippet> content = m_library.content(match.snippet);
    if (!content)
        return false;
    PasteController::Request request;
    request.text = std::move(content->text);
    // What the user typed is never macro text, so a "%" delimiter cannot complete a macro.
    if (!appended.isEmpty())
        LiteralText::append(request.text, appended);
    request.type = content->type;
    request.snippet = match.snippet;
    request.abbreviation = typed;
    request.consumedCharacters = consumedCharacters;
    if (consumedKey)
        request.consumedKey = Platform::KeyChord{consumedKey->keyCode, consumedKey->modifierFlags};
    request.completion = [library = &m_library, snippet = match.snippet] {
        library->incrementUseCount(snippet);
    };
    m_paste.paste(std::move(request));
    return true;
}

QStringList AbbreviationsMonitor::wantedTriggerCharacters() const
{
    QStringList characters;
    if (m_settings.abbreviationsTriggerType() == AbbreviationTriggerType::delimiterKey) {
        for (const QChar character : m_settings.activeAbbreviationKeyStrings())
            characters.append(QString(character));
        characters.sort();
    } else {
        characters = m_library.lastCharactersOfAbbreviations();
    }
    return characters;
}

const AbbreviationsMonitor::KeySettings& AbbreviationsMonitor::keySettings()
{
    if (!m_keySettings)
        m_keySettings =
            KeySettings{m_settings.abbreviationsEnabled(), m_settings.expandAbbreviationWithinWord(),
                        m_settings.abbreviationsTriggerType() == AbbreviationTriggerType::delimiterKey,
                        m_settings.removeTriggerKey()};
    return *m_keySettings;
}

void AbbreviationsMonitor::updateTriggerCharacters()
{
    if (!m_keyboard.isWatching())
        return;
    const quint64 revision = m_library.abbreviationsRevision();
    if (m_triggersCurrent && revision == m_abbreviationsRevision)
        return;
    m_triggersCurrent = true;
    m_abbreviationsRevision = revision;
    // Enough for the longest abbreviation as a whole and for every ending tried inside words,
    // with as many characters again to spare for Delete presses after the front was dropped.
    m_buffer.setCapacity(m_library.longestAbbreviation() + maximumEndingLength + 1);
    QStringList wanted = wantedTriggerCharacters();
    if (wanted == m_triggerCharacters)
        return;
    if (const Platform::Status status = m_keyboard.setTriggerCharacters(wanted); !status)
        Platform::Log::write(
            Platform::Log::format(u"ERROR: The trigger keys cannot be held back: %@", {status.error}));
    m_triggerCharacters = std::move(wanted);
}

} // namespace Quillet
