#include "PasteController.h"

#include "ExpansionSound.h"
#include "FillInPresenter.h"
#include "Platform/Input/KeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Log.h"
#include "Platform/Notifications/Notifier.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/PasteboardCopyFile.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RtfWriter.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/StringSubstring.h"
#include "Quillet/Preferences/SettingsController.h"
#include "TerminalEmulators.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace Quillet {

namespace {

using Platform::KeyChord;
using Platform::KeyPostTarget;
namespace VirtualKey = Platform::VirtualKey;

constexpr double prepareDelay = 0.05;
// How much longer than the restore delay the user's contents wait for the target's read.
constexpr double unreadRestoreBound = 2.0;
const QString doNotShowAgain = QStringLiteral("DoNotShowAgain");

// Single keys of special-key macros; their codes name places on the keyboard, whatever the layout.
std::optional<quint16> specialKeyCode(const QString& name)
{
    static const QHash<QString, quint16> codes{
        {QStringLiteral("return"), VirtualKey::Return},
        {QStringLiteral("escape"), VirtualKey::Escape},
        {QStringLiteral("delete"), VirtualKey::ForwardDelete},
        {QStringLiteral("leftArrow"), VirtualKey::LeftArrow},
        {QStringLiteral("rightArrow"), VirtualKey::RightArrow},
        {QStringLiteral("upArrow"), VirtualKey::UpArrow},
        {QStringLiteral("downArrow"), VirtualKey::DownArrow},
        {QStringLiteral("backspace"), VirtualKey::Delete},
        {QStringLiteral("space"), VirtualKey::Space},
        {QStringLiteral("tab"), VirtualKey::Tab},
    };
    const auto it = codes.constFind(name);
    return it == codes.cend() ? std::nullopt : std::optional<quint16>(*it);
}

// The diagnostic line of the cursor count; the part itself is never printed.
void writeCursorDiagnostic(const char* which, qsizetype count)
{
    const QString line = Platform::Log::format(
        u"numberOfKeyTypesToGetToCursorPosition %@: %ld - %@",
        {QString::fromLatin1(which), qint64(count), QVariant::fromValue(Platform::Private{})});
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

Platform::PasteboardItem pasteboardItemFor(const Platform::AttributedString& part, SnippetType type)
{
    Platform::PasteboardItem item;
    if (type != SnippetType::formatted && type != SnippetType::image) {
        item.setText(part.string());
        return item;
    }
    // Rich text in the forms Linux programs read: RTF and HTML with the images inside, and the
    // plain text without the placeholders of the images.
    if (const auto rtf = Platform::RtfWriter::write(part))
        item.setData(Platform::PasteboardType::Rtf, rtf.value());
    item.setData(Platform::PasteboardType::Html, Platform::HtmlConversion::write(part).toUtf8());
    QString plain = part.string();
    plain.remove(QChar::ObjectReplacementCharacter);
    item.setText(plain);
    return item;
}

void CancellingFillInPresenter::showTextReplacementWindow(const Platform::AttributedString&,
                                                          const Platform::ObjectID&,
                                                          PasteController& controller)
{
    debugLog(QStringLiteral(
        "The snippet needs input; the fill-in window is not available, so it is not inserted."));
    controller.cancelFillIn();
}

PasteController::PasteController(Platform::KeyboardService& keyboard, Platform::Pasteboard& pasteboard,
                                 Platform::Notifier& notifier, SettingsController& settings,
                                 JtSnippetMacroInterpreter& interpreter, FillInPresenter& fillIn,
                                 Platform::Pasteboard* primarySelection, QObject* parent)
    : QObject(parent), m_keyboard(keyboard), m_pasteboard(pasteboard), m_notifier(notifier),
      m_settings(settings), m_interpreter(interpreter), m_fillIn(fillIn), m_primary(primarySelection)
{
    connect(&m_pasteboard, &Platform::Pasteboard::readByTarget, this,
            [this] { onReadByTarget(&m_pasteboard); });
    if (m_primary)
        connect(m_primary, &Platform::Pasteboard::readByTarget, this, [this] { onReadByTarget(m_primary); });
    connect(&m_pasteboard, &Platform::Pasteboard::changed, this, [this] {
        if (!m_busy)
            dropClipboardCopyUnlessHeld();
    });
    connect(&m_notifier, &Platform::Notifier::actionInvoked, this,
            [this](const QString&, const QString& action) {
                if (action == doNotShowAgain)
                    m_settings.setShowNotificationForExpension(false);
            });
}

PasteController::~PasteController()
{
    // A clean end: the user's contents go back on the clipboard, for a clipboard manager to
    // take over, and no copy is left for the next start.
    if (m_busy)
        putBackSavedContents();
    if (m_copyFile)
        m_copyFile->remove();
}

void PasteController::keepClipboardCopyIn(const QString& path)
{
    m_copyFile = std::make_unique<Platform::PasteboardCopyFile>(path);
    const std::optional<Platform::PasteboardItem> left = m_copyFile->load();
    m_copyFile->remove();
    // The contents died with the program that served them; a clipboard that holds anything
    // now holds something newer.
    if (!left || left->isEmpty() || !m_pasteboard.contents().isEmpty())
        return;
    int writtenAt = -1;
    if (!m_pasteboard.write(*left, Platform::Pasteboard::Marker::None, &writtenAt))
        return;
    debugLog(QStringLiteral("The clipboard of the last run is back."));
    m_heldUserContentsAt = writtenAt;
    if (m_copyFile->save(*left))
        m_copied = *left;
}

void PasteController::keepClipboardCopy()
{
    m_heldUserContentsAt = -1;
    m_savedSnippet = m_pasteboard.holdsTransientWrite();
    if (!m_copyFile)
        return;
    // A snippet left on the clipboard is no contents of the user's.
    const Platform::PasteboardItem& item = m_savedSnippet ? Platform::PasteboardItem() : pasteboardItems;
    if (item == m_copied && (item.isEmpty() || m_copyFile->exists()))
        return;
    m_copied = m_copyFile->save(item) ? item : Platform::PasteboardItem();
}

void PasteController::dropClipboardCopyUnlessHeld()
{
    if (!m_copyFile || (m_heldUserContentsAt >= 0 && m_pasteboard.holdsOwnWrite(m_heldUserContentsAt)))
        return;
    m_heldUserContentsAt = -1;
    m_copyFile->remove();
    m_copied = {};
}

void PasteController::after(double seconds, void (PasteController::*step)())
{
    const quint64 expansion = m_expansion;
    const QPointer<PasteController> self(this);
    Platform::Dispatch::mainAfter(
        seconds, Platform::Guard([self, expansion] { return self && self->isRunning(expansion); }),
        [this, step] { (this->*step)(); });
}

bool PasteController::usesPrimarySelection() const
{
    return m_primary && m_pasteKeystroke == PasteKeystroke::ShiftInsert;
}

void PasteController::onReadByTarget(const Platform::Pasteboard* pasteboard)
{
    // Only the selection that the paste key reads tells that the target has its text.
    if ((pasteboard == m_primary) != usesPrimarySelection())
        return;
    m_lastWriteRead = true;
    // After the reader has been served, not while it is.
    if (m_waitingForRestore)
        after(0, &PasteController::restorePasteboard);
}

void PasteController::paste(Request request)
{
    // Played once the trigger has its verdict: the first sound loads the media back end (some
    // 60 ms, far longer on a busy machine), and the trigger key is held until then.
    if (m_sound && m_settings.playSound())
        Platform::Dispatch::mainAsync(this, [this] {
            if (m_sound)
                m_sound->playExpansionSound();
        });
    m_queue.push_back(std::move(request));
    if (!m_busy) {
        startNext();
        return;
    }
    holdUserInput(); // what is typed after this trigger waits for this expansion, not the running one
    if (m_waitingForRestore) // the next snippet does not wait for a read that may not come
        after(0, &PasteController::restorePasteboard);
}

void PasteController::startNext()
{
    if (m_queue.empty())
        return;
    m_busy = true;
    ++m_expansion;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    after(prepareDelay, &PasteController::preparePaste);
    // From the trigger on, keys the user types on wait until the snippet is in, so that our
    // Delete presses never remove them; they follow the snippet. (Within the wait above.)
    holdUserInput();
}

void PasteController::triggerKeyWentThrough(const QString& typed)
{
    Request* request = !m_queue.empty() ? &m_queue.back() : m_busy ? &m_current : nullptr;
    if (!request || !request->consumedKey)
        return;
    request->consumedKey.reset();
    if (request->consumedCharacters > 0)
        --request->consumedCharacters;
    else if (request->abbreviation)
        request->abbreviation->append(typed);
}

void PasteController::holdUserInput()
{
    // Each step re-arms the bound; a stuck expansion lets the keyboard go by itself.
    const auto bound =
        std::chrono::milliseconds(qint64(1000 * (1.0 + prepareDelay + 2 * delayBetweenParts())));
    m_keyboard.holdUserInput(bound);
}

void PasteController::releaseUserInput()
{
    // With another expansion waiting, what is held was typed after its trigger: it follows that one.
    if (m_queue.empty())
        m_keyboard.releaseUserInput();
}

void PasteController::endExpansion()
{
    dropClipboardCopyUnlessHeld();
    releaseUserInput();
    m_busy = false;
    m_waitingForRestore = false;
    m_restoreWaitedForRead = false;
    m_current.completion = nullptr;
    startNext();
}

void PasteController::preparePaste()
{
    abbreviationHasBeenRemoved = !m_current.abbreviation.has_value();
    seperatedSnippetText.clear();
    cursorRange.reset();
    numberOfKeyTypesToGetToCursorPosition = 0;
    ignorePaste = false;
    m_lastWrittenAt = -1;
    m_lastPrimaryWrittenAt = -1;
    snippetText = m_current.text;
    m_pasteKeystroke = pasteKeystrokeFor(m_keyboard.frontmostApplicationId());
    pasteboardItems = m_pasteboard.contents();
    keepClipboardCopy();
    m_savedPrimary = usesPrimarySelection() ? m_primary->contents() : Platform::PasteboardItem();

    m_interpreter.expandSnippetMacros(snippetText, {}, 2, false);
    const MacroProcessingResult result =
        m_interpreter.processMacros(snippetText, std::nullopt, false,
                                    {MacroType::textField, MacroType::options, MacroType::clipboard,
                                     MacroType::snippet, MacroType::cursor, MacroType::key},
                                    false);
    const bool needsInput =
        std::any_of(result.typesNeedingInput.cbegin(), result.typesNeedingInput.cend(), [](MacroType type) {
            return type == MacroType::textField || type == MacroType::options || type == MacroType::date;
        });
    if (needsInput) {
        m_keyboard.releaseUserInput(); // the user types into the fill-in window now
        m_fillIn.showTextReplacementWindow(snippetText, m_current.snippet, *this);
        return;
    }
    pasteParts();
}

void PasteController::continueWithFilledInText(const Platform::AttributedString& text)
{
    if (!m_busy)
        return;
    snippetText = text;
    holdUserInput();
    pasteParts();
}

void PasteController::cancelFillIn(TriggerKey triggerKey)
{
    if (!m_busy)
        return;
    // Nothing was inserted, so the key that triggered the expansion goes where it was typed. The
    // typing buffer holds it already: the watcher is not to see it again.
    if (m_current.consumedKey && triggerKey == TriggerKey::typeAgain)
        press(*m_current.consumedKey, KeyPostTarget::PastWatcher);
    endExpansion();
}

void PasteController::pasteParts()
{
    if (!seperatedSnippetText.isEmpty()) {
        writeNextPart();
        return;
    }
    const MacroProcessingResult result = m_interpreter.processMacros(
        snippetText, std::nullopt, false,
        {MacroType::textField, MacroType::options, MacroType::snippet, MacroType::date, MacroType::cursor},
        false);
    rangeOfSpecialKeys = result.rangeOfSpecialKeys;
    specialKeyTypes = result.specialKeyTypes;
    combiKeys = result.combiKeys;
    if (!rangeOfSpecialKeys.isEmpty() && m_settings.autoPasteIsEnabled()) {
        QList<TextRange> ranges = rangeOfSpecialKeys;
        ranges.append({0, rangeOfSpecialKeys.last().location});
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const TextRange& a, const TextRange& b) { return a.location > b.location; });
        for (const TextRange& range : std::as_const(ranges))
            seperatedSnippetText.append(snippetText.substring(range));
    } else {
        // Not cut: the keys stay unpressed, the text goes to the clipboard as one part.
        specialKeyTypes.clear();
        rangeOfSpecialKeys.clear();
        combiKeys.clear();
        seperatedSnippetText.append(snippetText);
    }
    writeNextPart();
}

