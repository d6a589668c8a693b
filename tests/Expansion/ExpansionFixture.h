/*
 * Runs the real monitor, paste controller, accessibility manager and macro interpreter against
 * fakes, so that a test can type as a user and read the text that results. TargetDocument stands
 * between the program and the fake keyboard: a typed key is first offered to the program and
 * changes the text only if it was not consumed, while keys that the program posts change it
 * directly. ExpansionFixture connects the parts and owns the manual clock on which the delayed
 * steps run.
 */
#pragma once

#include "FakeExpansionLibrary.h"
#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/ManualClock.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Expansion/AbbreviationsMonitor.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/ExpansionSideEffects.h"
#include "Quillet/Expansion/FillInPresenter.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace QuilletTest {

// The text widget of the application in front: typed keys that were not consumed and the keys
// the program posts change it as a text field would. Ctrl+V reads the clipboard as another
// application does.
class TargetDocument final : public Platform::KeyboardService {
public:
    explicit TargetDocument(Platform::FakePasteboard& pasteboard) : m_pasteboard(pasteboard)
    {
        // Keys held during an expansion reach the document when the hold ends.
        fake.setHeldKeyReplay([this](quint16 keyCode, const QString& characters, quint64 flags) {
            type(keyCode, characters, flags);
        });
    }

    // Public so that tests can set the frontmost application, availability and trigger characters
    // directly. Keys typed straight into it do not change this document.
    Platform::FakeKeyboardService fake;
    QString text() const { return m_graphemes.join(QString()); }
    // The text with "|" where the cursor stands.
    QString textWithCursor() const
    {
        QStringList g = m_graphemes;
        g.insert(m_cursor, QStringLiteral("|"));
        return g.join(QString());
    }
    int pastes() const { return m_pastes; }
    // A target that never asks for the clipboard (it pastes nothing).
    void setReadsClipboard(bool reads) { m_readsClipboard = reads; }

    // Types one key in the application in front; answers whether the program consumed it.
    bool type(quint16 keyCode, const QString& characters, quint64 flags = 0)
    {
        // The fake keeps the key and hands it to the replay handler when the hold ends, which
        // calls type() again. Applying it here too would insert it twice.
        if (fake.isHoldingUserInput()) // the key reaches the document when the hold ends
            return fake.typeKey(keyCode, characters, flags);
        const bool consumed = fake.typeKey(keyCode, characters, flags);
        // A chord with Command is a shortcut and leaves no character in the text, even when nobody
        // consumed it.
        if (!consumed && !(flags & Platform::ModifierFlags::Command))
            apply(keyCode, characters);
        return consumed;
    }
    // Sends one key per grapheme, so an emoji with a skin tone arrives as a single key. Empty text
    // sends nothing.
    void typeText(const QString& text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        while (finder.toNextBoundary() > 0) {
            const QString character = text.mid(start, finder.position() - start);
            start = finder.position();
            const std::optional<Platform::KeyChord> key = fake.keyForCharacter(character);
            // A character that the fake keyboard has no key for goes out with key code 0 and still
            // carries its text.
            type(key ? key->keyCode : 0, character, key ? key->modifierFlags : 0);
        }
    }

