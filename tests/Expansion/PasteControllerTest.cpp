/*
 * Drives the paste controller against a fake document, clipboard, notifier and fill-in window,
 * with a clock that moves only when a test advances it. An expansion starts from a direct request
 * or from typed text that the monitor recognises. The controller puts the text on the clipboard in
 * parts, removes the abbreviation, presses the paste key and the special keys, and at the end
 * gives the user's clipboard back. Tests stop the clock between these steps or let it settle, then
 * compare the document, the posted keys and the clipboard. Each case builds its own fixture, so no
 * count or clipboard carries over.
 */
#include "ExpansionFixture.h"
#include "Quillet/Macros/SubstitutionHelper.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Quillet;
using namespace QuilletTest;
namespace VK = Platform::VirtualKey;

namespace {

// With no abbreviation there is nothing to delete, as for a choice from the menu. The consumed
// count says how many typed characters never reached the document and so need no Delete press. The
// snippet type keeps its default; tests about types set it afterwards.
PasteController::Request request(const QString& text, std::optional<QString> abbreviation = std::nullopt,
                                 int consumed = 0, std::function<void()> completion = {})
{
    PasteController::Request r;
    r.text = Platform::AttributedString(text);
    r.abbreviation = std::move(abbreviation);
    r.consumedCharacters = consumed;
    r.completion = std::move(completion);
    return r;
}

// Compares the key code alone, so a press counts whatever its modifiers are.
int count(const ExpansionFixture& f, quint16 code)
{
    int n = 0;
    for (const auto& posted : f.document.fake.postedKeys())
        n += posted.chord.keyCode == code ? 1 : 0;
    return n;
}

// More than text on purpose: with an image and a type no program knows, a restore that kept only
// the usual formats would fail the comparison.
const Platform::PasteboardItem richClipboard{
    {Platform::PasteboardType::PlainText, QByteArrayLiteral("copied")},
    {Platform::PasteboardType::Html, QByteArrayLiteral("<b>copied</b>")},
    {Platform::PasteboardType::Png, QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 18)},
    {QStringLiteral("application/x-example-private"), QByteArrayLiteral("\x01\x02")},
};

} // namespace