void PasteController::countCursorCharacters(Platform::AttributedString& part)
{
    // The target moves over user-perceived characters, so the Left-arrow presses count those.
    if (!cursorRange) {
        const MacroProcessingResult result =
            m_interpreter.processMacros(part, std::nullopt, false,
                                        {MacroType::textField, MacroType::options, MacroType::date,
                                         MacroType::snippet, MacroType::clipboard, MacroType::key},
                                        false);
        if (!result.cursorRange)
            return;
        cursorRange = result.cursorRange;
        numberOfKeyTypesToGetToCursorPosition = characterCount(part.string().mid(cursorRange->location));
        writeCursorDiagnostic("A", numberOfKeyTypesToGetToCursorPosition);
        return;
    }
    numberOfKeyTypesToGetToCursorPosition += characterCount(part.string());
    writeCursorDiagnostic("B", numberOfKeyTypesToGetToCursorPosition);
}

void PasteController::writeNextPart()
{
    if (seperatedSnippetText.isEmpty()) {
        Platform::Log::write(QStringLiteral("ERROR: #3OU§IR"));
        endExpansion();
        return;
    }
    Platform::AttributedString part = seperatedSnippetText.takeLast();
    holdUserInput();
    countCursorCharacters(part);
    if (part.string().isEmpty()) {
        ignorePaste = true;
    } else if (!writeToPasteboard(pasteboardItemFor(part, m_current.type))) {
        return;
    }
    insertPart();
}

