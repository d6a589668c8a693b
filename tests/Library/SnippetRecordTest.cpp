/*
 * Checks how a snippet record keeps its title, abbreviation, type, dates, folder and use count in
 * step. The tests make snippets with the fixture's helper, change them through their setters and
 * read the stored values back. A title made from new content comes after a delay on the fixture's
 * clock, so edits, clock advances and checks have to stay in their order. Trashing and deleting
 * mostly go through the controller, while the sort option is a setting shared by the whole
 * process.
 */
#include "LibraryFixture.h"

#include "Quillet/Library/JtUser.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Preferences/SnippetSortOption.h"

#include "Platform/Store/PersistentContainer.h"
#include "tests/support/StderrCapture.h"

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class SnippetRecordTest : public LibraryFixture {};

TEST_F(SnippetRecordTest, generatedTitlesFollowTheContent)
{
    // A line break becomes a space and the title stops after 26 characters. 27 b's lose one, while
    // 25 c's and the emoji make exactly 26, so the emoji stays whole and xyz goes, although the
    // result is 27 UTF-16 units long.
    struct Case {
        QString text;
        QString title;
    } cases[] = {
        {QStringLiteral("first\nsecond"), QStringLiteral("first second")},
        {QString(26, QLatin1Char('a')), QString(26, QLatin1Char('a'))},
        {QString(27, QLatin1Char('b')), QString(26, QLatin1Char('b'))},
        // an emoji is one character, also when it is two UTF-16 units
        {QString(25, QLatin1Char('c')) + QStringLiteral("\U0001F600xyz"), QString(25, QLatin1Char('c')) + QStringLiteral("\U0001F600")},
    };
    for (const Case& c : cases) {
        JtSnippet* s = snippet(c.text);
        // The stored title is checked as well, so a title worked out only while reading would not
        // pass.
        EXPECT_EQ(s->title(), c.title) << qPrintable(c.text);
        EXPECT_EQ(s->storedTitle(), c.title);
    }
}

TEST_F(SnippetRecordTest, aNewSnippetGetsItsFirstContentAndThenItsTitle)
{
    auto* s = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    EXPECT_FALSE(s->uuid().isEmpty());
    EXPECT_TRUE(s->creationDate());
    // The content and the title come in two steps. After 0.2 the placeholder text is in but no
    // title is stored yet; the title follows within another 0.1.
    clock->advance(0.2);
    EXPECT_EQ(s->plainText(), QStringLiteral("Text"));
    EXPECT_FALSE(s->storedTitle());
    clock->advance(0.1);
    EXPECT_EQ(s->storedTitle(), QStringLiteral("Text"));
}

TEST_F(SnippetRecordTest, theDelayedTitleKeepsATitleTheUserGaveMeanwhileAndSkipsDeletedSnippets)
{
    JtSnippet* s = snippet(QStringLiteral("old"));
    s->setAttributedStringTextWithAttachmetns(Platform::AttributedString(QStringLiteral("new text")));
    // The user's title arrives while the title from "new text" is still pending. When the clock
    // moves on, the pending work must see the custom flag and leave the title alone.
    s->setTitleIsCustom(true);
    s->setTitle(QStringLiteral("Mine"));
    clock->advance(0.2);
    EXPECT_EQ(s->storedTitle(), QStringLiteral("Mine"));

    JtSnippet* gone = snippet(QStringLiteral("old"));
    // This edit leaves a title pending, and the snippet is deleted and saved before that work is
    // due.
    gone->setAttributedStringTextWithAttachmetns(Platform::AttributedString(QStringLiteral("changed")));
    controller->deleteSnippets({gone});
    ASSERT_TRUE(controller->save());
    clock->advance(0.2); // must not touch the deleted object
    EXPECT_FALSE(gone->isAlive());
}

