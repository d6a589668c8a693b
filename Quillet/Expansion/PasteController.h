#pragma once

#include "Platform/Dispatch.h"
#include "Platform/Input/KeyChord.h"
#include "Platform/Input/KeyboardService.h"
#include "Platform/Pasteboard/PasteboardItem.h"
#include "Platform/Store/ObjectID.h"
#include "Platform/Text/AttributedString.h"
#include "Quillet/Values/SnippetType.h"
#include "Quillet/Macros/KeyCombination.h"
#include "Quillet/Macros/TextRange.h"
#include "TerminalEmulators.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class KeyboardService;
class Notifier;
class Pasteboard;
class PasteboardCopyFile;
} // namespace Platform

namespace Quillet {

class ExpansionSound;
class FillInPresenter;
class JtSnippetMacroInterpreter;
class SettingsController;

// Inserts snippets into the application in front through the clipboard and posted keys: it
// saves the user's clipboard, cuts the text into parts at special keys, and part by part
// writes the part, removes the typed abbreviation (once), pastes and presses the special key.
// At the end it moves the cursor back to the cursor macro, puts the user's clipboard back and
// counts the use. One expansion runs at a time; one that starts meanwhile waits its turn, so
// that the clipboard saved for it is the user's, never a snippet part.
class PasteController : public QObject {
    Q_OBJECT
public:
    struct Request {
        Platform::AttributedString text;
        SnippetType type = SnippetType::plainText;
        Platform::ObjectID snippet;
        // The typed text to remove before the first part; nothing for a menu choice.
        std::optional<QString> abbreviation;
        // How many of the abbreviation's last characters never reached the document (the
        // consumed last key in last-symbol mode).
        int consumedCharacters = 0;
        // The trigger key that was consumed, typed again when the expansion is cancelled.
        std::optional<Platform::KeyChord> consumedKey;
        // Runs once, when the expansion has been inserted.
        std::function<void()> completion;
    };

    // `primarySelection` is the X11 primary selection, for terminals that paste it with
    // Shift+Insert; without it they get the clipboard and Shift+Insert all the same.
    PasteController(Platform::KeyboardService& keyboard, Platform::Pasteboard& pasteboard,
                    Platform::Notifier& notifier, SettingsController& settings,
                    JtSnippetMacroInterpreter& interpreter, FillInPresenter& fillIn,
                    Platform::Pasteboard* primarySelection = nullptr, QObject* parent = nullptr);
    ~PasteController() override;

    // Starts an expansion (or queues it behind the running one) and returns at once.
    void paste(Request request);

    // The fill-in window's "Paste Now": the text with the user's input, inserted now.
    void continueWithFilledInText(const Platform::AttributedString& text);
    // The fill-in window's "Cancel": the expansion ends with nothing done. The consumed trigger
    // key is typed again, unless another window takes the keyboard (the editor), where it
    // would land.
    enum class TriggerKey { typeAgain, drop };
    void cancelFillIn(TriggerKey triggerKey = TriggerKey::typeAgain);
    // After the fill-in window's copy actions: the notice when due, then the end.
    void notifyAutoPasteDisabled();

    // The consumed trigger key of the latest expansion went through to the document after all:
    // it is removed with the abbreviation and not typed again on a cancel.
    void triggerKeyWentThrough(const QString& typed);
    // What plays at the start of every expansion while "PlaySound" is on; may be null.
    void setExpansionSound(ExpansionSound* sound) { m_sound = sound; }

    // From now on, while an expansion or the user's contents put back after it hold the
    // clipboard, a private copy of the user's contents is kept in this file; a copy left there
    // by a run that did not end cleanly is put back now, when the clipboard is empty.
    void keepClipboardCopyIn(const QString& path);

    bool isBusy() const { return m_busy; }
    qsizetype queuedExpansions() const { return qsizetype(m_queue.size()); }

private:
    void startNext();
    // Runs `step` after `seconds`, unless the expansion that scheduled it has ended by then.
    void after(double seconds, void (PasteController::*step)());
    bool isRunning(quint64 expansion) const { return m_busy && m_expansion == expansion; }
    void onReadByTarget(const Platform::Pasteboard* pasteboard);
    bool usesPrimarySelection() const;
    void preparePaste();
    void pasteParts();
    void writeNextPart();
    void insertPart();
    void postPasteKeystroke();
    void postSpecialKeys();
    void postSpecialKey(const QString& name, const std::optional<KeyCombination>& combination);
    void pasteClipboard(bool textOnly);
    void continueOrFinish();
    void finishPaste();
    void restorePasteboard();
    void endExpansion();
    void press(Platform::KeyChord chord, Platform::KeyPostTarget target);
    void logPostFailure(const Platform::Status& status);
    void holdUserInput();
    void releaseUserInput();
    bool writeToPasteboard(const Platform::PasteboardItem& item);
    // The user's clipboard (and primary selection) as saved, unless someone copied since.
    void putBackSavedContents();
    // The private copy of the user's clipboard: written when an expansion saves it, dropped
    // when the clipboard no longer holds it through this program.
    void keepClipboardCopy();
    void dropClipboardCopyUnlessHeld();
    void countCursorCharacters(Platform::AttributedString& part);
    Platform::KeyChord pasteChord() const;
    QString pasteChordName() const;
    double delayBetweenParts() const;

    Platform::KeyboardService& m_keyboard;
    Platform::Pasteboard& m_pasteboard;
    Platform::Notifier& m_notifier;
    SettingsController& m_settings;
    JtSnippetMacroInterpreter& m_interpreter;
    FillInPresenter& m_fillIn;
    Platform::Pasteboard* m_primary;
    ExpansionSound* m_sound = nullptr;

    std::deque<Request> m_queue;
    bool m_busy = false;
    quint64 m_expansion = 0; // counts expansions; a delayed step belongs to the one it names
    Request m_current;
    PasteKeystroke m_pasteKeystroke = PasteKeystroke::CtrlV;

    Platform::PasteboardItem pasteboardItems;
    bool abbreviationHasBeenRemoved = false;
    std::optional<TextRange> cursorRange;
    QList<TextRange> rangeOfSpecialKeys;
    QStringList specialKeyTypes;
    QList<std::optional<KeyCombination>> combiKeys;
    Platform::AttributedString snippetText;
    QList<Platform::AttributedString> seperatedSnippetText; // the next part is the last
    qsizetype numberOfKeyTypesToGetToCursorPosition = 0;
    bool ignorePaste = false;
    QList<Platform::KeyChord> m_keysBeforePaste;

    // The primary selection as it was, for terminals that paste it.
    Platform::PasteboardItem m_savedPrimary;
    int m_lastPrimaryWrittenAt = -1;
    // The clipboard write of the last part, and whether the target application has read it.
    int m_lastWrittenAt = -1;
    bool m_lastWriteRead = false;
    bool m_waitingForRestore = false;
    bool m_restoreWaitedForRead = false; // the delay ended before the target read

    std::unique_ptr<Platform::PasteboardCopyFile> m_copyFile;
    Platform::PasteboardItem m_copied; // what the file holds
    int m_heldUserContentsAt = -1;     // the write that put the user's contents back
    bool m_savedSnippet = false;       // the saved clipboard held a snippet of ours
};

// The clipboard contents for a text: rich text (RTF, HTML) and plain text for formatted and
// image snippets, plain text otherwise.
Platform::PasteboardItem pasteboardItemFor(const Platform::AttributedString& text, SnippetType type);

} // namespace Quillet