bool PasteController::writeToPasteboard(const Platform::PasteboardItem& item)
{
    int writtenAt = -1;
    int primaryWrittenAt = -1;
    Platform::Status status = m_pasteboard.write(item, Platform::Pasteboard::Marker::Transient, &writtenAt);
    if (status)
        m_lastWrittenAt = writtenAt;
    if (status && usesPrimarySelection()) {
        status = m_primary->write(item, Platform::Pasteboard::Marker::Transient, &primaryWrittenAt);
        if (status)
            m_lastPrimaryWrittenAt = primaryWrittenAt;
    }
    if (!status) {
        // Nothing was pasted; the user's clipboard is put back and the use is not counted.
        Platform::Log::write(
            Platform::Log::format(u"ERROR: Could not write the clipboard: %@", {status.error}));
        putBackSavedContents();
        endExpansion();
        return false;
    }
    m_lastWriteRead = false;
    return true;
}

void PasteController::putBackSavedContents()
{
    if (m_lastWrittenAt >= 0) {
        int restoredAt = -1;
        const auto marker =
            m_savedSnippet ? Platform::Pasteboard::Marker::Transient : Platform::Pasteboard::Marker::None;
        if (const Platform::Status status =
                m_pasteboard.restore(pasteboardItems, m_lastWrittenAt, &restoredAt, marker);
            !status)
            debugLog(QStringLiteral("The clipboard was not restored: ") + status.error);
        else if (!pasteboardItems.isEmpty() && !m_savedSnippet)
            m_heldUserContentsAt = restoredAt;
    }
    if (usesPrimarySelection() && m_lastPrimaryWrittenAt >= 0)
        if (const Platform::Status status = m_primary->restore(m_savedPrimary, m_lastPrimaryWrittenAt);
            !status)
            debugLog(QStringLiteral("The primary selection was not restored: ") + status.error);
    m_lastWrittenAt = -1;
    m_lastPrimaryWrittenAt = -1;
}