// The presses are the abbreviation's characters less the consumed ones: "abcd" with one consumed
// gives 3, "a" with one consumed gives 0. The emoji with its skin tone is two code points and four
// UTF-16 units, yet takes one press, since an editor deletes it as a whole.
TEST(PasteController, removesTheTypedAbbreviationWithDeletePresses)
{
    struct Case {
        const char* name;
        std::optional<QString> abbreviation;
        int consumed;
        int deletes;
    };
    const Case cases[] = {
        {"menu choice", std::nullopt, 0, 0},
        {"empty abbreviation", QString(), 0, 0},
        {"delimiter mode, four characters", QStringLiteral("abcd"), 0, 4},
        {"delimiter mode, one character", QStringLiteral("a"), 0, 1},
        {"last key consumed, four characters", QStringLiteral("abcd"), 1, 3},
        {"last key consumed, one character", QStringLiteral("a"), 1, 0},
        {"an emoji is one character", QStringLiteral("👍🏽"), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.paste.paste(request(QStringLiteral("Alpha"), c.abbreviation, c.consumed));
        f.settle();
        EXPECT_EQ(count(f, VK::Delete), c.deletes);
        // The text is pasted once even where there was nothing to delete.
        EXPECT_EQ(f.document.pastes(), 1);
    }
}

// The paste count shows that no empty part is pasted, neither before a key at the start, nor
// between two adjacent keys, nor after a key at the end. In the arrow case the cursor goes from
// behind "abc" to before "c", backspace takes the "b", and "X" lands there: "aXc". An unknown key
// does not cut the text, so "a" and "b" go out in one paste.
TEST(PasteController, cutsTheTextAtSpecialKeysAndPressesThem)
{
    struct Case {
        const char* name;
        const char* text;
        const char* document;
        int pastes;
    };
    const Case cases[] = {
        {"tab and return", "first%specialKey:value=tab:specialKey%second%specialKey:value=return:specialKey%",
         "first\tsecond\n", 2},
        {"a key at the very start", "%specialKey:value=tab:specialKey%rest", "\trest", 1},
        {"arrows and backspace",
         "abc%specialKey:value=leftArrow:specialKey%%specialKey:value=backspace:specialKey%X", "aXc", 2},
        {"a key combination", "a%specialKey:code=0:modFlags=1048576:specialKey%b", "ab", 2},
        {"an unknown key is dropped", "a%specialKey:value=f13:specialKey%b", "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.paste.paste(request(QString::fromUtf8(c.text)));
        f.settle();
        EXPECT_EQ(f.document.text(), QString::fromUtf8(c.document));
        EXPECT_EQ(f.document.pastes(), c.pastes);
    }
    // The combination was pressed as stored: Ctrl+A.
    ExpansionFixture f;
    f.paste.paste(request(QStringLiteral("a%specialKey:code=0:modFlags=1048576:specialKey%b")));
    f.settle();
    const auto& posted = f.document.fake.postedKeys();
    // Searches all posted keys, because the paste presses around the combination are in the same
    // list.
    EXPECT_TRUE(std::any_of(posted.cbegin(), posted.cend(), [](const auto& p) {
        return p.chord == Platform::KeyChord{0, Platform::ModifierFlags::Command};
    }));
}

// The way back is counted over everything that came after the macro, not just the rest of its
// part. In "x%cursor%abc", tab, "defg" it is 3 + 1 + 4 = 8 steps, and in the clipboard case "b",
// the six letters of "copied" and "c" make 8 as well. The two emoji and the "b" between them are 3
// steps, however many code points they have.
TEST(PasteController, movesTheCursorBackByCharacters)
{
    struct Case {
        const char* name;
        const char* text;
        const char* document;
    };
    const Case cases[] = {
        {"in the last part", "Hello%cursor% world", "Hello| world"},
        {"emoji after the cursor", "a%cursor%👍🏽b👨‍👩‍👧", "a|👍🏽b👨‍👩‍👧"},
        {"at the end", "end%cursor%", "end|"},
        {"in the first of two parts", "x%cursor%abc%specialKey:value=tab:specialKey%defg", "x|abc\tdefg"},
        {"a second cursor macro stays", "a%cursor%b%specialKey:value=space:specialKey%c%cursor%",
         "a|b c%cursor%"},
        {"the clipboard after the cursor", "a%cursor%b%clipboard%c", "a|bcopiedc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        // Copied for every case, though only the last one uses it.
        f.pasteboard.copyFromOtherApplication(richClipboard);
        f.paste.paste(request(QString::fromUtf8(c.text)));
        f.settle();
        EXPECT_EQ(f.document.textWithCursor(), QString::fromUtf8(c.document));
    }
}

// The hardest run for restoring: the clipboard holds "one", then "two", then the user's own
// contents for the clipboard macro, then "three". The contents saved at the start must survive all
// of these writes.
TEST(PasteController, restoresEveryFormatOfTheClipboardByteForByte)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(richClipboard);
    f.paste.paste(request(QStringLiteral("one%specialKey:value=tab:specialKey%two%clipboard%three")));
    f.settle();
    EXPECT_EQ(f.document.text(), QStringLiteral("one\ttwocopiedthree"));
    EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    // Exactly what was there: no marker is added to the user's contents.
    EXPECT_EQ(f.pasteboard.readAsClipboardManager(), richClipboard);
}

// With nothing copied the macro yields nothing, and the text around it is still pasted.
TEST(PasteController, pastesOnlyTheTextOfTheClipboardWhenAsked)
{
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied ? "rich text copied" : "nothing copied");
        ExpansionFixture f;
        if (copied)
            f.pasteboard.copyFromOtherApplication(richClipboard);
        f.paste.paste(request(QStringLiteral("[%clipboard:pasteText=1:clipboard%]")));
        f.settle();
        EXPECT_EQ(f.document.text(), copied ? QStringLiteral("[copied]") : QStringLiteral("[]"));
    }
}

