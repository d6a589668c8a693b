/*
 * Checks how sidebar entries answer drags of snippets and files, and what a drop then does. The
 * delegate is asked through dragOver, dragLeft and drop with hand-made mime data, so no real drag
 * takes place. Snippet drops are accepted at once but carried out by a later step of the test
 * clock, whereas file drops call the import callback before drop returns. The callback records its
 * calls in the fixture, where the tests read them. Navigation's selected category is the entry
 * being shown, and it decides both whether a snippet move makes sense and whether imported
 * snippets become selected.
 */
#include "Quillet/Editor/Sidebar/CategoryDropDelegate.h"

#include "Quillet/Editor/Menus/SnippetDragPayload.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace Quillet;
using Action = CategoryDropDelegate::Action;

class CategoryDropDelegateTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        // The controller, navigation and clock used below belong to the base fixture, so its setup
        // has to come first.
        ShellModelsFixture::SetUp();
        all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
        trash = controller->fetchOrCreateCategory(CategoryType::Trash);
        work = folder(QStringLiteral("Work"));
        home = folder(QStringLiteral("Home"));
        // The import callback stands in for a real importer: it notes the target and path, then
        // makes one snippet in that category. The call is noted even when no snippet results, so
        // tests can tell a failed import from one that was never tried.
        delegate = std::make_unique<CategoryDropDelegate>(CategoryDropDelegate::Services{
            *controller, *navigation, snippetList, [this](JtCategory* target, const QString& path) {
                imports.append({target, path});
                if (makesNothing)
                    return QList<JtSnippet*>{};
                JtSnippet* made = snippet(QStringLiteral("imported"));
                made->setCategory(target);
                return QList<JtSnippet*>{made};
            }});
        // Moves the clock past the setup, so steps due within 0.2 of it have run before the test
        // body starts.
        clock->advance(0.2);
    }
    void TearDown() override
    {
        // The delegate works on the base fixture's objects, so it goes before they are torn down.
        // Left to the member destructor, it would outlive TearDown.
        delegate.reset();
        ShellModelsFixture::TearDown();
    }
    // Carries the snippets in the program's own format only, without file URLs. Whether the drag
    // counts as the program's own is passed separately to dragOver and drop.
    std::unique_ptr<QMimeData> snippetDrag(const QList<JtSnippet*>& snippets)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(SnippetDragPayload::mimeType, SnippetDragPayload::encode(snippets));
        return data;
    }
    std::unique_ptr<QMimeData> fileDrag(const QList<QUrl>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    // Creates or overwrites a file in the temporary folder and returns its path. The file is
    // closed when the function returns, so its bytes are on disk before the path is used.
    QString writeFile(const QString& name, const QByteArray& bytes = "data")
    {
        QFile file(QDir(files.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    JtCategory* all = nullptr;
    JtCategory* trash = nullptr;
    JtCategory* work = nullptr;
    JtCategory* home = nullptr;
    std::unique_ptr<CategoryDropDelegate> delegate;
    // Target and path of each import call, in the order they were made.
    QList<std::pair<JtCategory*, QString>> imports;
    // When set, the import callback still records the call but returns no snippets.
    bool makesNothing = false;
    // The folder and everything in it are removed together with the fixture.
    QTemporaryDir files;
};

TEST_F(CategoryDropDelegateTest, answersByTargetPayloadAndSelection)
{
    JtSnippet* dragged = snippet(QStringLiteral("dragged"));
    JtCategory* popular = controller->fetchOrCreateCategory(CategoryType::Popular);
    JtCategory* macros = controller->fetchOrCreateCategory(CategoryType::Macros);
    JtCategory* plainText = controller->fetchOrCreateCategory(CategoryType::PlainText);
    JtCategory* shared = folder(QStringLiteral("Shared"), CategoryType::SharedFolder);
    const QUrl file = QUrl::fromLocalFile(writeFile(QStringLiteral("a.quillet")));

    // SnippetsFromElsewhere holds the same bytes as Snippets and differs only in the flag that
    // says the drag began in this program.
    enum class Payload { Snippets, SnippetsFromElsewhere, SnippetsAndFile, File, Text };
    struct Case {
        const char* name;
        JtCategory* target;
        Payload payload;
        JtCategory* selected;
        bool accepted;
        Action action;
    };
    // The entry shown counts differently for the two kinds of drag. With Work shown, snippets
    // dragged onto Work are refused because they would stay where they are, yet a file dragged
    // onto Work is accepted because it brings something new. When a drag holds both snippets and a
    // file, the snippets decide: onto Work while Work is shown it is refused and does not fall
    // back to an import.
    const Case cases[] = {
        {"snippets onto another folder", work, Payload::Snippets, home, true, Action::MoveSnippets},
        {"snippets onto the folder shown", work, Payload::Snippets, work, false, Action::None},
        {"snippets onto All Snippets", all, Payload::Snippets, work, true, Action::MoveSnippets},
        {"snippets onto All Snippets shown", all, Payload::Snippets, all, false, Action::None},
        {"snippets onto the Trash", trash, Payload::Snippets, all, true, Action::MoveSnippets},
        {"snippets with nothing selected", work, Payload::Snippets, nullptr, true, Action::MoveSnippets},
        {"our type from another program", work, Payload::SnippetsFromElsewhere, home, false, Action::None},
        {"own drag with its file is a move", work, Payload::SnippetsAndFile, home, true,
         Action::MoveSnippets},
        {"own drag with its file onto its folder", work, Payload::SnippetsAndFile, work, false, Action::None},
        {"file onto a folder", work, Payload::File, home, true, Action::ImportFile},
        {"file onto the folder shown", work, Payload::File, work, true, Action::ImportFile},
        {"file onto All Snippets", all, Payload::File, work, true, Action::ImportFile},
        {"file onto the Trash", trash, Payload::File, work, false, Action::None},
        {"plain text onto a folder", work, Payload::Text, home, false, Action::None},
        {"snippets onto Labeled Macros", macros, Payload::Snippets, work, false, Action::None},
        {"snippets onto Most Popular", popular, Payload::Snippets, work, false, Action::None},
        {"snippets onto a type filter", plainText, Payload::Snippets, work, false, Action::None},
        {"file onto a shared folder", shared, Payload::File, work, false, Action::None},
        {"snippets onto no entry", nullptr, Payload::Snippets, work, false, Action::None},
    };
    for (const Case& c : cases) {
        navigation->setSelectedCategory(c.selected);
        // Made anew for each case, so formats set for one case cannot carry over into the next.
        QMimeData data;
        bool own = true;
        switch (c.payload) {
        case Payload::SnippetsFromElsewhere:
            own = false;
            // Continues into the next case to get an identical payload, which leaves the origin as
            // the sole reason for refusal.
            [[fallthrough]];
        case Payload::Snippets:
            data.setData(SnippetDragPayload::mimeType, SnippetDragPayload::encode({dragged}));
            break;
        case Payload::SnippetsAndFile:
            data.setData(SnippetDragPayload::mimeType, SnippetDragPayload::encode({dragged}));
            data.setUrls({file});
            break;
        case Payload::File:
            data.setUrls({file});
            break;
        case Payload::Text:
            data.setText(QStringLiteral("text"));
            break;
        }
        const CategoryDropDelegate::Answer answer = delegate->dragOver(&data, own, c.target);
        EXPECT_EQ(answer.accepted, c.accepted) << c.name;
        EXPECT_EQ(answer.highlighted, c.accepted) << c.name;
        EXPECT_EQ(answer.action, c.action) << c.name;
        // Accepted drags report a copy to Qt even when the delegate's own action is MoveSnippets,
        // so the two values must not be taken for one another.
        EXPECT_EQ(answer.dropAction(), c.accepted ? Qt::CopyAction : Qt::IgnoreAction) << c.name;
        EXPECT_EQ(delegate->targetedCategory(), c.accepted ? c.target : nullptr) << c.name;
        // Leaving clears the target, so each case starts with no entry highlighted.
        delegate->dragLeft();
        EXPECT_EQ(delegate->targetedCategory(), nullptr) << c.name;
        clock->advance(0.2);
    }
}

TEST_F(CategoryDropDelegateTest, movesEveryDraggedSnippetAfterTheDropAndRecountsTheEntries)
{
    JtSnippet* fromHome = snippet(QStringLiteral("one"));
    fromHome->setCategory(home);
    JtSnippet* fromTrash = snippet(QStringLiteral("two"));
    // Puts this snippet in the Trash first, so the move below also has to clear its deletion date.
    controller->moveSnippetsToTrash({fromTrash});
    JtSnippet* loose = snippet(QStringLiteral("three"));
    // Starting counts for the recount below: Home goes from 1 to 0 and Work from 0 to 3.
    ASSERT_EQ(home->numberOfSnippets(), 1);
    ASSERT_EQ(work->numberOfSnippets(), 0);
    navigation->setSelectedCategory(home);

    auto data = snippetDrag({fromHome, fromTrash, loose});
    // Expects two signals in all: one when dragOver targets Work and one when the drop clears the
    // target.
    QSignalSpy highlight(delegate.get(), &CategoryDropDelegate::targetedCategoryChanged);
    ASSERT_TRUE(delegate->dragOver(data.get(), true, work).accepted);
    clock->advance(1);
    EXPECT_TRUE(delegate->drop(data.get(), true, work));
    EXPECT_EQ(delegate->targetedCategory(), nullptr);
    EXPECT_EQ(highlight.count(), 2);
    // Nothing changes inside the drag's own event handling.
    EXPECT_EQ(fromHome->category(), home);

    // Runs the waiting move without advancing the clock, which is why the modified date can be
    // compared with now() exactly.
    clock->runDueSteps();
    for (JtSnippet* moved : {fromHome, fromTrash, loose}) {
        EXPECT_EQ(moved->category(), work);
        EXPECT_FALSE(moved->deletionDate());
        EXPECT_EQ(moved->modifiedDate(), now());
    }
    EXPECT_EQ(work->numberOfSnippets(), 3);
    EXPECT_EQ(home->numberOfSnippets(), 0);

    // The change reaches the store by the deferred save.
    clock->advance(3.6);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CategoryDropDelegateTest, snippetsDroppedOnTheTrashAreDeletedToday)
{
    JtSnippet* dragged = snippet(QStringLiteral("one"));
    dragged->setCategory(work);
    navigation->setSelectedCategory(work);
    auto data = snippetDrag({dragged});
    // No dragOver comes before this, so drop has to judge the payload and target by itself.
    EXPECT_TRUE(delegate->drop(data.get(), true, trash));
    clock->runDueSteps();
    // The clock has not moved since the drop, so the deletion date must match exactly.
    EXPECT_EQ(dragged->deletionDate(), now());
    EXPECT_EQ(trash->numberOfSnippets(), 1);
    EXPECT_EQ(work->numberOfSnippets(), 0);
}

TEST_F(CategoryDropDelegateTest, importsTheFirstFileAndSelectsItsSnippetsOnlyInTheEntryShown)
{
    const QString first = writeFile(QStringLiteral("first.quillet"));
    const QString second = writeFile(QStringLiteral("second.quillet"));
    navigation->setSelectedCategory(work);
    auto data = fileDrag({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});

    // Passes false because the files come from outside the program. The result is checked without
    // running the clock, since imports happen within the drop.
    EXPECT_TRUE(delegate->drop(data.get(), false, work));
    ASSERT_EQ(imports.size(), 1);
    // The callback receives the canonical path, so the expected value is resolved too; the two
    // would differ if the temporary folder were reached through a link.
    EXPECT_EQ(imports.first(), std::make_pair(work, QFileInfo(first).canonicalFilePath()));
    // The new snippet must be both selected and set as the one the list scrolls to next.
    JtSnippet* made = snippetList.scrollToNextSelection();
    ASSERT_TRUE(made);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{made});

    // Into another entry: the selection stays.
    EXPECT_TRUE(delegate->drop(data.get(), false, home));
    ASSERT_EQ(imports.size(), 2);
    EXPECT_EQ(imports.last().first, home);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{made});

    // A file that gives no snippet: the drop fails and the shown entry keeps its selection.
    makesNothing = true;
    // Work is the entry shown, so a successful import would have replaced the selection. The third
    // recorded call proves that the import was tried and came back empty.
    EXPECT_FALSE(delegate->drop(data.get(), false, work));
    ASSERT_EQ(imports.size(), 3);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{made});
    EXPECT_EQ(snippetList.scrollToNextSelection(), made);
}