void PasteController::insertPart()
{
    if (!m_settings.autoPasteIsEnabled()) {
        notifyAutoPasteDisabled();
        return;
    }
    if (!abbreviationHasBeenRemoved) {
        abbreviationHasBeenRemoved = true;
        const qsizetype count =
            characterCount(m_current.abbreviation.value_or(QString())) - m_current.consumedCharacters;
        // Posted together with the paste keystroke: the clipboard is written already.
        for (qsizetype i = 0; i < count; ++i)
            m_keysBeforePaste.append({VirtualKey::Delete, 0});
    }
    postPasteKeystroke();
}

Platform::KeyChord PasteController::pasteChord() const
{
    if (m_pasteKeystroke == PasteKeystroke::ShiftInsert)
        return {VirtualKey::Help, Platform::ModifierFlags::Shift}; // the Help key is Insert here
    KeyChord chord =
        m_keyboard.keyForCharacter(QStringLiteral("v")).value_or(KeyChord{VirtualKey::ANSI_V, 0});
    chord.modifierFlags |= Platform::ModifierFlags::Command;
    if (m_pasteKeystroke == PasteKeystroke::CtrlShiftV)
        chord.modifierFlags |= Platform::ModifierFlags::Shift;
    return chord;
}

QString PasteController::pasteChordName() const
{
    if (m_pasteKeystroke == PasteKeystroke::ShiftInsert)
        return QCoreApplication::translate("PasteController", "Shift+Insert");
    QString key = m_keyboard.keyName(pasteChord().keyCode);
    if (key.isEmpty())
        key = QStringLiteral("V");
    return m_pasteKeystroke == PasteKeystroke::CtrlShiftV
               ? QCoreApplication::translate("PasteController", "Ctrl+Shift+%1").arg(key)
               : QCoreApplication::translate("PasteController", "Ctrl+%1").arg(key);
}