// The saved contents are older than what the user has just copied, so the pending restore has to
// notice the change and give up.
TEST(PasteController, neverOverwritesWhatTheUserCopiedMeanwhile)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(richClipboard);
    f.paste.paste(request(QStringLiteral("Alpha")));
    f.clock->advance(0.1); // pasted, not yet restored
    const Platform::PasteboardItem fresh{{Platform::PasteboardType::PlainText, QByteArrayLiteral("fresh")}};
    f.pasteboard.copyFromOtherApplication(fresh);
    f.settle();
    EXPECT_EQ(f.pasteboard.contents(), fresh);
}

// The preference takes effect between 0.2 and 1 second: 0 and -1 both act as 0.2, 5 acts as 1.0,
// and 0.5 stays as it is. Whether the target has read the text then decides between restoring at
// once and waiting up to the bound.
TEST(PasteController, restoresOnceReadOrAfterTheDelayAtTheLatest)
{
    // A target that has not read the snippet when the delay ends (a busy machine) would paste
    // the user's contents instead: they wait for its read, at most the bound longer.
    constexpr double bound = 2.0;
    struct Case {
        double preference;
        double delay;
        bool readsLate;
    };
    for (const Case c : {Case{0, 0.2, false}, Case{-1, 0.2, true}, Case{5, 1.0, false}, Case{0.5, 0.5, true}}) {
        SCOPED_TRACE(c.preference);
        ExpansionFixture f;
        f.settings->setRestorePateboardItemsDelay(c.preference);
        f.settings->setPasteBetweenSnippetPartsDelay(0.3); // no influence
        // Keeps the fake document from reading the clipboard, so the read happens only where the
        // test makes it.
        f.document.setReadsClipboard(false);
        f.pasteboard.copyFromOtherApplication(richClipboard);
        f.paste.paste(request(QStringLiteral("Alpha")));
        f.clock->advance(0.05 + 0.3); // the last part's delay has passed: the end
        // Half a second past the delay and still unread: the snippet has to be there.
        f.clock->advance(c.delay + 0.5);
        EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
        if (c.readsLate) {
            // A late read ends the waiting at once, with most of the bound still unused.
            f.pasteboard.readFromOtherApplication();
            f.clock->advance(0.01);
            EXPECT_EQ(f.pasteboard.contents(), richClipboard);
            continue;
        }
        // Brings the time since the delay to 0.5 + 1.49 = 1.99 seconds, just inside the bound of
        // 2. The next step of 0.02 crosses it, and the clipboard comes back without a read.
        f.clock->advance(bound - 0.5 - 0.01);
        EXPECT_NE(f.pasteboard.contents(), richClipboard);
        f.clock->advance(0.02);
        EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    }
    // Another expansion does not wait for a read that does not come: the clipboard goes back
    // first, then the next snippet is pasted.
    {
        SCOPED_TRACE("the next expansion");
        ExpansionFixture f;
        f.document.setReadsClipboard(false);
        f.pasteboard.copyFromOtherApplication(richClipboard);
        f.paste.paste(request(QStringLiteral("Alpha")));
        // 0.46 seconds: the first expansion has finished its part and its delay and is waiting
        // only for the read.
        f.clock->advance(0.05 + 0.2 + 0.2 + 0.01);
        f.paste.paste(request(QStringLiteral("Beta")));
        f.clock->advance(0.06);
        EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Beta"));
        f.clock->advance(0.2 + 0.2 + bound + 0.1);
        // Had the second expansion started before the first gave the clipboard back, it would have
        // saved "Alpha" as the user's contents and restored that.
        EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    }
    // Read by the target: put back right at the end. A clipboard manager, which reads every
    // change, does not count: the target may not have pasted yet.
    for (const bool targetReads : {true, false}) {
        SCOPED_TRACE(targetReads ? "the target read" : "only a clipboard manager read");
        ExpansionFixture f;
        // The longest delay, so that a restore after 0.26 seconds can come only from the target's
        // read and not from the delay running out.
        f.settings->setRestorePateboardItemsDelay(1.0);
        f.document.setReadsClipboard(targetReads);
        f.pasteboard.copyFromOtherApplication(richClipboard);
        f.paste.paste(request(QStringLiteral("Alpha")));
        f.clock->advance(0.06);
        EXPECT_EQ(f.pasteboard.readAsClipboardManager().plainText(), QStringLiteral("Alpha"));
        f.clock->advance(0.2);
        // Back already if the target has read; otherwise the snippet is still there, although the
        // clipboard manager read it above.
        EXPECT_EQ(f.pasteboard.contents() == richClipboard, targetReads);
        f.clock->advance(1.0 + bound);
        EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    }
}

