// Showing a snippet in the editor, from the snippet menu or the fill-in window's Edit.
#include "Quillet/MenuBar/SnippetEditorRoute.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "tests/App/ShellModelsFixture.h"

using Quillet::JtSnippet;
using Quillet::SnippetEditorRoute;

namespace {

using SnippetEditorRouteTest = QuilletTest::ShellModelsFixture;

// Drives the route's show with snippet IDs and reads the outcome from the shared navigation model.
// The editor window flag must be up as soon as show returns; the folder follows after 0.2 s of the
// manual clock and the snippet after another 0.2 s. Refused IDs make show answer false and leave
// the window flag down.
TEST_F(SnippetEditorRouteTest, opensTheEditorThenSelectsTheFolderThenTheSnippet)
{
    Quillet::JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* inWork = snippet(QStringLiteral("Best regards"));
    inWork->setCategory(work);
    JtSnippet* loose = snippet(QStringLiteral("Hello"));
    context->processPendingChanges();
    SnippetEditorRoute editor({context, *navigation, *controller, snippetList});
    struct Case {
        const char* name;
        JtSnippet* snippet;
        Quillet::CategoryType folderType;
    };
    for (const Case& c : {Case{"in a folder", inWork, Quillet::CategoryType::Folder},
                          Case{"in no folder", loose, Quillet::CategoryType::AllSnippets}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one navigation model. Without this reset the second case would find the
        // window flag and the snippet selection of the first.
        navigation->setOpenEditorWindow(false);
        navigation->setSelectedSnippets({});
        ASSERT_TRUE(editor.show(c.snippet->objectID()));
        EXPECT_TRUE(navigation->openEditorWindow());
        clock->advance(0.2);
        ASSERT_TRUE(navigation->selectedCategory());
        EXPECT_EQ(navigation->selectedCategory()->type(), c.folderType);
        EXPECT_TRUE(navigation->selectedSnippets().isEmpty()); // the folder first
        clock->advance(0.2);
        EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{c.snippet});
    }
}

TEST_F(SnippetEditorRouteTest, aSnippetThatIsGoneOrTrashedShowsNothing)
{
    JtSnippet* trashed = snippet(QStringLiteral("old"));
    JtSnippet* deleted = snippet(QStringLiteral("gone"));
    context->processPendingChanges();
    trashed->setDeletionDate(QDateTime::currentDateTimeUtc());
    // Taken while the snippet still exists; the pointer must not be used once the object is
    // deleted.
    const Platform::ObjectID deletedId = deleted->objectID();
    context->deleteObject(deleted);
    context->processPendingChanges();
    SnippetEditorRoute editor({context, *navigation, *controller, snippetList});
    // A trashed snippet still exists but carries a deletion date, the second ID has no object
    // left, and the last was never given one.
    for (const Platform::ObjectID& id : {trashed->objectID(), deletedId, Platform::ObjectID()})
        EXPECT_FALSE(editor.show(id));
    EXPECT_FALSE(navigation->openEditorWindow());
}

} // namespace
