/*
 * Drives the abbreviation monitor with simulated keys, clicks and application switches, then
 * checks the buffer it keeps, the text left in the target document, its library look-ups and its
 * log output. Each test or case builds its own ExpansionFixture, sets up settings and library, and
 * then types through the document, which shows each key to the monitor before applying it.
 * Expansion finishes in delayed steps on a manual clock, so tests that compare the document text
 * call settle() first. Tests that read only the buffer or a counter look straight after the last
 * key.
 */
#include "ExpansionFixture.h"
#include "tests/support/StderrCapture.h"

using namespace Quillet;
using namespace QuilletTest;
namespace VK = Platform::VirtualKey;
using Platform::ModifierFlags::Command;

namespace {

// One thing the user does: type text, press a key, click, or switch to an application.
struct Step {
    // The kind decides which fields run() reads: Text and App use text alone, Key uses text, code
    // and flags, and Click uses none of them.
    enum Kind { Text, Key, Click, App } kind;
    QString text;
    quint16 code = 0;
    quint64 flags = 0;
};
Step text(const char* t)
{
    return {Step::Text, QString::fromUtf8(t)};
}
// Delete and the arrows are told apart by code alone, so their characters stay empty. Space,
// Return and Tab also pass the character that the key produces.
Step key(quint16 code, const char* characters = "", quint64 flags = 0)
{
    return {Step::Key, QString::fromUtf8(characters), code, flags};
}
Step click()
{
    return {Step::Click, {}};
}
// A switch of application is no event of its own here: only the id that the fake reports as
// frontmost changes.
Step app(const char* id)
{
    return {Step::App, QString::fromUtf8(id)};
}

// Text and keys go through the TargetDocument so that its text follows them. Clicks and
// application switches leave that text unchanged and go straight to the fake.
void run(ExpansionFixture& f, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Text:
            f.document.typeText(step.text);
            break;
        case Step::Key:
            f.document.type(step.code, step.text, step.flags);
            break;
        case Step::Click:
            f.document.fake.clickMouse(1);
            break;
        case Step::App:
            f.document.fake.setFrontmostApplicationId(step.text);
            break;
        }
    }
}

} // namespace

// The library holds no abbreviation here, so nothing expands and the buffer depends on the typed
// steps alone.
TEST(AbbreviationsMonitor, keepsTheBufferByItsRules)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* buffer;
    };
    // One Delete must take back what the user sees as one character: the emoji with a skin tone is
    // two code points, yet "a" is what remains. The no-break space comes with key code 0, so it
    // has to be recognised by its character. Moving to another application empties the buffer, but
    // a visit to the excluded one or to the program's own windows does not: "ab", then an ignored
    // "xy", then "c" gives "abc".
    const Case cases[] = {
        {"letters append", {text("abc")}, "abc"},
        {"shifted and accented characters append", {text("aB!é")}, "aB!é"},
        {"delete removes the last character", {text("abc"), key(VK::Delete), text("d")}, "abd"},
        {"delete removes a whole emoji", {text("a👍🏽"), key(VK::Delete)}, "a"},
        {"delete on an empty buffer", {key(VK::Delete), text("x")}, "x"},
        {"space", {text("ab"), key(VK::Space, " ")}, ""},
        {"a no-break space among the characters", {text("ab"), key(0, "\u00a0")}, ""},
        {"return", {text("ab"), key(VK::Return, "\r")}, ""},
        {"tab", {text("ab"), key(VK::Tab, "\t")}, ""},
        {"forward delete", {text("ab"), key(VK::ForwardDelete)}, ""},
        {"left arrow", {text("ab"), key(VK::LeftArrow)}, ""},
        {"up arrow", {text("ab"), key(VK::UpArrow)}, ""},
        {"a Ctrl chord", {text("ab"), key(8, "c", Command)}, ""},
        {"a click", {text("ab"), click(), text("c")}, "c"},
        {"another application", {text("ab"), app("org.example.Other"), text("c")}, "c"},
        {"the excluded application leaves it alone",
         {text("ab"), app("org.example.Excluded"), text("xy"), app("org.example.Editor"), text("c")},
         "abc"},
        {"the program's own windows leave it alone",
         {text("ab"), app("org.quillet.Quillet"), text("xy"), app("org.example.Editor"), text("c")},
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        // Blocked in every case, which matters only to the one case that switches to this id.
        f.library.block(QStringLiteral("org.example.Excluded"));
        run(f, c.steps);
        // Read without advancing the clock, so this is the buffer as the last key left it.
        EXPECT_EQ(f.monitor.potentialAbbreviation(), QString::fromUtf8(c.buffer));
    }
}

