/*
 * Drives the edit model of one snippet row through its title and abbreviation fields and checks
 * what reaches the snippet. The tests build a model with field(), then imitate the user by setting
 * focus, text and submit calls in the order the widgets would. An edit lives in the model until
 * focus loss, Return or commitPendingEdits() stores it, so the checks compare the model's text
 * with the snippet's. Time comes from the fixture's clock, which moves only when a test advances
 * it, so modification dates and the red flash can be checked exactly.
 */
#include "Quillet/Editor/List/SnippetListItemEditModel.h"

#include "SnippetsListFixture.h"
#include "tests/support/StderrCapture.h"

#include <QLocale>

namespace {

using Quillet::JtSnippet;
using Quillet::SnippetListItemEditModel;

// Adds one saved snippet and a beep counter to the list fixture. The tests change `target`
// directly to play an edit from elsewhere, and through a model to play the user.
class SnippetListItemEditModelTest : public QuilletTest::SnippetsListFixture {
protected:
    // The base class has to run first, because snippet() and the save both need the context it
    // sets up.
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        target = snippet(QStringLiteral("Some text to expand"));
        ASSERT_FALSE(context->save()); // no error
    }
    // Builds a model for the given snippet, with the beep service replaced by a counter. The
    // callback captures the fixture, so the model must not outlive the test; keeping it in a local
    // variable ensures that.
    std::unique_ptr<SnippetListItemEditModel> field(JtSnippet* s)
    {
        return std::make_unique<SnippetListItemEditModel>(
            SnippetListItemEditModel::Services{*controller, *settings, *navigation, snippetList,
                                               [this] { ++beeps; }},
            s);
    }
    // Types the text into a focused abbreviation field and leaves it.
    static void typeAbbreviation(SnippetListItemEditModel& f, const QString& text)
    {
        // Focus has to come first: focusing an empty field puts a space in it, which the typed
        // text then replaces. Losing focus is what commits, so the text must be set before that.
        f.setAbbreviationIsFocused(true);
        f.setAbbreviationText(text);
        f.setAbbreviationIsFocused(false);
    }

    JtSnippet* target = nullptr;
    // Counts calls of the beep service; a test that checks several edits resets it before each
    // one.
    int beeps = 0;
};

