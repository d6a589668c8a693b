/*
 * Exercises the controller's operations on snippets, from creating, copying, moving and trashing
 * to importing files and validating abbreviations. The tests set up folders and snippets through
 * the fixture, call the controller, and read the outcome from the snippets or from models, which
 * holds the selection, the sheet paths and the beeps. Trashing sets a deletion date and clears the
 * folder, and several tests build on that state. Some tests also change state shared by the whole
 * process, namely the settings controller and the default locale.
 */
#include "LibraryFixture.h"

#include "Quillet/Preferences/AbbreviationTriggerType.h"
#include "Quillet/Preferences/SettingsController.h"

#include "tests/support/StderrCapture.h"

#include <QLocale>

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class SnippetOperationsTest : public LibraryFixture {};

TEST_F(SnippetOperationsTest, createSnippetFollowsTheTargetEntry)
{
    // With a default other than plain text, the cases that fall back to the default can be told
    // apart from the PlainText entry, which forces its own type.
    SettingsController::shared().setDefaultSnippetFormat(SnippetType::formatted);
    JtCategory* all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
    JtCategory* work = folder(QStringLiteral("Work"));
    // target is the entry the snippet is created on; the other fields are the expected type,
    // folder and selected entry. Code, for example, sets the type and stays selected while the
    // snippet is stored in AllSnippets. Trash falls back to AllSnippets for both, and the new
    // snippet is not trashed.
    const struct {
        JtCategory* target;
        SnippetType type;
        JtCategory* folder;
        JtCategory* selected;
    } cases[] = {
        {nullptr, SnippetType::formatted, all, all},
        {controller->fetchOrCreateCategory(CategoryType::Code), SnippetType::code, all,
         controller->fetchOrCreateCategory(CategoryType::Code)},
        {controller->fetchOrCreateCategory(CategoryType::PlainText), SnippetType::plainText, all,
         controller->fetchOrCreateCategory(CategoryType::PlainText)},
        {controller->fetchOrCreateCategory(CategoryType::Trash), SnippetType::formatted, all, all},
        {work, SnippetType::formatted, work, work},
    };
    for (const auto& c : cases) {
        // Cleared in each round so that a selection left by the previous case cannot satisfy the
        // check.
        models.category = nullptr;
        JtSnippet* made = controller->createSnippet(c.target);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->formatted(), c.type);
        EXPECT_EQ(made->category(), c.folder);
        EXPECT_FALSE(made->deletionDate());
        EXPECT_EQ(models.category, c.selected);
        EXPECT_EQ(models.snippets, QSet<JtSnippet*>{made});
        EXPECT_EQ(models.scrolledTo, made);
        // createSnippet has to save by itself; nothing may be left pending in the context.
        EXPECT_FALSE(context->hasChanges());
    }
}

TEST_F(SnippetOperationsTest, duplicatesCopyTheContentButNotTheIdentity)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* original = snippet(QStringLiteral("body"));
    original->setCategory(work);
    original->setAbbreviation(QStringLiteral("bd"));
    original->setUseCount(7);
    JtSnippet* trashed = snippet(QStringLiteral("gone"));
    controller->moveSnippetsToTrash({trashed});
    // Gives the copies a later creation date than their sources, which the strict comparison below
    // needs.
    clock->advance(1);
    controller->duplicateSnippets({original, trashed});
    ASSERT_EQ(models.snippets.size(), 2);
    for (JtSnippet* copy : models.snippets) {
        // The selection is a set without a fixed order, so each copy is matched to its source by
        // its text.
        JtSnippet* source = copy->plainText() == QStringLiteral("body") ? original : trashed;
        EXPECT_NE(copy->uuid(), source->uuid());
        EXPECT_GT(*copy->creationDate(), *source->creationDate());
        EXPECT_TRUE(copy->abbreviation().isEmpty());
        EXPECT_EQ(copy->useCount(), 0);
        EXPECT_EQ(copy->title(), source->title());
        EXPECT_EQ(copy->category(), source->category());
        // Only the presence of the date is compared: the copy of a trashed snippet is in the trash
        // too, and the copy of a live one is not.
        EXPECT_EQ(bool(copy->deletionDate()), bool(source->deletionDate()));
    }
}