// Each case types one string and compares the whole document, so wrongly deleted, doubled or
// missing characters all show up.
TEST(AbbreviationsMonitor, expandsInBothTriggerModes)
{
    struct Case {
        const char* name;
        AbbreviationTriggerType mode;
        DelimiterKeys delimiters;
        bool removeTriggerKey;
        bool withinWord;
        const char* typed;
        const char* document;
    };
    const auto delimiter = AbbreviationTriggerType::delimiterKey;
    const auto last = AbbreviationTriggerType::lastSymbol;
    // Each value is a single bit, and the cases below pair 1 with space, 2 with tab, 4 with return
    // and 65536 with the full stop.
    const DelimiterKeys space(1), tab(2), ret(4), stop(65536);
    // In "within a word" only the ending "abc" of "xyabc" is replaced, which gives "xyAlpha ";
    // with withinWord off the same keys stay as typed. The last-symbol cases expand on the final
    // character of the abbreviation and need no delimiter, although one is set. Matching respects
    // case, so "aBc " stays. The emoji case shows that a trigger can be a character of several
    // code units.
    const Case cases[] = {
        {"space kept", delimiter, space, false, true, "abc ", "Alpha "},
        {"space removed", delimiter, space, true, true, "abc ", "Alpha"},
        {"tab is consumed, not typed", delimiter, tab, true, true, "abc\t", "Alpha"},
        {"return is consumed and pasted after", delimiter, ret, false, true, "abc\r", "Alpha\n"},
        {"full stop", delimiter, stop, false, true, "abc.", "Alpha."},
        {"no delimiter typed", delimiter, space, false, true, "abc", "abc"},
        {"a delimiter that is not chosen", delimiter, stop, false, true, "abc ", "abc "},
        {"other case", delimiter, space, false, true, "aBc ", "aBc "},
        {"within a word", delimiter, space, false, true, "xyabc ", "xyAlpha "},
        {"not within a word", delimiter, space, false, false, "xyabc ", "xyabc "},
        {"last symbol", last, space, false, true, "abc", "Alpha"},
        {"last symbol within a word", last, space, false, true, "xyabc", "xyAlpha"},
        {"last symbol not within a word", last, space, false, false, "xyabc", "xyabc"},
        {"an emoji abbreviation", last, space, false, true, "x👍🏽", "xThumb"},
        {"a snippet in the trash", delimiter, space, false, true, "old ", "old "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.settings->setAbbreviationsTriggerType(c.mode);
        f.settings->setAbbreviationDelimiterKey(c.delimiters);
        f.settings->setRemoveTriggerKey(c.removeTriggerKey);
        f.settings->setExpandAbbreviationWithinWord(c.withinWord);
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        f.library.add(QStringLiteral("👍🏽"), QStringLiteral("Thumb"));
        const auto old = f.library.add(QStringLiteral("old"), QStringLiteral("Trash"));
        // Switched off after it was added, so the library still holds the snippet while its
        // abbreviation must not expand.
        f.library.snippet(old).active = false;
        f.monitor.updateMonitoring(); // picks up the trigger keys of the new settings
        f.document.typeText(QString::fromUtf8(c.typed));
        f.settle();
        EXPECT_EQ(f.document.text(), QString::fromUtf8(c.document));
    }
}

// A space empties the buffer, but a full stop may itself be part of an abbreviation, so it is kept
// even when it has just served as the delimiter.
TEST(AbbreviationsMonitor, aPunctuationDelimiterStaysInTheBuffer)
{
    ExpansionFixture f;
    f.settings->setAbbreviationDelimiterKey(DelimiterKeys(65536));
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    f.monitor.updateMonitoring();
    f.document.typeText(QStringLiteral("abc."));
    EXPECT_EQ(f.monitor.potentialAbbreviation(), QStringLiteral("abc."));
}

// The snippet ends in an unfinished "%clipboard", and the typed "%" would complete it if the two
// were joined before macros are evaluated. The clipboard holds "copied" so that this mistake would
// be visible in the document.
TEST(AbbreviationsMonitor, theTypedDelimiterNeverCompletesAMacro)
{
    ExpansionFixture f;
    f.settings->setAbbreviationDelimiterKey(DelimiterKeys(64)); // "%"
    f.library.add(QStringLiteral("clp"), QStringLiteral("x%clipboard"));
    f.pasteboard.copyFromOtherApplication(
        {{Platform::PasteboardType::PlainText, QByteArrayLiteral("copied")}});
    f.monitor.updateMonitoring();
    f.document.typeText(QStringLiteral("clp%"));
    f.settle();
    EXPECT_EQ(f.document.text(), QStringLiteral("x%clipboard%"));
}

TEST(AbbreviationsMonitor, triesTheWholeBufferThenEndingsUpTo29Characters)
{
    // 26 letters and 5 digits make 31 characters, two more than the longest ending that is tried.
    const QString long31 = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234");
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "after other characters");
        ExpansionFixture f;
        f.library.add(long31, QStringLiteral("Long"));
        // Alone, the abbreviation is the whole buffer and is found. After "x" the buffer has 32
        // characters, and no ending of up to 29 can equal the 31 that are needed, so the text
        // stays as typed.
        f.document.typeText((alone ? QString() : QStringLiteral("x")) + long31 + QStringLiteral(" "));
        f.settle();
        EXPECT_EQ(f.document.text(), alone ? QStringLiteral("Long ") : QStringLiteral("x") + long31 + u' ');
    }

    // Last-symbol mode within words: one look-up for the whole buffer and 29 for its endings.
    ExpansionFixture f;
    f.settings->setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    // 40 characters are more than the longest ending, so the next key is judged with the full
    // number of look-ups.
    f.document.typeText(QString(40, u'q'));
    // Drops the look-ups caused by the first 40 keys, leaving only those of the single key that
    // follows.
    f.library.resetLookups();
    f.document.typeText(QStringLiteral("q"));
    EXPECT_EQ(f.library.lookups(), 30);
}