// Two ends that are easy to confuse: with restoring off the snippet stays, even though there were
// contents to give back, and with restoring on an empty clipboard must become empty again rather
// than keep the snippet. Either way the expansion counts as complete.
TEST(PasteController, leavesTheSnippetOnlyWhenRestoringIsOff)
{
    for (const bool restoreOn : {false, true}) {
        SCOPED_TRACE(restoreOn ? "an empty clipboard is given back empty" : "restoring is off");
        ExpansionFixture f;
        f.settings->setRestorePateboardItems(restoreOn);
        if (!restoreOn)
            f.pasteboard.copyFromOtherApplication(richClipboard);
        int completions = 0;
        // Set up before the paste, so that it also catches what is written to stderr while the
        // expansion starts.
        QuilletTest::StderrCapture capture;
        f.paste.paste(request(QStringLiteral("Alpha"), std::nullopt, 0, [&] { ++completions; }));
        f.settle();
        EXPECT_EQ(f.document.text(), QStringLiteral("Alpha"));
        EXPECT_EQ(f.pasteboard.isEmpty(), restoreOn);
        if (!restoreOn) {
            EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
        }
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(capture.text().contains(QStringLiteral("WARNING: #3II29od")));
    }
}

// The second request arrives while the first still has a part to paste. If they overlapped, their
// parts would mix in the document, and the second would take a part of the first for the user's
// clipboard.
TEST(PasteController, runsOneExpansionAtATime)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(richClipboard);
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha%specialKey:value=tab:specialKey%A"));
    f.document.typeText(QStringLiteral("abc "));
    f.clock->advance(0.1); // the first is between its parts
    EXPECT_TRUE(f.paste.isBusy());
    int completions = 0;
    f.paste.paste(request(QStringLiteral("Beta"), std::nullopt, 0, [&] { ++completions; }));
    EXPECT_EQ(f.paste.queuedExpansions(), 1);
    f.settle();
    // The space before "Beta" is the delimiter typed after "abc": it comes behind the whole first
    // expansion and before the second begins.
    EXPECT_EQ(f.document.text(), QStringLiteral("Alpha\tA Beta"));
    EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    // Counts the second request alone, as the typed one was given no completion here.
    EXPECT_EQ(completions, 1);
}

// The notice can also be asked for with no expansion running. It must not find the finished
// expansion's completion and run it again.
TEST(PasteController, runsTheCompletionOncePerExpansion)
{
    ExpansionFixture f;
    f.settings->setAutoPasteIsEnabled(false);
    int completions = 0;
    f.paste.paste(request(QStringLiteral("Alpha"), QStringLiteral("abc"), 0, [&] { ++completions; }));
    f.settle();
    f.paste.notifyAutoPasteDisabled(); // a copy action of the fill-in window afterwards
    f.settle();
    EXPECT_EQ(completions, 1);
}