TEST_F(SnippetOperationsTest, theExampleSnippet)
{
    JtSnippet* example = controller->createExampleSnippet();
    // Leaves time for put-off work. The title is shorter than the text, so a title made anew from
    // "Example Snippet" would be noticed.
    clock->advance(1);
    EXPECT_EQ(example->title(), QStringLiteral("Example"));
    EXPECT_EQ(example->abbreviation(), QStringLiteral("exa"));
    EXPECT_EQ(example->plainText(), QStringLiteral("Example Snippet"));
    EXPECT_EQ(example->formatted(), SnippetType::plainText);
    EXPECT_EQ(example->category(), controller->fetchOrCreateCategory(CategoryType::AllSnippets));
}

TEST_F(SnippetOperationsTest, findingByAbbreviationIsExactAndSeesTheTrash)
{
    JtSnippet* s = snippet(QStringLiteral("x"));
    s->setAbbreviation(QStringLiteral("Sig"));
    // Letter case counts: "sig" does not find "Sig".
    EXPECT_FALSE(controller->fetchSnippetWithAbbreviation(QStringLiteral("sig")));
    controller->moveSnippetsToTrash({s});
    // Trashing keeps the abbreviation, and neither lookup leaves out snippets with a deletion
    // date.
    EXPECT_EQ(controller->fetchSnippetWithAbbreviation(QStringLiteral("Sig")), s);
    EXPECT_EQ(controller->fetchSnippetWithUUID(s->uuid()), s);
}

TEST_F(SnippetOperationsTest, movingAndDroppingFollowTheEntry)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* rich = snippet(QStringLiteral("rich"), SnippetType::formatted);
    rich->setCategory(work);
    // PlainText stands for a type, not a folder, so moving there converts the snippet and leaves
    // it in Work.
    controller->moveSnippetsToCategory({rich}, controller->fetchOrCreateCategory(CategoryType::PlainText));
    EXPECT_EQ(rich->formatted(), SnippetType::plainText);
    EXPECT_EQ(rich->category(), work);

    JtSnippet* trashed = snippet(QStringLiteral("t"));
    controller->moveSnippetsToTrash({trashed});
    // A drop on a type entry does two things to a trashed snippet: it takes it out of the trash
    // and sets the type. The folder stays empty because trashing cleared it.
    controller->dropSnippetOnCategory(trashed, controller->fetchOrCreateCategory(CategoryType::Code));
    EXPECT_EQ(trashed->formatted(), SnippetType::code);
    EXPECT_FALSE(trashed->category());
    EXPECT_FALSE(trashed->deletionDate());

    // These entries stand for neither a folder nor a type, so a drop only restores the snippet;
    // the code type from the drop above must survive.
    for (CategoryType type : {CategoryType::Macros, CategoryType::Popular}) {
        // Trashed again in each round, since the drop in the round before restored it.
        controller->moveSnippetsToTrash({trashed});
        controller->dropSnippetOnCategory(trashed, controller->fetchOrCreateCategory(type));
        EXPECT_FALSE(trashed->deletionDate());
        EXPECT_EQ(trashed->formatted(), SnippetType::code);
    }
    // Dropping on Trash has the same effect as moving to the trash: the date is set and the folder
    // Work is cleared.
    controller->dropSnippetOnCategory(rich, controller->fetchOrCreateCategory(CategoryType::Trash));
    EXPECT_TRUE(rich->deletionDate());
    EXPECT_FALSE(rich->category());
}

