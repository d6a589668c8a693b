// What the snippet menu lists for a search: titles cut for the menu, groups by folder title,
// snippets in title order, at most 40 in folder-title order.
#include "Quillet/Library/SnippetMenuGroup.h"

#include "LibraryFixture.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSearchIndex.h"

using Quillet::JtCategory;
using Quillet::JtSnippet;
using Quillet::SnippetMenuGroup;

namespace {

// Passed to group() as the heading for snippets that have no folder, such as "loose" below.
const QString allSnippets = QStringLiteral("All Snippets");

TEST(SnippetMenuTitles, titlesOf26OrMoreCharactersAreCutTo26AndAnEllipsis)
{
    // Length is counted in visible characters, not in code units: 25 of these take 50 code units
    // and must still be shown whole.
    const QString e = QStringLiteral("e\u0301"); // one character, two code units
    struct Case {
        const char* name;
        QString title;
        QString shown;
    };
    const QString ellipsis(QChar(0x2026));
    // The limit has a sharp edge: 25 characters stay as they are, while exactly 26 lose nothing
    // and still gain the ellipsis. An emoji takes two code units, so the cut after 26 of them
    // falls at unit 52 and must not split a pair.
    for (const Case& c : {
             Case{"25", QString(25, u'a'), QString(25, u'a')},
             Case{"26", QString(26, u'a'), QString(26, u'a') + ellipsis},
             Case{"30", QString(30, u'a'), QString(26, u'a') + ellipsis},
             Case{"25 with combining marks", e.repeated(25), e.repeated(25)},
             Case{"26 with combining marks", e.repeated(26), e.repeated(26) + ellipsis},
             Case{"30 emoji", QStringLiteral("😀").repeated(30), QStringLiteral("😀").repeated(26) + ellipsis},
             Case{"empty", QString(), QString()},
         })
        EXPECT_EQ(SnippetMenuGroup::shortenedTitle(c.title), c.shown) << c.name;
}

class SnippetMenuGroupTest : public QuilletTest::LibraryFixture {
protected:
    // The title is set after the text and differs from it, so the tests control the sort key
    // themselves. With a null folder the category is left as the fixture made it.
    JtSnippet* titled(const QString& title, JtCategory* in)
    {
        JtSnippet* s = snippet(QStringLiteral("text of ") + title);
        s->setTitle(title);
        if (in)
            s->setCategory(in);
        return s;
    }
    static QStringList titles(const SnippetMenuGroup& group)
    {
        QStringList result;
        for (const auto& entry : group.snippets)
            result.append(entry.title);
        return result;
    }
};

TEST_F(SnippetMenuGroupTest, groupsByFolderTitleAndSortsStablyByLowercasedTitle)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    // A second folder with the same title: grouping goes by title, not by folder object.
    JtCategory* otherWork = folder(QStringLiteral("Work"));
    JtCategory* home = folder(QStringLiteral("Home"));
    JtSnippet* upper = titled(QStringLiteral("Alpha"), work);
    JtSnippet* lower = titled(QStringLiteral("alpha"), otherWork);
    const QList<JtSnippet*> fetched{titled(QStringLiteral("loose"), nullptr),
                                    titled(QStringLiteral("Kitchen"), home),
                                    titled(QStringLiteral("beta"), work), upper, lower};
    const QList<SnippetMenuGroup> groups = SnippetMenuGroup::group(fetched, allSnippets);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, allSnippets);
    EXPECT_EQ(groups[1].title, QStringLiteral("Home"));
    EXPECT_EQ(groups[2].title, QStringLiteral("Work")); // one group, one header for both folders
    // "Alpha" and "alpha" are equal once lowercased, so their fetched order decides between them.
    // Both come before "beta", which was fetched earlier.
    EXPECT_EQ(titles(groups[2]), (QStringList{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(groups[2].snippets[0].objectID, upper->objectID());

    // Fetched the other way round, the equal titles keep that order.
    const QList<SnippetMenuGroup> swapped = SnippetMenuGroup::group({lower, upper}, allSnippets);
    // Both folders are titled Work, so there is a single group at index 0.
    EXPECT_EQ(swapped[0].snippets[0].objectID, lower->objectID());
}

TEST_F(SnippetMenuGroupTest, ofFortyOneMatchesTheFirstFortyInFolderTitleOrderAreListed)
{
    // Zoo and its snippets are also made first, so neither creation order nor snippet titles would
    // give the expected result by chance.
    JtCategory* zoo = folder(QStringLiteral("Zoo"));
    JtCategory* attic = folder(QStringLiteral("Attic"));
    // The snippets' own titles run against the folder order: they must not decide.
    for (int i = 0; i < 21; ++i)
        titled(QStringLiteral("a match %1").arg(i, 2, 10, QLatin1Char('0')), zoo);
    // The zero padding keeps text order equal to number order; without it "z match 10" would sort
    // before "z match 2".
    for (int i = 0; i < 20; ++i)
        titled(QStringLiteral("z match %1").arg(i, 2, 10, QLatin1Char('0')), attic);
    Quillet::SnippetSearchIndex index(context);
    // The upper-case term must match lower-case titles. The cut to 40 happens in this search, so
    // group() receives a list that is already limited.
    const QList<JtSnippet*> found =
        index.search(QStringLiteral("MATCH"), Quillet::SearchScopes::title, nullptr);
    // 21 in Zoo and 20 in Attic make 41 matches, one over the limit. Attic's 20 come first and
    // leave 20 places for Zoo.
    ASSERT_EQ(found.size(), 40);
    const QList<SnippetMenuGroup> groups = SnippetMenuGroup::group(found, allSnippets);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, QStringLiteral("Attic"));
    EXPECT_EQ(groups[0].snippets.size(), 20);
    EXPECT_EQ(groups[1].title, QStringLiteral("Zoo"));
    EXPECT_EQ(groups[1].snippets.size(), 20);
    // The snippet left out is therefore "a match 20", the last of Zoo in title order.
    EXPECT_EQ(groups[1].snippets.last().title, QStringLiteral("a match 19")); // the library's first 20 of Zoo
}

} // namespace