// Without key presses there can be no tab and no cursor movement, so the macros vanish and the
// parts are joined to a single text, "abc". The abbreviation stays in the document too, since
// deleting it would also need keys.
TEST(PasteController, onlyCopiesAndTellsTheUserWhenAutoPasteIsOff)
{
    ExpansionFixture f;
    f.settings->setAutoPasteIsEnabled(false);
    f.pasteboard.copyFromOtherApplication(richClipboard);
    f.paste.paste(
        request(QStringLiteral("a%specialKey:value=tab:specialKey%b%cursor%c"), QStringLiteral("abc")));
    f.clock->advance(0.1);
    EXPECT_TRUE(f.document.fake.postedKeys().isEmpty());
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("abc"));
    ASSERT_EQ(f.notifier.shown().size(), 1);
    EXPECT_EQ(f.notifier.shown().first().title, QStringLiteral("Auto-Paste deactivated"));
    EXPECT_EQ(f.notifier.shown().first().body, QStringLiteral("Press Ctrl+V to insert snippet."));
    // Waiting for the user's paste under every name that a toolkit asks for.
    for (const QString& target : {Platform::PasteboardType::Utf8String, Platform::PasteboardType::PlainText,
                                  Platform::PasteboardType::TextPlain, Platform::PasteboardType::String,
                                  Platform::PasteboardType::Text})
        EXPECT_EQ(f.pasteboard.contents().data(target), QByteArrayLiteral("abc")) << target.toStdString();
    f.clock->advance(4.0);
    // The notice has been taken down by now, which is also why the list of shown notices can be
    // empty at the end of the test.
    EXPECT_EQ(f.notifier.removals(), 1);
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("abc")); // not restored

    // The choice of action decides; the notice id passed here is arbitrary. It turns the setting
    // off, so the next copy stays silent.
    f.notifier.chooseAction(QStringLiteral("any"), QStringLiteral("DoNotShowAgain"));
    EXPECT_FALSE(f.settings->showNotificationForExpension());
    f.paste.paste(request(QStringLiteral("again")));
    f.settle();
    EXPECT_TRUE(f.notifier.shown().isEmpty());
}

TEST(PasteController, aNoticeAnsweredAfterTheControllerIsGoneTouchesNothing)
{
    ExpansionFixture f;
    f.settings->setAutoPasteIsEnabled(false);
    // A second controller on the same fakes, held by pointer so that it can be destroyed while its
    // notice is still unanswered. The fakes outlive it, so the answer does arrive.
    auto paste = std::make_unique<PasteController>(f.document, f.pasteboard, f.notifier, *f.settings,
                                                   f.interpreter, f.fillIn);
    paste->notifyAutoPasteDisabled(); // the notifier answers on a later turn
    ASSERT_EQ(f.notifier.shown().size(), 1);
    paste.reset();
    f.settle();
    EXPECT_EQ(f.notifier.removals(), 0);
}

// No key is posted while the window is open, so a cancel has nothing to undo. Both answers must
// also free the controller for the next expansion, which typing "def" checks.
TEST(PasteController, waitsForTheFillInWindow)
{
    for (const bool pasteNow : {true, false}) {
        SCOPED_TRACE(pasteNow ? "Paste Now" : "Cancel");
        ExpansionFixture f;
        const auto hi =
            f.library.add(QStringLiteral("abc"), QStringLiteral("Hi %textfield:name=Who:textfield%"));
        f.library.add(QStringLiteral("def"), QStringLiteral("Next"));
        f.document.typeText(QStringLiteral("abc "));
        f.settle();
        ASSERT_EQ(f.fillIn.shown, 1);
        EXPECT_TRUE(f.document.fake.postedKeys().isEmpty());
        if (pasteNow)
            f.paste.continueWithFilledInText(Platform::AttributedString(QStringLiteral("Hi Ann")));
        else
            f.paste.cancelFillIn();
        f.settle();
        f.document.typeText(QStringLiteral("def ")); // the next expansion is not stuck behind it
        f.settle();
        // After a cancel the document reads as typed, with the delimiter behind "abc". After Paste
        // Now that delimiter does not appear, so "Next" follows "Ann" directly.
        EXPECT_EQ(f.document.text(), pasteNow ? QStringLiteral("Hi AnnNext ") : QStringLiteral("abc Next "));
        // A use is counted when the text is pasted, not when the abbreviation is recognised.
        EXPECT_EQ(f.library.snippet(hi).useCount, pasteNow ? 1 : 0);
    }
}