TEST_F(SnippetOperationsTest, trashingUpdatesTheSelectionAndEmptyingDeletesExactlyTheTrash)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    JtSnippet* c = snippet(QStringLiteral("c"));
    c->setCategory(folder(QStringLiteral("Work")));
    models.snippets = {a, b, c};
    controller->moveSnippetsToTrash({a, b});
    // Trashed snippets leave the selection, while the untouched one stays selected.
    EXPECT_EQ(models.snippets, QSet<JtSnippet*>{c});
    EXPECT_FALSE(a->category());

    QuilletTest::StderrCapture log;
    // An empty list must not log a deletion; otherwise the count at the end would be off as well.
    controller->deleteSnippets({});
    EXPECT_FALSE(log.text().contains(QStringLiteral("Deleting ")));
    controller->emptyTrash();
    // The deletions are saved before isAlive is asked.
    ASSERT_TRUE(controller->save());
    EXPECT_FALSE(a->isAlive());
    EXPECT_FALSE(b->isAlive());
    EXPECT_TRUE(c->isAlive());
    // One entry for each of the two trashed snippets, and none for the live one.
    EXPECT_EQ(log.text().count(QStringLiteral("Deleting ")), 2);
}

TEST_F(SnippetOperationsTest, importsKeepSupportedFilesAndBackupsGoDirect)
{
    // Unsupported files are dropped from a mixed list without stopping the import of the others.
    controller->importSnippetFiles({QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.pdf")}, false);
    EXPECT_EQ(models.sheetPaths, QStringList{QStringLiteral("/tmp/a.csv")});
    models.sheetPaths.clear();
    // Extensions match in any letter case.
    controller->importSnippetFiles({QStringLiteral("/tmp/b.pdf"), QStringLiteral("/tmp/c.CSV")}, false);
    EXPECT_EQ(models.sheetPaths, QStringList{QStringLiteral("/tmp/c.CSV")});
    models.sheetPaths.clear();
    controller->importSnippetFiles({QStringLiteral("/tmp/b.pdf")}, false);
    // Beeps add up over the whole test, so a count of 1 also shows that the two mixed imports
    // before were silent. Only a list with no supported file beeps.
    EXPECT_EQ(models.beeps, 1);
    EXPECT_TRUE(models.sheetPaths.isEmpty());
    controller->importSnippetFiles({QStringLiteral("/tmp/x.textexpanderbackup")}, false);
    EXPECT_TRUE(models.sheetPaths.isEmpty());
}

class AbbreviationValidationTest : public LibraryFixture {};

TEST_F(AbbreviationValidationTest, charactersAndLength)
{
    // No message means that the abbreviation is accepted. Spaces, including the no-break space,
    // are illegal, but tab and newline pass. The 41-character case breaks both rules and shows
    // that illegal characters are reported before length. The limit is 30 characters, not code
    // units: 29 letters and an emoji take 31 units and still pass.
    const struct {
        QString abbreviation;
        std::optional<QString> message;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("The abbreviation contains one or more illegal characters.")},
        {QStringLiteral("a\u00a0b"), QStringLiteral("The abbreviation contains one or more illegal characters.")},
        {QString(40, QLatin1Char('x')) + QLatin1Char(' '), QStringLiteral("The abbreviation contains one or more illegal characters.")},
        {QStringLiteral("a\tb\n"), std::nullopt},
        {QString(30, QLatin1Char('x')), std::nullopt},
        {QString(29, QLatin1Char('x')) + QStringLiteral("\U0001F600"), std::nullopt},
        {QString(31, QLatin1Char('x')), QStringLiteral("The abbreviation is too long.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controller->validateAbbreviation(c.abbreviation, nullptr), c.message) << qPrintable(c.abbreviation);
}

TEST_F(AbbreviationValidationTest, aLiveHolderIsFoundHoweverManyTrashedHoldersThereAreAndTheCheckChangesNothing)
{
    for (int i = 0; i < 3; ++i) {
        JtSnippet* old = snippet(QStringLiteral("old %1").arg(i));
        old->setAbbreviation(QStringLiteral("sig"));
        controller->moveSnippetsToTrash({old});
    }
    // Holders in the trash do not block an abbreviation.
    EXPECT_EQ(controller->validateAbbreviation(QStringLiteral("sig"), nullptr), std::nullopt);
    JtSnippet* live = snippet(QStringLiteral("Signature"));
    live->setAbbreviation(QStringLiteral("sig")); // takes it from the trashed ones
    for (int i = 0; i < 2; ++i) {
        JtSnippet* old = snippet(QStringLiteral("older %1").arg(i));
        // Written past the normal setter so that the live snippet keeps "sig". This leaves one
        // live holder beside two trashed ones, and the check has to find the live one among them.
        old->setPrimitiveValue(u"abbreviation", QStringLiteral("sig"));
        old->setDeletionDate(now());
    }
    // A default-constructed QLocale is a copy of the current default. It is put back right after
    // the call, before any check, so later tests do not inherit the English setting that the
    // expected quotation marks rely on.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto message = controller->validateAbbreviation(QStringLiteral("sig"), nullptr);
    QLocale::setDefault(previous);
    EXPECT_EQ(message, QStringLiteral("The abbreviation \u201csig\u201d is already in use by \u201cSignature\u201d."));
    // The second argument is the snippet being edited; it does not conflict with its own
    // abbreviation.
    EXPECT_EQ(controller->validateAbbreviation(QStringLiteral("sig"), live), std::nullopt);
    // The check itself leaves the trashed holders alone; the user may still cancel.
    const auto trashed = context->count(Platform::FetchRequest(
        QStringLiteral("Snippet"), Platform::Predicate::format(u"abbreviation == 'sig' AND deletionDate != nil")));
    // Only the two "older" snippets count here. The first three lost "sig" when the live snippet
    // took it.
    EXPECT_EQ(trashed.value(), 2);
}

TEST_F(AbbreviationValidationTest, aPublicHolderDoesNotCount)
{
    JtSnippet* s = snippet(QStringLiteral("shared"));
    // The Public source of the folder is what exempts the snippet: it is live and holds the very
    // same abbreviation.
    s->setCategory(folder(QStringLiteral("Team"), CategoryType::Folder, SourceType::Public));
    s->setAbbreviation(QStringLiteral("team"));
    EXPECT_EQ(controller->validateAbbreviation(QStringLiteral("team"), nullptr), std::nullopt);
}

TEST_F(AbbreviationValidationTest, theLastSymbolTriggerReportsTheShortestPrefixHeldElsewhere)
{
    SettingsController& settings = SettingsController::shared();
    settings.setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    JtSnippet* mine = snippet(QStringLiteral("mine"));
    snippet(QStringLiteral("two"))->setAbbreviation(QStringLiteral("ab"));
    snippet(QStringLiteral("long"))->setAbbreviation(QStringLiteral("abcd"));
    // "ab" is a prefix of "abc" and is reported. "abcd" is not, because it is longer than the text
    // being tested.
    EXPECT_EQ(controller->fetchSnippetUsingAbbreviation(QStringLiteral("abc"), mine), QStringLiteral("ab"));
    // The test runs in one direction only: "ab" and "abcd" begin with "a", but neither is a prefix
    // of it.
    EXPECT_EQ(controller->fetchSnippetUsingAbbreviation(QStringLiteral("a"), mine), std::nullopt);
    snippet(QStringLiteral("one"))->setAbbreviation(QStringLiteral("a"));
    // Now both "a" and "ab" are prefixes of "abc", and the shorter one is reported.
    EXPECT_EQ(controller->fetchSnippetUsingAbbreviation(QStringLiteral("abc"), mine), QStringLiteral("a"));
    settings.setAbbreviationsTriggerType(AbbreviationTriggerType::delimiterKey);
    // With the delimiter trigger a prefix is no conflict, and no other snippet holds exactly
    // "abc".
    EXPECT_EQ(controller->fetchSnippetUsingAbbreviation(QStringLiteral("abc"), mine), std::nullopt);
}

} // namespace