void PasteController::postPasteKeystroke()
{
    QList<KeyChord> keys = std::exchange(m_keysBeforePaste, {});
    if (ignorePaste)
        ignorePaste = false;
    else
        keys.append(pasteChord());
    if (!keys.isEmpty())
        if (const Platform::Status status = m_keyboard.postKeys(keys, KeyPostTarget::Session); !status)
            logPostFailure(status);
    after(delayBetweenParts(), &PasteController::postSpecialKeys);
}

void PasteController::postSpecialKeys()
{
    const quint64 expansion = m_expansion;
    if (!specialKeyTypes.isEmpty()) {
        const QString name = specialKeyTypes.takeLast();
        rangeOfSpecialKeys.removeLast();
        const std::optional<KeyCombination> combination =
            combiKeys.isEmpty() ? std::nullopt : combiKeys.takeLast();
        postSpecialKey(name, combination);
    }
    // A clipboard step whose write failed has ended the expansion; the next may have begun.
    if (isRunning(expansion))
        continueOrFinish();
}

void PasteController::postSpecialKey(const QString& name, const std::optional<KeyCombination>& combination)
{
    if (name == QLatin1String("combi")) {
        if (!combination || !combination->isKnown()) {
            Platform::Log::write(QStringLiteral("ERROR: #rKUFjgdd - a key combination that no key can type"));
            return;
        }
        press({quint16(combination->code), quint64(combination->modFlags)}, KeyPostTarget::Session);
        return;
    }
    if (name == QLatin1String("clipboard") || name == QLatin1String("clipboardText")) {
        pasteClipboard(name == QLatin1String("clipboardText"));
        return;
    }
    if (const std::optional<quint16> code = specialKeyCode(name)) {
        press({*code, 0}, KeyPostTarget::Session);
        // A key that types a character puts one more between the cursor macro and the end.
        const bool typesCharacter =
            *code == VirtualKey::Tab || *code == VirtualKey::Return || *code == VirtualKey::Space;
        if (cursorRange && typesCharacter)
            ++numberOfKeyTypesToGetToCursorPosition;
        return;
    }
    // The name comes from the snippet's text: it is not written out.
    Platform::Log::write(
        Platform::Log::format(u"WARNING: #uz84KKlK - %@", {QVariant::fromValue(Platform::Private{name})}));
}

