// Keys and clicks that the user makes while an expansion runs wait until the snippet is in.
#include "ExpansionFixture.h"

using namespace Quillet;
using namespace QuilletTest;

namespace {

// One step of the prepare wait: the expansion has started and posted nothing yet.
void startExpansion(ExpansionFixture& f, const QString& typed)
{
    f.document.typeText(typed);
    f.clock->advance(0.01);
}

} // namespace

TEST(UserInputHold, keysTypedOnLandAfterTheSnippetInBothModes)
{
    struct Case {
        const char* name;
        AbbreviationTriggerType mode;
        const char* snippet;
        const char* trigger;
        const char* typedOn;
        const char* document;
    };
    const auto delimiter = AbbreviationTriggerType::delimiterKey;
    const auto last = AbbreviationTriggerType::lastSymbol;
    const Case cases[] = {
        {"delimiter mode", delimiter, "Best regards", "qqsig ", "and then", "Best regards and then"},
        {"last-symbol mode", last, "Best regards", "qqsig", " and then", "Best regards and then"},
        {"in parts, at the cursor", delimiter, "a%specialKey:value=tab:specialKey%b%cursor%c", "qqsig ", "X",
         "a\tbXc "},
        {"a trigger typed on expands in its turn", delimiter, "Best regards", "qqsig ", "qqsig ",
         "Best regards Best regards "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        f.settings->setAbbreviationsTriggerType(c.mode);
        f.library.add(QStringLiteral("qqsig"), QString::fromUtf8(c.snippet));
        f.monitor.updateMonitoring();
        startExpansion(f, QString::fromUtf8(c.trigger));
        ASSERT_TRUE(f.document.fake.isHoldingUserInput());
        f.document.typeText(QString::fromUtf8(c.typedOn));
        f.document.fake.clickMouse(1);
        EXPECT_GT(f.document.fake.heldPresses(), 0);
        f.settle();
        EXPECT_FALSE(f.document.fake.isHoldingUserInput());
        EXPECT_EQ(f.document.fake.heldPresses(), 0);
        EXPECT_EQ(f.document.textWithCursor().remove(u'|'), QString::fromUtf8(c.document));
        // The click came after the snippet too: it emptied the buffer last.
        EXPECT_TRUE(f.monitor.potentialAbbreviation().isEmpty());
    }
}

TEST(UserInputHold, endsForTheFillInWindowAndHoldsAgainForItsText)
{
    ExpansionFixture f;
    f.library.add(QStringLiteral("abc"), QStringLiteral("Hi %textfield:name=Who:textfield%"));
    startExpansion(f, QStringLiteral("abc "));
    EXPECT_TRUE(f.document.fake.isHoldingUserInput());
    f.settle();
    ASSERT_EQ(f.fillIn.shown, 1);
    EXPECT_FALSE(f.document.fake.isHoldingUserInput()); // the user types into the window now
    f.paste.continueWithFilledInText(Platform::AttributedString(QStringLiteral("Hi Ann")));
    EXPECT_TRUE(f.document.fake.isHoldingUserInput());
    f.document.typeText(QStringLiteral("!"));
    f.settle();
    EXPECT_EQ(f.document.text(), QStringLiteral("Hi Ann!"));
}

TEST(UserInputHold, isBoundedAndFallsBackWhenRefused)
{
    {
        ExpansionFixture f;
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        startExpansion(f, QStringLiteral("abc "));
        // Long enough for the prepare wait and a part's two waits, and never for ever.
        const auto bound = f.document.fake.holdBound();
        EXPECT_GE(bound.count(), 50 + 2 * 200);
        EXPECT_LE(bound.count(), 5000);
        f.document.typeText(QStringLiteral("x"));
        f.document.fake.expireHold();                         // the bound passed: the key goes on at once
        EXPECT_EQ(f.document.text(), QStringLiteral("abcx")); // the space was consumed
    }
    {
        ExpansionFixture f;
        f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
        f.document.fake.setHoldRefused(true);
        startExpansion(f, QStringLiteral("abc "));
        EXPECT_FALSE(f.document.fake.isHoldingUserInput());
        f.document.typeText(QStringLiteral("x"));             // reaches the document as before
        EXPECT_EQ(f.document.text(), QStringLiteral("abcx")); // the space was consumed
        f.settle();
        EXPECT_EQ(f.document.pastes(), 1);
    }
}

TEST(UserInputHold, keysAfterATriggerThatWaitsItsTurnWaitForItsExpansion)
{
    ExpansionFixture f;
    f.document.setReadsClipboard(false); // the first expansion then waits the whole restore delay
    f.library.add(QStringLiteral("abc"), QStringLiteral("Alpha"));
    f.library.add(QStringLiteral("def"), QStringLiteral("Next"));
    f.document.typeText(QStringLiteral("abc "));
    f.clock->advance(0.3); // the first is in; its clipboard is not put back yet
    ASSERT_TRUE(f.paste.isBusy());
    ASSERT_FALSE(f.document.fake.isHoldingUserInput());
    f.document.typeText(QStringLiteral("def x"));
    EXPECT_TRUE(f.document.fake.isHoldingUserInput());
    f.settle();
    // The three Delete presses of the second removed "def", not the "x" typed after it.
    EXPECT_EQ(f.document.text(), QStringLiteral("x"));
}