TEST(AbbreviationsMonitor, followsTheExclusionListAndTheFolderRule)
{
    using B = ExpansionBehavior;
    // The application id plays two parts: it is the application in front, and it is the id put on
    // the folder's list or the exclusion list when those flags are set.
    struct Case {
        const char* name;
        B rule;
        bool appListed;
        bool appBlocked;
        bool listUnreadable;
        const char* application;
        bool expands;
    };
    // An exclusion list that cannot be read counts as an exclusion, so nothing expands. Without an
    // application id even the Disabled rule does not stop the expansion.
    const Case cases[] = {
        {"all applications", B::AllApplications, false, false, false, "org.example.Editor", true},
        {"all but these, not listed", B::AllApplicationsWithExeption, false, false, false,
         "org.example.Editor", true},
        {"all but these, listed", B::AllApplicationsWithExeption, true, false, false, "org.example.Editor",
         false},
        {"only these, listed", B::OnlyTheseApplications, true, false, false, "org.example.Editor", true},
        {"only these, not listed", B::OnlyTheseApplications, false, false, false, "org.example.Editor",
         false},
        {"disabled", B::Disabled, false, false, false, "org.example.Editor", false},
        {"disabled, but no application id", B::Disabled, false, false, false, "", true},
        {"on the exclusion list", B::AllApplications, false, true, false, "org.example.Editor", false},
        {"exclusion list unreadable", B::AllApplications, false, false, true, "org.example.Editor", false},
        {"the program itself", B::AllApplications, false, false, false, "org.quillet.Quillet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        // Replaces the application set by the fixture, and must come before typing because the
        // monitor judges keys by the application in front.
        f.document.fake.setFrontmostApplicationId(QString::fromUtf8(c.application));
        FakeExpansionLibrary::Snippet snippet;
        snippet.abbreviation = QStringLiteral("abc");
        snippet.text = Platform::AttributedString(QStringLiteral("Alpha"));
        snippet.folderRule = c.rule;
        if (c.appListed)
            snippet.folderApps.insert(QString::fromUtf8(c.application));
        f.library.add(snippet);
        if (c.appBlocked)
            f.library.block(QString::fromUtf8(c.application));
        f.library.setExclusionListUnreadable(c.listUnreadable);
        f.document.typeText(QStringLiteral("abc "));
        f.settle();
        EXPECT_EQ(f.document.text(), c.expands ? QStringLiteral("Alpha ") : QStringLiteral("abc "));
    }
}

TEST(AbbreviationsMonitor, aTriggerKeyThatWasNotHeldBackIsRemovedToo)
{
    // The key reached the application before it was judged: it is deleted with the abbreviation.
    for (const auto mode : {AbbreviationTriggerType::delimiterKey, AbbreviationTriggerType::lastSymbol}) {
        SCOPED_TRACE(int(mode));
        ExpansionFixture f;
        f.settings->setAbbreviationsTriggerType(mode);
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        f.monitor.updateMonitoring();
        // With no trigger characters the fake consumes nothing, so the last key lands in the
        // document as well. It must come after updateMonitoring(), which sets the trigger
        // characters. In last-symbol mode "abc" then stands there in full, and three characters
        // have to be deleted instead of two.
        f.document.fake.setTriggerCharacters({});
        f.document.typeText(mode == AbbreviationTriggerType::lastSymbol ? QStringLiteral("abc")
                                                                        : QStringLiteral("abc "));
        f.settle();
        EXPECT_EQ(f.document.text(), mode == AbbreviationTriggerType::lastSymbol ? QStringLiteral("Alpha")
                                                                                 : QStringLiteral("Alpha "));
    }
}

// Here the monitor does ask for the key to be consumed, but it reaches the document all the same.
// The "x" in front guards the count: one deletion too many would remove it, one too few would
// leave a typed character behind.
TEST(AbbreviationsMonitor, aConsumedTriggerKeyThatWentThroughLateIsRemovedToo)
{
    struct Case {
        const char* name;
        AbbreviationTriggerType mode;
        const char* typed;
        const char* document;
    };
    const Case cases[] = {
        {"delimiter mode", AbbreviationTriggerType::delimiterKey, "xabc.", "xAlpha."},
        {"last-symbol mode", AbbreviationTriggerType::lastSymbol, "xabc", "xAlpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.settings->setAbbreviationsTriggerType(c.mode);
        f.settings->setAbbreviationDelimiterKey(DelimiterKeys(65536));
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        f.monitor.updateMonitoring();
        // Everything except the trigger key is typed first, so that the let-through armed next
        // applies to the trigger key alone.
        f.document.typeText(QString::fromUtf8(c.typed).chopped(1));
        f.document.fake.letNextConsumedKeyThrough();
        f.document.typeText(QString::fromUtf8(c.typed).right(1));
        f.settle();
        EXPECT_EQ(f.document.text(), QString::fromUtf8(c.document));
    }
}

// Both abbreviations match the end of "abc ". The whole buffer is tried before its endings, so
// "abc" wins over "bc", and the snippet that merely could have matched must not be counted.
TEST(AbbreviationsMonitor, countsOneUseForTheSnippetThatExpanded)
{
    ExpansionFixture f;
    const auto alpha = f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    const auto beta = f.library.add(QStringLiteral("bc"), QStringLiteral("Beta"));
    f.document.typeText(QStringLiteral("abc "));
    f.settle();
    EXPECT_EQ(f.library.snippet(alpha).useCount, 1);
    EXPECT_EQ(f.library.snippet(beta).useCount, 0);
}

TEST(AbbreviationsMonitor, watchesOnlyWhileAbbreviationsAreOn)
{
    ExpansionFixture f;
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    EXPECT_TRUE(f.monitor.isMonitoring());
    // Started after the fixture has begun watching, so the captured text covers only what happens
    // from here on.
    QuilletTest::StderrCapture capture;
    f.settings->setAbbreviationsEnabled(false);
    EXPECT_FALSE(f.monitor.isMonitoring());
    EXPECT_TRUE(f.document.fake.triggerCharacters().isEmpty()); // no key is held back while off
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Removing eventTap")));
    // Space is the fixture's delimiter; while abbreviations are off it must pass through to the
    // application unconsumed.
    EXPECT_FALSE(f.document.type(VK::Space, QStringLiteral(" ")));
    f.settings->setAbbreviationsEnabled(true);
    EXPECT_TRUE(f.monitor.isMonitoring());
    // The trigger keys are back as soon as the setting is on, before any key is typed.
    EXPECT_EQ(f.document.fake.triggerCharacters(), QStringList{QStringLiteral(" ")});
}

TEST(AbbreviationsMonitor, switchesAbbreviationsOffWhenTheKeyboardCannotBeWatched)
{
    ExpansionFixture f;
    // The fixture starts with abbreviations on, so they go off first; switching them on again then
    // has to start watching anew and meets the failure.
    f.settings->setAbbreviationsEnabled(false);
    f.document.fake.setAvailability({false, QStringLiteral("a Wayland session")});
    QuilletTest::StderrCapture capture;
    f.settings->setAbbreviationsEnabled(true);
    // The setter was called with true, yet the setting reads false afterwards: the failed start
    // writes it back, and auto-paste goes off with it.
    EXPECT_FALSE(f.settings->abbreviationsEnabled());
    EXPECT_FALSE(f.settings->autoPasteIsEnabled());
    EXPECT_FALSE(f.monitor.isMonitoring());
    EXPECT_TRUE(capture.text().contains(
        QStringLiteral("ERROR #sgikiuu - Unable to invoke CGEvent.tapCreate. Please enable Accessibility.")));
    // The line tells that keys are watched: a key typed after it is seen.
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Adding eventTap")));
}

TEST(AbbreviationsMonitor, writesNoTypedOrSnippetTextToTheLog)
{
    ExpansionFixture f;
    // Debug mode logs more, which makes it the stricter condition for a test about what must stay
    // out of the log.
    f.settings->setDebugModeEnabled(true);
    f.settings->setDebugEnabledDate(Platform::Dispatch::now());
    f.library.add(QStringLiteral("sekrit"), QStringLiteral("Passphrase%cursor%"));
    QuilletTest::StderrCapture capture;
    f.document.typeText(QStringLiteral("sekrit "));
    f.document.fake.clickMouse(1);
    f.settle();
    EXPECT_EQ(f.document.text(), QStringLiteral("Passphrase "));
    // Shows that events were logged and captured; without it the two checks below would also pass
    // on an empty log.
    EXPECT_TRUE(capture.text().contains(QStringLiteral("leftMouseDown")));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("sekrit")));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Passphrase")));
}