// The text is looked through for macros again after the window has closed. An answer that happens
// to look like a macro must come through that unchanged, while the snippet's own tab and cursor
// macros still work.
TEST(PasteController, answersStayTextInEveryPass)
{
    ExpansionFixture f;
    const QString text =
        QStringLiteral("a%specialKey:value=tab:specialKey%%textfield:name=Who:textfield%b%cursor%c");
    f.paste.paste(request(text));
    f.settle();
    ASSERT_EQ(f.fillIn.shown, 1);
    // Takes the part of the fill-in window: it parses the same text, fills in the field and builds
    // the string that is handed back to the controller.
    SubstitutionHelper helper(Platform::AttributedString(text), false, nullptr, {&f.interpreter, {}});
    for (auto* macro : helper.allReplacementMacros())
        if (macro->type() == MacroType::textField)
            macro->setUserText(QStringLiteral("%cursor%%specialKey:value=return:specialKey%"));
    f.paste.continueWithFilledInText(helper.buildReplacementString(std::nullopt, true));
    f.settle();
    // The answer stands there literally, and the cursor is one step back, before "c", where the
    // snippet's own macro put it.
    EXPECT_EQ(f.document.textWithCursor(),
              QStringLiteral("a\t%cursor%%specialKey:value=return:specialKey%b|c"));
}

// The key that set off the expansion was held back: the "." in delimiter mode, the "c" in
// last-symbol mode. Cancelling types it again, and the monitor sees that press as well.
TEST(PasteController, aCancelledFillInTypesTheTriggerAgainWithoutBufferingItTwice)
{
    struct Case {
        const char* name;
        AbbreviationTriggerType mode;
        const char* typed;
    };
    const Case cases[] = {
        {"delimiter mode", AbbreviationTriggerType::delimiterKey, "abc."},
        {"last-symbol mode", AbbreviationTriggerType::lastSymbol, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.settings->setAbbreviationsTriggerType(c.mode);
        f.settings->setAbbreviationDelimiterKey(DelimiterKeys(65536));
        f.library.add(QStringLiteral("abc"), QStringLiteral("Hi %textfield:name=Who:textfield%"));
        // The trigger settings have changed since the fixture was built, so the monitor has to
        // take them over before the first key.
        f.monitor.updateMonitoring();
        f.document.typeText(QString::fromUtf8(c.typed));
        f.settle();
        ASSERT_EQ(f.fillIn.shown, 1);
        f.paste.cancelFillIn();
        f.settle();
        EXPECT_EQ(f.document.text(), QString::fromUtf8(c.typed));
        // The buffer must match the document. If the repeated key were added a second time, it
        // would hold "abc.." or "abcc", and later typing would be compared with the wrong text.
        EXPECT_EQ(f.monitor.potentialAbbreviation(), QString::fromUtf8(c.typed));
    }
}

// Code counts as plain text here. Whatever the type, the plain text is there too, and the write is
// marked as transient.
TEST(PasteController, writesRichTextOnlyForFormattedAndImageSnippets)
{
    for (const SnippetType type :
         {SnippetType::plainText, SnippetType::code, SnippetType::formatted, SnippetType::image}) {
        SCOPED_TRACE(int(type));
        ExpansionFixture f;
        f.settings->setAutoPasteIsEnabled(false); // the part stays on the clipboard
        PasteController::Request r = request(QStringLiteral("Alpha"));
        r.type = type;
        f.paste.paste(std::move(r));
        f.settle();
        const bool rich = type == SnippetType::formatted || type == SnippetType::image;
        EXPECT_EQ(f.pasteboard.contents().hasType(Platform::PasteboardType::Html), rich);
        EXPECT_EQ(f.pasteboard.contents().hasType(Platform::PasteboardType::Rtf), rich);
        EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
        EXPECT_EQ(f.pasteboard.lastMarker(), Platform::Pasteboard::Marker::Transient);
    }
}

// The clipboard is written before the abbreviation is deleted, so a failed write costs the user
// nothing: no key is pressed and the old contents stay. The completion does not run, since nothing
// was inserted.
TEST(PasteController, aClipboardThatCannotBeWrittenEndsTheExpansionWithoutCountingIt)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(richClipboard);
    f.pasteboard.setWriteFailure(Platform::Status::failure(QStringLiteral("no clipboard owner")));
    int completions = 0;
    QuilletTest::StderrCapture capture;
    f.paste.paste(request(QStringLiteral("Alpha"), QStringLiteral("abc"), 0, [&] { ++completions; }));
    f.settle();
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(f.document.fake.postedKeys().isEmpty()); // the abbreviation stays
    EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    EXPECT_TRUE(capture.text().contains(QStringLiteral("no clipboard owner")));

    // A default status stands for success. The second request proves that the failure did not
    // leave the controller busy.
    f.pasteboard.setWriteFailure({});
    f.paste.paste(request(QStringLiteral("Beta"), std::nullopt, 0, [&] { ++completions; }));
    f.settle();
    EXPECT_EQ(completions, 1);
}