    Platform::InputAvailability availability() const override { return fake.availability(); }
    Platform::Status startWatching(EventHandler handler) override
    {
        return fake.startWatching(std::move(handler));
    }
    void stopWatching() override { fake.stopWatching(); }
    bool isWatching() const override { return fake.isWatching(); }
    Platform::Status setTriggerCharacters(const QStringList& characters) override
    {
        return fake.setTriggerCharacters(characters);
    }
    std::optional<int> registerHotKey(const Platform::KeyChord& chord, HotKeyAction action,
                                      Platform::Status* status) override
    {
        return fake.registerHotKey(chord, std::move(action), status);
    }
    void unregisterHotKey(int id) override { fake.unregisterHotKey(id); }
    bool isHotKeyRegistered(const Platform::KeyChord& chord) const override
    {
        return fake.isHotKeyRegistered(chord);
    }
    // A post that fails leaves the text unchanged. Ctrl+V inserts the clipboard's plain text,
    // other Command chords insert nothing, and plain keys act as if typed.
    Platform::Status postKey(const Platform::KeyChord& chord, Platform::KeyPostTarget target) override
    {
        const Platform::Status status = fake.postKey(chord, target);
        if (!status)
            return status;
        if (chord.keyCode == Platform::VirtualKey::ANSI_V &&
            (chord.modifierFlags & Platform::ModifierFlags::Command)) {
            // Counted even when the target does not read the clipboard, so pastes() gives the
            // number of paste keys and not of insertions.
            ++m_pastes;
            if (m_readsClipboard)
                insert(m_pasteboard.readFromOtherApplication().plainText());
        } else if (!(chord.modifierFlags & Platform::ModifierFlags::Command)) {
            // Key symbols from 0x20 to 0x7e equal the printable ASCII codes, so they convert
            // directly: 0x61 becomes "a". Others pass an empty string, and apply() then acts on
            // the key code alone.
            const auto sym = Platform::VirtualKeyTable::keysym(chord.keyCode);
            apply(chord.keyCode,
                  sym && *sym >= 0x20 && *sym <= 0x7e ? QString(QChar(char16_t(*sym))) : QString());
        }
        return status;
    }
    Platform::Status postKeys(const QList<Platform::KeyChord>& chords,
                              Platform::KeyPostTarget target) override
    {
        // Stops at the first failure; keys posted before it have already changed the text. An
        // empty list succeeds.
        for (const Platform::KeyChord& chord : chords)
            if (Platform::Status status = postKey(chord, target); !status)
                return status;
        return Platform::Status::success();
    }
    bool holdUserInput(std::chrono::milliseconds bound) override { return fake.holdUserInput(bound); }
    void releaseUserInput() override { fake.releaseUserInput(); }
    bool isHoldingUserInput() const override { return fake.isHoldingUserInput(); }
    QString frontmostApplicationId() const override { return fake.frontmostApplicationId(); }
    std::optional<Platform::KeyChord> keyForCharacter(const QString& character) const override
    {
        return fake.keyForCharacter(character);
    }
    QString keyName(quint16 keyCode) const override { return fake.keyName(keyCode); }

private:
    // Editing keys are recognised by code, whatever characters came with them, so Return inserts
    // "\n" even though it is typed as "\r". Delete at the start and arrows at either end do
    // nothing.
    void apply(quint16 keyCode, const QString& characters)
    {
        namespace VK = Platform::VirtualKey;
        switch (keyCode) {
        case VK::Delete:
            if (m_cursor > 0)
                m_graphemes.removeAt(--m_cursor);
            return;
        case VK::LeftArrow:
            m_cursor = std::max(0, m_cursor - 1);
            return;
        case VK::RightArrow:
            m_cursor = std::min<int>(int(m_graphemes.size()), m_cursor + 1);
            return;
        case VK::Tab:
            insert(QStringLiteral("\t"));
            return;
        case VK::Return:
            insert(QStringLiteral("\n"));
            return;
        default:
            // Keys without characters, such as ForwardDelete in these tests, insert nothing.
            insert(characters);
        }
    }
    // Stores one list entry per grapheme, so that a single Delete or arrow key passes over a whole
    // visible character. The cursor ends up behind the inserted text.
    void insert(const QString& text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        while (finder.toNextBoundary() > 0) {
            m_graphemes.insert(m_cursor++, text.mid(start, finder.position() - start));
            start = finder.position();
        }
    }

    Platform::FakePasteboard& m_pasteboard;
    QStringList m_graphemes;
    // Counts graphemes, not code units, and stays between 0 and the size of m_graphemes.
    int m_cursor = 0;
    int m_pastes = 0;
    bool m_readsClipboard = true;
};

// Records the fill-in requests and answers them as the test says.
class RecordingFillIn final : public Quillet::FillInPresenter {
public:
    int shown = 0;
    // Null until a fill-in is requested, then the controller that asked for it. It is not owned,
    // and the request stays open until the test answers it.
    Quillet::PasteController* waiting = nullptr;
    void showTextReplacementWindow(const Platform::AttributedString&, const Platform::ObjectID&,
                                   Quillet::PasteController& controller) override
    {
        ++shown;
        waiting = &controller;
    }
};

// The whole expansion on fakes: monitor, paste controller, accessibility, one text document.
struct ExpansionFixture {
    ExpansionFixture()
    {
        // Attached before abbreviations are switched on, because the monitor learns of setting
        // changes through the side effects.
        settings->setSideEffects(&sideEffects);
        settings->setAbbreviationsEnabled(true); // also switches auto-paste on (trusted)
        clock->advance(0.1);                     // the monitor starts watching
        document.fake.setFrontmostApplicationId(QStringLiteral("org.example.Editor"));
    }
    // Members are destroyed in reverse order, so sideEffects goes before settings; detaching it
    // keeps settings from holding a dangling pointer.
    ~ExpansionFixture() { settings->setSideEffects(nullptr); }
    // Lets every delayed step of the running expansions happen.
    void settle() { clock->advance(10); }

    // The order of the members matters: each is built from references to earlier ones, and the
    // clock comes first so that everything after it is created under manual time.
    Platform::ScopedManualClock clock;
    SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings = files.makeController();
    Platform::FakePasteboard pasteboard;
    Platform::FakeNotifier notifier;
    TargetDocument document{pasteboard};
    FakeExpansionLibrary library;
    Quillet::JtSnippetMacroInterpreter interpreter{Quillet::JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("UTC"), settings.get(), nullptr, nullptr}};
    RecordingFillIn fillIn;
    Quillet::PasteController paste{document, pasteboard, notifier, *settings, interpreter, fillIn};
    // Has no alert presenter and no callback for opening the settings; a test that needs them
    // builds its own manager.
    Quillet::AccessibilityManager accessibility{document, *settings, nullptr, {}};
    Quillet::AbbreviationsMonitor monitor{document, library, paste, *settings, accessibility};
    Quillet::ExpansionSideEffects sideEffects{monitor, accessibility};
};

} // namespace QuilletTest