TEST(AbbreviationsMonitor, aLongRunOfTypingKeepsOnlyWhatCanMatter)
{
    // Inside words the abbreviation at the end of a long run still expands.
    {
        ExpansionFixture f;
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        f.document.typeText(QString(500, u'q') + QStringLiteral("abc "));
        f.settle();
        EXPECT_EQ(f.document.text(), QString(500, u'q') + QStringLiteral("Alpha "));
        // The 3 is the length of "abc". With endings of 29 characters the bound is 2 * (3 + 29 +
        // 1) = 66, far below the 504 characters typed.
        EXPECT_LE(f.monitor.potentialAbbreviation().size(),
                  2 * (3 + AbbreviationsMonitor::maximumEndingLength + 1));
    }
    // As a whole word it does not, even when Delete took the kept characters back to it.
    ExpansionFixture f;
    f.settings->setExpandAbbreviationWithinWord(false);
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    f.document.typeText(QString(500, u'q'));
    // Delete is pressed until the buffer is empty, while the document still holds the letters that
    // the buffer had dropped. The "abc" typed next fills the buffer alone but stands inside a word
    // in the document, so the monitor must remember that characters were dropped.
    while (!f.monitor.potentialAbbreviation().isEmpty())
        f.document.type(VK::Delete, QString());
    f.document.typeText(QStringLiteral("abc "));
    f.settle();
    EXPECT_FALSE(f.document.text().contains(QStringLiteral("Alpha")));
}

TEST(AbbreviationsMonitor, asksForTheTriggerKeysOnlyWhenTheAbbreviationsChange)
{
    ExpansionFixture f;
    f.settings->setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    // The first key after the add makes the monitor read the new trigger keys, so the baseline is
    // taken after it.
    f.document.typeText(QStringLiteral("x"));
    const int reads = f.library.lastCharacterReads();
    // Six more keys with an unchanged library must cause no further read.
    f.document.typeText(QStringLiteral("qwerty"));
    EXPECT_EQ(f.library.lastCharacterReads(), reads);
    f.library.add(QStringLiteral("xyz"), QStringLiteral("Ex"));
    f.document.typeText(QStringLiteral("q"));
    // One key after the add is enough for a single new read, without a call to updateMonitoring().
    // "z", the last character of "xyz", is a trigger from then on.
    EXPECT_EQ(f.library.lastCharacterReads(), reads + 1);
    EXPECT_TRUE(f.document.fake.triggerCharacters().contains(QStringLiteral("z")));
}