// Desktop entries of a terminal with a clipboard key, one without (xterm), and an editor.
void writeDesktopEntries()
{
    // A failed ASSERT leaves only this function, not the test that called it; the checks there
    // would then fail for want of the entries.
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(applications));
    const std::pair<const char*, const char*> entries[] = {
        {"org.example.Term", "Exec=example-term\nCategories=System;TerminalEmulator;"},
        {"debian-xterm", "Exec=xterm -class UXTerm\nCategories=System;TerminalEmulator;"},
        {"org.example.Writer", "Exec=writer %U\nCategories=Office;"}};
    for (const auto& [id, lines] : entries) {
        // The file name is the application id plus ".desktop", which is how the ids used in the
        // tests find their entry. The file is closed, and so written out, at the end of each
        // round.
        QFile entry(applications + u'/' + QString::fromUtf8(id) + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=X\n") + lines + '\n');
    }
}

// The key depends on the application alone, so each one is tried with every snippet type, with
// auto-paste on and off: 4 × 4 × 2 = 32 runs. The notice has to name the same key that auto-paste
// would press. VK::Help is the code that the notices call Insert.
TEST(PasteController, pastesWithTheKeyOfTheApplicationInFront)
{
    writeDesktopEntries();
    using Platform::ModifierFlags::Command;
    using Platform::ModifierFlags::Shift;
    struct Case {
        const char* application;
        Platform::KeyChord chord;
        const char* notice;
    };
    const Case cases[] = {
        {"org.example.Writer", {VK::ANSI_V, Command}, "Press Ctrl+V to insert snippet."},
        {"org.example.Term", {VK::ANSI_V, Command | Shift}, "Press Ctrl+Shift+V to insert snippet."},
        {"debian-xterm", {VK::Help, Shift}, "Press Shift+Insert to insert snippet."},
        // No desktop entry matched: the window class stands in for the id.
        {"URxvt", {VK::Help, Shift}, "Press Shift+Insert to insert snippet."},
    };
    const SnippetType types[] = {SnippetType::plainText, SnippetType::code, SnippetType::formatted,
                                 SnippetType::image};
    for (const Case& c : cases) {
        for (const SnippetType type : types) {
            for (const bool autoPaste : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << c.application << ", type " << int(type) << ", auto-paste " << autoPaste);
                ExpansionFixture f;
                f.settings->setAutoPasteIsEnabled(autoPaste);
                // Set before the request, because the key is chosen for the application that is in
                // front.
                f.document.fake.setFrontmostApplicationId(QString::fromUtf8(c.application));
                PasteController::Request r = request(QStringLiteral("Alpha"));
                r.type = type;
                // With auto-paste off no key ever comes, so the loop below runs through its 50
                // steps, half a second in all.
                f.paste.paste(std::move(r));
                // Up to the paste key (the user's clipboard comes back after it), or while the
                // notice is still shown.
                for (int step = 0; step < 50 && f.document.fake.postedKeys().isEmpty(); ++step)
                    f.clock->advance(0.01);
                // Whatever the snippet's type, the text is there for a program that reads only text.
                EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
                if (autoPaste) {
                    // A single key, because a request without an abbreviation causes no Delete
                    // presses.
                    ASSERT_EQ(f.document.fake.postedKeys().size(), 1);
                    EXPECT_EQ(f.document.fake.postedKeys().first().chord, c.chord);
                } else {
                    ASSERT_EQ(f.notifier.shown().size(), 1);
                    EXPECT_EQ(f.notifier.shown().first().body, QString::fromUtf8(c.notice));
                }
            }
        }
    }
}