TEST_F(SnippetListItemEditModelTest, titleCommitsOnFocusLossReturnAndBeforeClosing)
{
    enum class How { FocusLoss, Return, Pending };
    // A null QString works as a marker here, so it must not be confused with text that was typed
    // and happens to be blank.
    struct Case {
        const char* name;
        QString typed; // null: nothing typed
        How how;
        QString title; // null: the generated title
        bool custom;
        bool modified;
    };
    const Case cases[] = {
        {"unchanged", QString(), How::FocusLoss, QString(), false, false},
        {"new title", QStringLiteral("Greeting"), How::FocusLoss, QStringLiteral("Greeting"), true, true},
        {"new title on Return", QStringLiteral("Greeting"), How::Return, QStringLiteral("Greeting"), true,
         true},
        {"new title before closing", QStringLiteral("Greeting"), How::Pending, QStringLiteral("Greeting"),
         true, true},
        {"blanks are kept", QStringLiteral("   "), How::FocusLoss, QStringLiteral("   "), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh snippet for each case, so that a custom title stored by one cannot affect the
        // next.
        JtSnippet* s = snippet(QStringLiteral("Hello there"));
        const QString generated = s->title();
        const auto modified = s->modifiedDate();
        // Without this step a stored edit would get the same date as before, and the comparison
        // below could not tell it from no edit.
        clock->advance(1);
        auto f = field(s);
        f->setTitleIsFocused(true);
        // Setting a null title would count as emptying the field, so the unchanged case makes no
        // call at all and only gains and loses focus.
        if (!c.typed.isNull())
            f->setSnippetTitle(c.typed);
        // Return and Pending leave the title focused, which proves that they commit by themselves
        // and do not rely on focus loss.
        switch (c.how) {
        case How::FocusLoss:
            f->setTitleIsFocused(false);
            break;
        case How::Return:
            f->submitTitle();
            break;
        case How::Pending:
            f->commitPendingEdits();
            break;
        }
        EXPECT_EQ(s->title(), c.title.isNull() ? generated : c.title);
        EXPECT_EQ(s->titleIsCustom(), c.custom);
        EXPECT_EQ(s->modifiedDate() != modified, c.modified);
        EXPECT_EQ(f->snippetTitle(), s->title());
    }
}

// An empty title is not stored as such: it switches the snippet back from a custom title to the
// one generated from its text.
TEST_F(SnippetListItemEditModelTest, anEmptiedTitleGivesTheGeneratedTitleBack)
{
    target->setTitleIsCustom(true);
    target->setTitle(QStringLiteral("Custom"));
    auto f = field(target);
    f->setTitleIsFocused(true);
    f->setSnippetTitle(QString());
    f->setTitleIsFocused(false);
    EXPECT_FALSE(target->titleIsCustom());
    EXPECT_EQ(target->title(), target->generatedTitle());
    EXPECT_EQ(f->snippetTitle(), target->title());
}

TEST_F(SnippetListItemEditModelTest, anOutsideTitleChangeNeverOverwritesWhatIsBeingTyped)
{
    auto f = field(target);
    target->setTitle(QStringLiteral("From the detail column"));
    // Delivers the change to the model. The title is not focused yet, so the field follows the
    // snippet.
    context->processPendingChanges();
    EXPECT_EQ(f->snippetTitle(), QStringLiteral("From the detail column"));

    f->setTitleIsFocused(true);
    f->setSnippetTitle(QStringLiteral("Typed"));
    target->setTitle(QStringLiteral("From another device"));
    context->processPendingChanges();
    EXPECT_EQ(f->snippetTitle(), QStringLiteral("Typed"));
    // The typed text wins over the outside change when the field is left, although the snippet was
    // changed later than the typing.
    f->setTitleIsFocused(false);
    EXPECT_EQ(target->title(), QStringLiteral("Typed"));
}

TEST_F(SnippetListItemEditModelTest, abbreviationsAreCleanedCheckedAndStored)
{
    // The messages quote as the locale does; these are the English quotes, whatever the machine's.
    struct EnglishQuotes {
        EnglishQuotes() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        ~EnglishQuotes() { QLocale::setDefault(QLocale::c()); }
    } english;
    // Conflicts with "taken". Its title, which the error message quotes, is generated from its
    // text.
    JtSnippet* other = snippet(QStringLiteral("other"));
    other->setAbbreviation(QStringLiteral("taken"));
    JtSnippet* published = snippet(QStringLiteral("public"));
    published->setCategory(
        folder(QStringLiteral("Team"), Quillet::CategoryType::Folder, Quillet::SourceType::Public));
    published->setAbbreviation(QStringLiteral("shared"));
    // The abbreviation is set before the move, so the snippet enters the trash still holding it.
    JtSnippet* inTrash = snippet(QStringLiteral("old"));
    inTrash->setAbbreviation(QStringLiteral("recycled"));
    controller->moveSnippetsToTrash({inTrash});
    const QString thirty(30, QChar(u'x'));
    const QString illegal = QStringLiteral("The abbreviation contains one or more illegal characters.");

    struct Case {
        const char* name;
        QString typed;
        QString stored;  // what the snippet holds afterwards
        QString message; // empty: accepted
    };
    // Plain spaces are removed, so " a b c " is stored as "abc", while other white space such as a
    // tab or a no-break space is refused. The length limit is tested on both sides: 30 characters
    // pass and 31 do not.
    const Case cases[] = {
        {"spaces go", QStringLiteral(" a b c "), QStringLiteral("abc"), {}},
        {"plus sign", QStringLiteral("+"), QStringLiteral("+"), {}},
        {"macro characters", QStringLiteral("%=:"), QStringLiteral("%=:"), {}},
        {"30 characters", thirty, thirty, {}},
        {"31 characters", thirty + u'y', QStringLiteral("before"),
         QStringLiteral("The abbreviation is too long.")},
        {"no-break space", QStringLiteral("a\u00a0b"), QStringLiteral("before"), illegal},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("before"), illegal},
        {"line feed", QStringLiteral("a\nb"), QStringLiteral("before"), illegal},
        {"control character", QStringLiteral("a\u0007"), QStringLiteral("before"), illegal},
        {"ideographic space", QStringLiteral("a\u3000b"), QStringLiteral("before"), illegal},
        {"held by another snippet", QStringLiteral("taken"), QStringLiteral("before"),
         QStringLiteral("The abbreviation “taken” is already in use by “other”.")},
        {"held in a Public folder", QStringLiteral("shared"), QStringLiteral("shared"), {}},
        {"held in the trash", QStringLiteral("recycled"), QStringLiteral("recycled"), {}},
        {"cleared", QString(), QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known starting value: a rejected entry must leave "before" in place, and an accepted
        // one must replace it.
        target->setAbbreviation(QStringLiteral("before"));
        beeps = 0;
        auto f = field(target);
        typeAbbreviation(*f, c.typed);
        EXPECT_EQ(target->abbreviation(), c.stored);
        EXPECT_EQ(f->abbreviationModel().showAbbreviationAlert(), !c.message.isEmpty());
        EXPECT_EQ(f->abbreviationModel().abbreviationErrorMessage().value_or(QString()), c.message);
        EXPECT_EQ(beeps, c.message.isEmpty() ? 0 : 1);
    }
    // The trashed snippet lost its abbreviation when `target` took it, and does not get it back
    // after `target` moves on to other values. The one in the Public folder keeps its own beside
    // the duplicate.
    EXPECT_EQ(inTrash->abbreviation(), QString()); // gave it up
    EXPECT_EQ(published->abbreviation(), QStringLiteral("shared"));
}

TEST_F(SnippetListItemEditModelTest, aRejectedAbbreviationIsNotWrittenToTheLog)
{
    auto f = field(target);
    QString logged;
    {
        QuilletTest::StderrCapture capture;
        // Forty characters, so this fails on length; the second entry has only eleven and fails on
        // its no-break space. Both contain "secret", so one search of the log covers both
        // messages.
        typeAbbreviation(*f, QStringLiteral("secretword").repeated(4));
        f->dismissAbbreviationAlert();
        typeAbbreviation(*f, QStringLiteral("secret\u00a0word"));
        logged = capture.text();
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("is too long")));
    EXPECT_TRUE(logged.contains(QStringLiteral("contains illegal characters")));
    EXPECT_FALSE(logged.contains(QStringLiteral("secret"))) << logged.toStdString();
}