TEST_F(SnippetRecordTest, aNewTitleScrollsTheListWhenItIsSortedByTitle)
{
    JtSnippet* s = snippet(QStringLiteral("x"));
    models.snippets = {s};
    // Sorted by use count, a new title does not move the row, so nothing scrolls. Sorted by title
    // it can, and the list has to follow the snippet.
    SettingsController::shared().setSnippetsSortOption(SnippetSortOption::useCount);
    s->setTitle(QStringLiteral("one"));
    EXPECT_EQ(models.scrolledTo, nullptr);
    SettingsController::shared().setSnippetsSortOption(SnippetSortOption::title);
    s->setTitle(QStringLiteral("two"));
    EXPECT_EQ(models.scrolledTo, s);
}

TEST_F(SnippetRecordTest, abbreviationWritesChangeTheModificationDateOnlyWhenTheyChangeSomething)
{
    JtSnippet* s = snippet(QStringLiteral("x"));
    const auto before = s->modifiedDate();
    clock->advance(1);
    // There was no abbreviation, so writing a null one changes nothing. The clock was moved first,
    // as otherwise a touched date would look the same as an untouched one.
    s->setAbbreviation(QString());
    EXPECT_EQ(s->modifiedDate(), before);
    s->setAbbreviation(QStringLiteral("ab"));
    EXPECT_EQ(s->modifiedDate(), now());
    s->setAbbreviation(QString());
    // A cleared abbreviation is stored as no value at all, not as an empty string.
    EXPECT_FALSE(s->primitiveValue(u"abbreviation").isValid());
}

TEST_F(SnippetRecordTest, storingAnAbbreviationTakesItFromSnippetsInTheTrashOnly)
{
    JtSnippet* trashed = snippet(QStringLiteral("t"));
    trashed->setAbbreviation(QStringLiteral("sig"));
    JtSnippet* live = snippet(QStringLiteral("l"));
    live->setAbbreviation(QStringLiteral("other"));
    // After this "sig" is held by a trashed snippet and "other" by a live one, the two cases the
    // taker meets below.
    controller->moveSnippetsToTrash({trashed});
    JtSnippet* taker = snippet(QStringLiteral("n"));
    taker->setAbbreviation(QStringLiteral("sig"));
    EXPECT_TRUE(trashed->abbreviation().isEmpty());
    taker->setAbbreviation(QStringLiteral("other"));
    EXPECT_EQ(live->abbreviation(), QStringLiteral("other")); // a live holder is never changed here
}

TEST_F(SnippetRecordTest, writingTheTypeAlwaysTouchesTheDateAndToPlainTextDropsFormatting)
{
    JtSnippet* s = snippet(QStringLiteral("plain"), SnippetType::formatted);
    Platform::TextAttributes bold;
    bold.setBold(true);
    s->setTextFromAttributedString(Platform::AttributedString(QStringLiteral("bold words"), bold));
    clock->advance(1);
    // The snippet is formatted already, so this write changes no type, and still the date moves to
    // now.
    s->setFormatted(SnippetType::formatted);
    EXPECT_EQ(s->modifiedDate(), now());
    // Leaving the formatted type rebuilds the text: the words stay, the bold goes and the font
    // becomes Helvetica.
    s->setFormatted(SnippetType::plainText);
    EXPECT_EQ(s->formatted(), SnippetType::plainText);
    const Platform::AttributedString text = s->attributedStringText();
    EXPECT_EQ(text.string(), QStringLiteral("bold words"));
    EXPECT_FALSE(text.attributesAt(0).bold());
    EXPECT_EQ(text.attributesAt(0).fontFamily(), QStringLiteral("Helvetica"));
}

TEST_F(SnippetRecordTest, toPlainTextOrCodeDropsTheAttachmentsFromTheText)
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, 'p');
    for (SnippetType type : {SnippetType::plainText, SnippetType::code}) {
        JtSnippet* s = snippet(QString(), SnippetType::formatted);
        Platform::AttributedString content(QStringLiteral("see "));
        content.append(Platform::AttributedString::fromAttachment(
            Platform::TextAttachment::image(QStringLiteral("a.png"), png, QStringLiteral("public.png"))));
        content.append(QStringLiteral(" here"), {});
        s->setTextFromAttributedString(content);
        // The image takes up one U+FFFC character. Dropping it leaves the space on either side,
        // hence the two spaces in "see  here" below.
        ASSERT_EQ(s->plainText(), QStringLiteral("see \uFFFC here"));
        s->setFormatted(type);
        EXPECT_EQ(s->plainText(), QStringLiteral("see  here"));
        EXPECT_EQ(s->attributedStringText().string(), QStringLiteral("see  here"));
        EXPECT_FALSE(s->attributedStringText().hasAttachments());
    }
}