// A controller that also has the primary selection, as on X11.
struct PrimarySelectionFixture : ExpansionFixture {
    // The controller already exists when this body runs, so the application in front is set after
    // it was built. The two clipboards get different contents, so that a mix-up between them would
    // show.
    PrimarySelectionFixture()
    {
        writeDesktopEntries();
        document.fake.setFrontmostApplicationId(QStringLiteral("debian-xterm"));
        pasteboard.copyFromOtherApplication(richClipboard);
        primary.copyFromOtherApplication({{Platform::PasteboardType::Utf8String, "selected words"}});
    }
    // Declared before the controller, which keeps its address, and therefore destroyed after it.
    Platform::FakePasteboard primary;
    Quillet::PasteController controller{document,    pasteboard, notifier, *settings,
                                        interpreter, fillIn,     &primary};
};

// Shift+Insert in such a terminal inserts the primary selection, not the clipboard. The snippet
// therefore goes to both, both are given back afterwards, and only a read of the selection shows
// that the paste has happened.
TEST(PasteController, givesTerminalsWithoutAClipboardKeyThePrimarySelection)
{
    PrimarySelectionFixture f;
    // Long enough that the restore checked below, about 0.3 seconds in, can only follow from a
    // read.
    f.settings->setRestorePateboardItemsDelay(1.0);
    f.controller.paste(request(QStringLiteral("Alpha")));
    f.clock->advance(0.06);
    EXPECT_EQ(f.document.fake.postedKeys().last().chord,
              (Platform::KeyChord{VK::Help, Platform::ModifierFlags::Shift}));
    EXPECT_EQ(f.primary.contents().data(Platform::PasteboardType::Utf8String), QByteArrayLiteral("Alpha"));
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
    // A read of the clipboard is no paste in this terminal; the read of the selection is.
    f.pasteboard.readFromOtherApplication();
    f.clock->advance(0.25);
    EXPECT_EQ(f.primary.contents().plainText(), QStringLiteral("Alpha"));
    f.primary.readFromOtherApplication();
    f.clock->advance(0.01);
    EXPECT_EQ(f.primary.contents(),
              (Platform::PasteboardItem{{Platform::PasteboardType::Utf8String, "selected words"}}));
    EXPECT_EQ(f.pasteboard.contents(), richClipboard);

    // Elsewhere the primary selection is left alone.
    f.document.fake.setFrontmostApplicationId(QStringLiteral("org.example.Writer"));
    // Taken after the restore above, which was itself a write to the selection.
    const int primaryWrites = f.primary.writeCount();
    f.controller.paste(request(QStringLiteral("Beta")));
    f.settle();
    EXPECT_EQ(f.primary.writeCount(), primaryWrites);
    EXPECT_EQ(f.document.text(), QStringLiteral("Beta"));
}

// Both requests are made before the clock moves, so the second is waiting when the first one
// fails. Steps the first had already scheduled may still come due, and must not press keys or
// restore anything on behalf of the second.
TEST(PasteController, theDelayedStepsOfAFailedExpansionDoNothingInTheNext)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(richClipboard);
    // The first part is written; the clipboard step's write fails.
    f.pasteboard.failWrite(2, Platform::Status::failure(QStringLiteral("lost the clipboard")));
    int first = 0;
    int second = 0;
    QuilletTest::StderrCapture capture;
    f.paste.paste(request(QStringLiteral("one%clipboard%two"), std::nullopt, 0, [&] { ++first; }));
    f.paste.paste(request(QStringLiteral("Beta"), std::nullopt, 0, [&] { ++second; }));
    f.settle();
    // "one" was pasted before the failure and stays; "two" never comes, because the failed step
    // ends its expansion.
    EXPECT_EQ(f.document.text(), QStringLiteral("oneBeta"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The first expansion's failure must not lose the user's contents: they are back after the
    // second, not "one" or "Beta".
    EXPECT_EQ(f.pasteboard.contents(), richClipboard);
    EXPECT_FALSE(f.paste.isBusy());
}