TEST_F(CategoryDropDelegateTest, importsOnlyLocalRegularFilesWithinTheLimit)
{
    const QString real = writeFile(QStringLiteral("real.quillet"));
    const QString link = QDir(files.path()).filePath(QStringLiteral("link.quillet"));
    // A link is accepted, but the path it yields must be that of the file it points to.
    ASSERT_TRUE(QFile::link(real, link));
    const QString big = QDir(files.path()).filePath(QStringLiteral("big.quillet"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Resizing sets the
        // length without writing that much data.
        ASSERT_TRUE(file.resize(CategoryDropDelegate::maximumFileSize + 1)); // sparse
    }
    QDir(files.path()).mkdir(QStringLiteral("folder.quillet"));

    EXPECT_EQ(CategoryDropDelegate::importablePath(QUrl::fromLocalFile(link)),
              QFileInfo(real).canonicalFilePath());
    struct Case {
        const char* name;
        QUrl url;
    };
    // Each entry fails for a different reason: not a regular file (folder and device), not there,
    // too large, or not local.
    const Case refused[] = {
        {"a folder", QUrl::fromLocalFile(QDir(files.path()).filePath(QStringLiteral("folder.quillet")))},
        {"a device", QUrl::fromLocalFile(QStringLiteral("/dev/null"))},
        {"a missing file", QUrl::fromLocalFile(QDir(files.path()).filePath(QStringLiteral("gone.quillet")))},
        {"a file over the limit", QUrl::fromLocalFile(big)},
        {"a remote file", QUrl(QStringLiteral("sftp://host/real.quillet"))},
    };
    for (const Case& c : refused) {
        // Checks the path test alone first, then a whole drop with the same URL, so a refusal has
        // to hold at both levels.
        EXPECT_FALSE(CategoryDropDelegate::importablePath(c.url)) << c.name;
        auto data = fileDrag({c.url});
        EXPECT_FALSE(delegate->drop(data.get(), false, work)) << c.name;
    }
    // Lets anything the refused drops put off happen before the counts are read, so a late import
    // would be noticed.
    clock->runDueSteps();
    EXPECT_TRUE(imports.isEmpty());
    // Asks for at least one beep and not one per refused drop, so the exact number is left open.
    EXPECT_GE(models.beeps, 1);
}

TEST_F(CategoryDropDelegateTest, aUrlThatIsNoFileIsLoggedWithItsScheme)
{
    auto data = fileDrag({QUrl(QStringLiteral("https://example.org/a.quillet"))});
    // Capturing starts before the drop and lasts through the clock steps, so the message is caught
    // whether it is written at once or later.
    QuilletTest::StderrCapture log;
    EXPECT_FALSE(delegate->drop(data.get(), false, work));
    clock->runDueSteps();
    // The message must name the URL's scheme, here https, after the fixed code.
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #Pgsgo6 - https")));
    EXPECT_TRUE(imports.isEmpty());
}