TEST_F(SnippetListItemEditModelTest, theAddButtonPathStartsWithASpaceAndStoresWhatIsTyped)
{
    auto f = field(target);
    const auto modified = target->modifiedDate();
    clock->advance(1);
    f->setAbbreviationIsFocused(true); // the "+" button focuses the field
    EXPECT_EQ(f->abbreviationModel().abbreviation(), QStringLiteral(" "));
    // The space is cleaned away, which leaves an empty abbreviation equal to the stored one, so
    // not even the modification date moves.
    f->setAbbreviationIsFocused(false); // left untouched: nothing changes
    EXPECT_EQ(target->abbreviation(), QString());
    EXPECT_EQ(target->modifiedDate(), modified);

    f->setAbbreviationIsFocused(true);
    f->setAbbreviationText(QStringLiteral(" ab"));
    f->submitAbbreviation(); // Return stores it as well
    EXPECT_EQ(target->abbreviation(), QStringLiteral("ab"));
    // Leaving the field after Return runs into a value that is already stored, and must not change
    // it.
    f->setAbbreviationIsFocused(false);
    EXPECT_EQ(target->abbreviation(), QStringLiteral("ab"));
}

TEST_F(SnippetListItemEditModelTest, aRejectedAbbreviationIsRolledBackRefocusedAndFlashed)
{
    target->setAbbreviation(QStringLiteral("old"));
    auto f = field(target);
    QList<bool> focusRequests;
    // Connected before the typing, so the list would also show a request made by the rejection
    // itself. The single `true` expected below comes from dismissing the alert.
    QObject::connect(f.get(), &SnippetListItemEditModel::abbreviationFocusRequested,
                     [&](bool focused) { focusRequests.append(focused); });
    typeAbbreviation(*f, QString(31, QChar(u'z')));
    EXPECT_EQ(f->abbreviationModel().abbreviation(), QString(31, QChar(u'z'))); // kept until "Ok"
    EXPECT_EQ(target->abbreviation(), QStringLiteral("old"));

    f->dismissAbbreviationAlert();
    EXPECT_FALSE(f->abbreviationModel().showAbbreviationAlert());
    EXPECT_EQ(f->abbreviationModel().abbreviation(), QStringLiteral("old"));
    EXPECT_EQ(focusRequests, QList<bool>{true});
    EXPECT_TRUE(f->abbreviationIsFocused());
    // The first value is read right after the dismissal, then one after each 0.2 step of the
    // clock: red at 0, off at 0.2, red at 0.4 and off again at 0.6.
    QList<bool> red{f->abbreviationModel().abbreviationIsRed()};
    for (int step = 0; step < 3; ++step) {
        clock->advance(0.2);
        red.append(f->abbreviationModel().abbreviationIsRed());
    }
    EXPECT_EQ(red, (QList<bool>{true, false, true, false}));
}

TEST_F(SnippetListItemEditModelTest, changeAbbreviationForcesTheFieldUntilReturn)
{
    auto f = field(target);
    f->changeAbbreviation();
    EXPECT_TRUE(f->renderAbbreviationTextFieldAnyway());
    EXPECT_TRUE(f->abbreviationIsFocused());
    f->setAbbreviationText(QStringLiteral("xy"));
    // Losing focus stores the text but does not end the forced form; only the submit below does
    // that.
    f->setAbbreviationIsFocused(false);
    EXPECT_EQ(target->abbreviation(), QStringLiteral("xy"));
    EXPECT_TRUE(f->renderAbbreviationTextFieldAnyway()); // a click elsewhere keeps the form
    f->setAbbreviationIsFocused(true);
    f->submitAbbreviation();
    EXPECT_FALSE(f->renderAbbreviationTextFieldAnyway());
}

TEST_F(SnippetListItemEditModelTest, anAbbreviationBeingTypedIsCommittedBeforeClosing)
{
    auto f = field(target);
    f->setAbbreviationIsFocused(true);
    f->setAbbreviationText(QStringLiteral("bye"));
    // An outside change arrives in the middle of typing. The focused field ignores it, and the
    // commit then overwrites "elsewhere" without the field having lost focus.
    target->setAbbreviation(QStringLiteral("elsewhere"));
    context->processPendingChanges();
    EXPECT_EQ(f->abbreviationModel().abbreviation(), QStringLiteral("bye"));
    f->commitPendingEdits();
    EXPECT_EQ(target->abbreviation(), QStringLiteral("bye"));
}

} // namespace