void PasteController::pasteClipboard(bool textOnly)
{
    Platform::PasteboardItem item;
    QString pasted;
    if (textOnly) {
        pasted = pasteboardItems.plainText();
        item.setData(Platform::PasteboardType::PlainText, pasted.toUtf8());
    } else {
        item = pasteboardItems;
        pasted = item.plainText();
    }
    if (cursorRange)
        numberOfKeyTypesToGetToCursorPosition += characterCount(pasted);
    if (item.isEmpty()) {
        // Nothing was copied: nothing to paste.
        ignorePaste = false;
        return;
    }
    if (!writeToPasteboard(item))
        return;
    if (ignorePaste)
        ignorePaste = false;
    else
        press(pasteChord(), KeyPostTarget::Session);
}

void PasteController::continueOrFinish()
{
    if (!seperatedSnippetText.isEmpty()) {
        after(delayBetweenParts(), &PasteController::writeNextPart);
        return;
    }
    if (cursorRange && numberOfKeyTypesToGetToCursorPosition > 0) {
        const QList<KeyChord> lefts(numberOfKeyTypesToGetToCursorPosition,
                                    KeyChord{VirtualKey::LeftArrow, 0});
        if (const Platform::Status status = m_keyboard.postKeys(lefts, KeyPostTarget::PastWatcher); !status)
            logPostFailure(status);
        cursorRange.reset();
    }
    // The snippet is in and the cursor placed: the keys typed meanwhile follow now.
    releaseUserInput();
    const bool restore = m_settings.restorePateboardItems();
    if (restore) {
        double delay = m_settings.restorePateboardItemsDelay();
        delay = delay <= 0 ? 0.2 : std::min(delay, 1.0);
        // Put back as soon as the application in front has read the last part, at the latest
        // after the delay.
        m_waitingForRestore = true;
        after(m_lastWriteRead ? 0 : delay, &PasteController::restorePasteboard);
    }
    finishPaste();
    if (!restore)
        endExpansion();
}

void PasteController::restorePasteboard()
{
    if (!m_waitingForRestore)
        return;
    // On a busy machine the target may not have read the snippet yet: it would paste the
    // user's contents instead. They wait for its read, within a bound.
    if (!m_lastWriteRead && !m_restoreWaitedForRead && m_queue.empty()) {
        m_restoreWaitedForRead = true;
        after(unreadRestoreBound, &PasteController::restorePasteboard);
        return;
    }
    m_waitingForRestore = false;
    m_restoreWaitedForRead = false;
    // An empty clipboard is given back empty, so that no snippet text lingers there.
    putBackSavedContents();
    pasteboardItems = {};
    m_savedPrimary = {};
    endExpansion();
}

void PasteController::finishPaste()
{
    // Taken before it runs: the use is counted once, whatever path ends the expansion.
    if (std::function<void()> completion = std::exchange(m_current.completion, nullptr))
        completion();
}

void PasteController::notifyAutoPasteDisabled()
{
    if (m_settings.showNotificationForExpension() && !m_settings.autoPasteIsEnabled()) {
        Platform::NotificationRequest request;
        request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.title = QCoreApplication::translate("PasteController", "Auto-Paste deactivated");
        request.body = QCoreApplication::translate("PasteController", "Press %1 to insert snippet.")
                           .arg(pasteChordName());
        request.actions = {
            {doNotShowAgain, QCoreApplication::translate("PasteController", "Don't show again")}};
        // The answer may come after this controller is gone.
        m_notifier.post(request, [self = QPointer<PasteController>(this)](const Platform::Status& status) {
            if (!status)
                Platform::Log::write(QStringLiteral("ERROR: #rjghiW2 - ") + status.error);
            if (self)
                Platform::Dispatch::mainAfter(4.0, self.data(),
                                              [self] { self->m_notifier.removeAllDelivered(); });
        });
    }
    finishPaste();
    if (m_busy)
        endExpansion();
}

void PasteController::press(Platform::KeyChord chord, Platform::KeyPostTarget target)
{
    if (const Platform::Status status = m_keyboard.postKey(chord, target); !status)
        logPostFailure(status);
}

void PasteController::logPostFailure(const Platform::Status& status)
{
    Platform::Log::write(Platform::Log::format(u"ERROR: Could not post a key: %@", {status.error}));
}

double PasteController::delayBetweenParts() const
{
    return m_settings.pasteBetweenSnippetPartsDelay();
}

} // namespace Quillet