TEST_F(SnippetRecordTest, aPlainSnippetMadeFormattedKeepsItsText)
{
    for (SnippetType type : {SnippetType::formatted, SnippetType::image}) {
        JtSnippet* s = snippet(QStringLiteral("keep these words"));
        s->setFormatted(type);
        EXPECT_EQ(s->attributedStringText().string(), QStringLiteral("keep these words"));
        EXPECT_EQ(s->plainText(), QStringLiteral("keep these words"));
    }
}

TEST_F(SnippetRecordTest, theFolderDecidesTheTrashState)
{
    JtSnippet* s = snippet(QStringLiteral("x"));
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* trash = controller->fetchOrCreateCategory(CategoryType::Trash);
    // No deletion date is written by hand here. Entering the trash sets it, a normal folder clears
    // it, and having no folder at all sets it again.
    s->setCategory(trash);
    EXPECT_TRUE(s->deletionDate());
    s->setCategory(work);
    EXPECT_FALSE(s->deletionDate());
    s->setCategory(nullptr);
    EXPECT_TRUE(s->deletionDate());
}

TEST_F(SnippetRecordTest, useCountsFeedTheStatistics)
{
    JtSnippet* empty = snippet(QString());
    // Null text must count as zero characters, so all 513 saved characters come from the long
    // snippet, while both uses are counted.
    empty->setPlainText(QString());
    JtSnippet* long513 = snippet(QString(513, QLatin1Char('x')));
    empty->incrementUseCount();
    long513->incrementUseCount();
    JtUser* user = controller->sharedUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->savedChars(), 513);
    EXPECT_DOUBLE_EQ(user->savedMinutes(), 2.0);
    EXPECT_EQ(empty->useCount(), 1);
    EXPECT_EQ(long513->useCount(), 1);
    EXPECT_EQ(long513->useCountDescription(), QStringLiteral("This snippet has been used 1 times."));
}

TEST_F(SnippetRecordTest, aFetchedSnippetWithoutUuidGetsOneAndBackgroundInsertsGetNeither)
{
    JtSnippet* s = snippet(QStringLiteral("x"));
    s->setUuid(QString());
    ASSERT_TRUE(controller->save());
    const QString store = Platform::Paths::storeFile();
    // Closing the controller and opening another on the same file makes the snippet come back from
    // a fetch, not from memory. The old snippet and context must not be used after this, so
    // context is set again.
    controller.reset();
    controller = std::make_unique<PersistenceController>(
        PersistenceController::Locations{store, Platform::Paths::legacyStoreFile()}, &reporter);
    context = controller->managedObjectContext();
    const auto all = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet")));
    ASSERT_EQ(all.value().size(), 1);
    EXPECT_FALSE(qobject_cast<JtSnippet*>(all.value().first())->uuid().isEmpty());

    auto background = controller->persistentContainer()->newBackgroundContext();
    background->performAndWait([&] {
        // In a background context an insert fills in neither the uuid nor the creation date,
        // unlike the same insert in the main context.
        auto* other = background->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        EXPECT_TRUE(other->uuid().isEmpty());
        EXPECT_FALSE(other->creationDate());
    });
}

TEST_F(SnippetRecordTest, theDeletionLogNamesTheUuidNotTheTitle)
{
    JtSnippet* s = snippet(QStringLiteral("my bank PIN 1234"));
    // Read before the deletion, so the check below does not have to ask a deleted record.
    const QString uuid = s->uuid();
    QuilletTest::StderrCapture log;
    controller->deleteSnippets({s});
    EXPECT_TRUE(log.text().contains(QStringLiteral("Deleting ") + uuid));
    EXPECT_FALSE(log.text().contains(QStringLiteral("PIN")));
}

} // namespace
