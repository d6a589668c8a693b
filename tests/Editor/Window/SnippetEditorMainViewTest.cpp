/*
 * Runs the editor's main window over fixture models and checks that it follows shared state: tests
 * set a selection, a folder to delete, an export or a sheet on the models, let the window settle,
 * and look at what it shows and what it sets back. Decisions that need no window, such as columns,
 * window sizes, alert texts and file names, are checked directly on static functions of the model.
 * Folder chooser, list, statistics content and log redirection can be replaced through setters,
 * which keeps most tests free of dialogs and of changes to standard error.
 */
#include "Quillet/Editor/Window/SnippetEditorMainView.h"

#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWindow>
#include <sys/stat.h>

using namespace Quillet;
using Model = SnippetEditorMainModel;
using ContentColumn = Model::ContentColumn;
using DetailColumn = Model::DetailColumn;

namespace {

const Model::Quotes curly{QStringLiteral("\u201C"), QStringLiteral("\u201D")};

class EditorWindow : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        panel = std::make_unique<JtSnippetEditorTextPanel>(*new JtSnippetEditorTextView);
        window = std::make_unique<SnippetEditorMainView>(SnippetEditorMainView::Services{
            *navigation, sheets, *settings, *controller, *panel, [](const Platform::AttributedString&) {}});
        // Records the path and reports success without touching standard error, so a test that
        // turns debug mode on does not send the output of the whole run to a file.
        window->model().setRedirect([this](const QString& path) {
            redirectedTo.append(path);
            return true;
        });
    }
    void TearDown() override
    {
        // The window was given the panel by reference, so it goes first.
        window.reset();
        panel.reset();
        ShellModelsFixture::TearDown();
    }
    void showWindow()
    {
        window->show();
        settle();
    }
    void settle()
    {
        // The clock moves first so that timers due within 0.05 s fire, and the events they post
        // are then handled in the same call.
        clock->advance(0.05);
        QApplication::processEvents();
    }
    JtCategory* folderWithSnippets(const QString& title, const QStringList& texts)
    {
        JtCategory* folder = this->folder(title);
        for (const QString& text : texts)
            snippet(text)->setCategory(folder);
        return folder;
    }
    QPushButton* alertButton(const QString& text) const
    {
        // Looks a button up by its exact label and gives null if there is none. The alert has to
        // be open, and callers click the result unchecked, so a changed label has to be changed in
        // the tests too.
        for (QAbstractButton* button : window->deletionAlert()->buttons())
            if (button->text() == text)
                return qobject_cast<QPushButton*>(button);
        return nullptr;
    }

    std::unique_ptr<JtSnippetEditorTextPanel> panel;
    std::unique_ptr<SnippetEditorMainView> window;
    QStringList redirectedTo;
};

} // namespace

TEST_F(EditorWindow, onlyTheSelectedEntryChoosesTheColumns)
{
    const struct {
        const char* name;
        CategoryType type; // AllSnippets with `none` set: nothing selected
        bool none;
        ContentColumn content;
        DetailColumn detail;
    } cases[] = {
        {"no entry", CategoryType::AllSnippets, true, ContentColumn::empty, DetailColumn::snippetDetail},
        {"Labeled Macros", CategoryType::Macros, false, ContentColumn::macroList, DetailColumn::macroEditor},
        {"a folder", CategoryType::Folder, false, ContentColumn::snippetList, DetailColumn::snippetDetail},
        {"Trash", CategoryType::Trash, false, ContentColumn::snippetList, DetailColumn::snippetDetail},
        {"All Snippets", CategoryType::AllSnippets, false, ContentColumn::snippetList,
         DetailColumn::snippetDetail},
    };
    showWindow();
    // Each row is checked twice: on the static functions, which see nothing but the entry, and on
    // the live window after the entry is selected. Going through the rows in one window also tests
    // the change from one kind of column to another.
    for (const auto& c : cases) {
        JtCategory* entry = c.none ? nullptr : folder(QStringLiteral("Entry"), c.type);
        EXPECT_EQ(Model::contentColumn(entry), c.content) << c.name;
        EXPECT_EQ(Model::detailColumn(entry), c.detail) << c.name;
        navigation->setSelectedCategory(entry);
        settle();
        EXPECT_EQ(window->contentColumn(), c.content) << c.name;
        // The content widget is null exactly when the column is empty.
        EXPECT_EQ(window->content() != nullptr, c.content != ContentColumn::empty) << c.name;
        EXPECT_EQ(window->detailColumn(), c.detail) << c.name;
    }
}

TEST_F(EditorWindow, theSnippetListSeamGetsTheSelectedEntryAndTheSameEntryKeepsItsList)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* chosen = snippet(QStringLiteral("text"));
    chosen->setCategory(work);
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({chosen});
    showWindow();
    QList<JtCategory*> asked;
    // The entry is already selected when the factory is set, so the factory is asked at once and
    // not only at the next change of selection.
    window->setSnippetListFactory([&asked](JtCategory* category) {
        asked.append(category);
        return new QListWidget;
    });
    // The stand-in list going away leaves the selection alone.
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{chosen});
    QWidget* list = window->content();
    // Selecting the same entry again must not build a new list. The widget pointer stays the same
    // and `asked` holds `work` once.
    navigation->setSelectedCategory(work, NavigationModel::SelectionOrigin::List); // the sidebar's echo
    EXPECT_EQ(window->content(), list);
    EXPECT_EQ(asked, QList<JtCategory*>{work});
}

TEST_F(EditorWindow, isNeverSmallerThan800By400AndItsColumnsKeepTheirMinimumWidths)
{
    showWindow();
    // Asks for less than the minimum on purpose; the checks below see how far the window refuses.
    window->resize(300, 200);
    settle();
    // Less only where the screen has less room (the offscreen screen is 800 wide with the frame).
    const QSize room = window->screen()->availableGeometry().marginsRemoved(window->windowHandle()->frameMargins()).size();
    // boundedTo takes the smaller value for width and height separately: a room of 790 × 560 gives
    // a minimum of 790 × 400.
    EXPECT_EQ(window->minimumSize(), QSize(800, 400).boundedTo(room));
    EXPECT_GE(window->width(), std::min(800, room.width()));
    EXPECT_GE(window->height(), 400);
    QSplitter* columns = window->splitter();
    EXPECT_GE(columns->widget(0)->minimumWidth(), 180);
    // The middle column is measured with a folder selected, because its widget depends on the
    // entry. The last column is measured with the macro entry for the same reason.
    navigation->setSelectedCategory(folder(QStringLiteral("Work")));
    EXPECT_GE(columns->widget(1)->minimumWidth(), 280);
    navigation->setSelectedCategory(folder(QString(), CategoryType::Macros));
    EXPECT_GE(columns->widget(2)->minimumWidth(), 400);
}

TEST(SnippetEditorMainModel, windowSizesFitTheScreensFreeArea)
{
    const struct {
        const char* name;
        QSize available, minimum, first;
    } cases[] = {
        {"a large screen", {1920, 1050}, {800, 400}, {1100, 640}},
        {"1440 × 900 at a scale of 2", {720, 450}, {720, 400}, {720, 450}},
        {"smaller than the minimum", {600, 300}, {600, 300}, {600, 300}},
        {"no screen", {}, {800, 400}, {1100, 640}},
    };
    for (const auto& row : cases) {
        // Both sizes are cut to the available area in each direction by itself: 720 × 450 turns
        // 800 × 400 into 720 × 400 and 1100 × 640 into 720 × 450. An empty size means that no
        // screen is known, and then nothing is cut.
        const auto sizes = Model::windowSizes(row.available);
        EXPECT_EQ(sizes.minimum, row.minimum) << row.name;
        EXPECT_EQ(sizes.first, row.first) << row.name;
    }
}

TEST_F(EditorWindow, opensWithinTheScreenAndKeepsItsPlaceAndSizeBetweenOpenings)
{
    showWindow();
    const QRect available = window->screen()->availableGeometry();
    const QMargins frame = window->windowHandle()->frameMargins();
    EXPECT_TRUE(available.contains(window->frameGeometry())) << "the offscreen screen is 800 wide";
    // size() is measured without the frame, unlike frameGeometry() above, so the expected value
    // starts from the area inside the frame.
    EXPECT_EQ(window->size(), Model::windowSizes(available.marginsRemoved(frame).size()).first);
    EXPECT_LE(window->minimumWidth(), available.width() - frame.left() - frame.right());

    // Takes 20 off the top and the bottom, so the rectangle differs from the size at the first
    // opening in height and position and still fits the screen.
    const QRect chosen = available.marginsRemoved(frame).adjusted(0, 20, 0, -20);
    window->setGeometry(chosen);
    settle();
    window->close();
    settle();
    // Moves the window while it is closed. Reopening has to bring back the geometry it had when it
    // was closed, not the one it happens to have now.
    window->move(available.topLeft());
    showWindow();
    EXPECT_EQ(window->geometry(), chosen);
}

TEST_F(EditorWindow, deletionAlertQuotesTheFolderAndTheTrash)
{
    JtCategory* work = folderWithSnippets(QStringLiteral("Work"),
                                          {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(Model::deletionAlertTitle(work, curly),
              QStringLiteral("Do you really want to delete \u201CWork\u201D ?"));
    EXPECT_EQ(Model::deletionAlertMessage(work, curly),
              QStringLiteral("All snippets will be moved to \u201CTrash\u201D."));

    // A locale without quotation marks: the ASCII double quote on both sides.
    for (const Model::Quotes& missing : {Model::Quotes{}, Model::Quotes{QStringLiteral("<"), QString()}}) {
        // Half a pair counts as no pair: with "<" and no closing mark, both sides become the ASCII
        // quote and the "<" is dropped.
        EXPECT_EQ(Model::deletionAlertTitle(work, missing),
                  QStringLiteral("Do you really want to delete \"Work\" ?"));
        EXPECT_EQ(Model::deletionAlertMessage(work, missing),
                  QStringLiteral("All snippets will be moved to \"Trash\"."));
    }
    // With no folder the quoted name is empty, marks included, which leaves two spaces before the
    // question mark. A folder without snippets gives no message, as nothing would move to the
    // Trash.
    EXPECT_EQ(Model::deletionAlertTitle(nullptr, curly), QStringLiteral("Do you really want to delete  ?"));
    EXPECT_EQ(Model::deletionAlertMessage(folder(QStringLiteral("Empty")), curly), QString());

    // German opens with a low mark and closes with the one English opens with, so this shows that
    // the marks come from the locale passed in.
    const Model::Quotes german = Model::quotes(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Model::quoted(QStringLiteral("Work"), german), QStringLiteral("\u201EWork\u201C"));
}

TEST_F(EditorWindow, deleteTrashesTheSnippetsRemovesTheFolderAndItsShortcutAndSaves)
{
    JtCategory* work = folderWithSnippets(QStringLiteral("Work"),
                                          {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The list is taken before the deletion, because the snippets have to be examined after their
    // folder is gone.
    const QList<JtSnippet*> inside = work->snippets();
    // Saving first leaves the context without changes, so the last check of this test speaks for
    // the save made by the deletion.
    ASSERT_TRUE(controller->save());
    showWindow();

    // Setting the folder is all that opens the alert; the window reacts to the navigation model.
    navigation->setCategoryBeingDeleted(work);
    settle();
    ASSERT_TRUE(window->deletionAlert());
    // The expected text is built with the window's own locale, so the test holds whatever
    // quotation marks that locale has.
    EXPECT_EQ(window->deletionAlert()->text(),
              QStringLiteral("Do you really want to delete %1 ?")
                  .arg(Model::quoted(QStringLiteral("Work"), Model::quotes(window->locale()))));
    EXPECT_TRUE(window->deletionAlert()->windowModality() == Qt::WindowModal);
    alertButton(QStringLiteral("Delete"))->click();
    settle();

    EXPECT_FALSE(window->deletionAlert());
    EXPECT_FALSE(navigation->showCategoryDeletionAlert());
    EXPECT_EQ(navigation->categoryBeingDeleted(), nullptr);
    // The snippets only get a deletion date, which puts them in the Trash, while the folder itself
    // is deleted and its shortcut unregistered.
    for (JtSnippet* s : inside)
        EXPECT_TRUE(s->deletionDate().has_value());
    EXPECT_TRUE(work->isDeleted());
    EXPECT_TRUE(shortcuts.unregistered.contains(work));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(EditorWindow, dismissingTheAlertChangesNothingAndLeavesNoFolderPending)
{
    // The folder holds a snippet so that the test can also see that cancelling gives it no
    // deletion date.
    JtCategory* work = folderWithSnippets(QStringLiteral("Work"), {QStringLiteral("a")});
    ASSERT_TRUE(controller->save());
    showWindow();
    navigation->setCategoryBeingDeleted(work);
    settle();
    ASSERT_TRUE(window->deletionAlert());
    alertButton(QStringLiteral("Cancel"))->click();
    settle();
    EXPECT_FALSE(navigation->showCategoryDeletionAlert());
    EXPECT_EQ(navigation->categoryBeingDeleted(), nullptr);
    EXPECT_FALSE(work->isDeleted());
    EXPECT_FALSE(work->snippets().first()->deletionDate().has_value());
    EXPECT_TRUE(shortcuts.unregistered.isEmpty());

    // Cancelling has cleared the pending folder, so a confirmation that comes afterwards finds
    // nothing to delete and must not fall back on the last one.
    window->model().deleteFolderConfirmed(); // nothing pending: nothing happens
    EXPECT_FALSE(work->isDeleted());
}

TEST(SnippetEditorMainModel, exportNamesAreCleanedAndNumbered)
{
    // The function works on names alone and learns through a callback which are taken, so the
    // rules can be tested without a folder on disk.
    const auto names = [](const QStringList& titles, const QStringList& taken = {}) {
        return Model::exportFileNames(titles, [&taken](const QString& name) { return taken.contains(name); });
    };
    const struct {
        const char* name;
        QString title;
        QString file;
    } cases[] = {
        {"plain", QStringLiteral("Greeting"), QStringLiteral("Greeting.quillet")},
        {"slash", QStringLiteral("Work/Home"), QStringLiteral("Work-Home.quillet")},
        {"parent folder", QStringLiteral("../../etc/passwd"), QStringLiteral("-.-etc-passwd.quillet")},
        {"leading dot", QStringLiteral(".hidden"), QStringLiteral("hidden.quillet")},
        {"NUL and line feed", QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc"),
         QStringLiteral("a b c.quillet")},
        {"empty", QString(), QStringLiteral("Untitled.quillet")},
        {"dots only", QStringLiteral("..."), QStringLiteral("Untitled.quillet")},
        {"non-ASCII kept", QStringLiteral("Grüße"), QStringLiteral("Grüße.quillet")},
    };
    // No result contains a slash, a control character or a dot at the start, so the title
    // "../../etc/passwd" cannot lead out of the chosen folder. A title with nothing left after
    // cleaning becomes "Untitled".
    for (const auto& c : cases)
        EXPECT_EQ(names({c.title}), QStringList{c.file}) << c.name;

    // The limit counts bytes, not characters: 300 times "é" is 600 bytes in UTF-8. The ending
    // ".quillet" takes 8 of the 255, which leaves 247 bytes, room for at most 123 of these
    // letters.
    const QString longName = names({QString(300, QChar(0x00E9))}).first();
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".quillet")));

    // The first keeps its plain name and numbering starts at 2, before the ending. Names given
    // earlier in the same call count as taken, just like files already in the folder.
    EXPECT_EQ(names({QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Same")}),
              (QStringList{QStringLiteral("Same.quillet"), QStringLiteral("Same 2.quillet"),
                           QStringLiteral("Same 3.quillet")}));
    // A file already in the folder is never overwritten.
    EXPECT_EQ(names({QStringLiteral("Old")}, {QStringLiteral("Old.quillet")}),
              QStringList{QStringLiteral("Old 2.quillet")});
}

TEST_F(EditorWindow, exportWritesOneFilePerSnippetAndEmptiesTheSet)
{
    QTemporaryDir target;
    JtSnippet* first = snippet(QStringLiteral("one"));
    first->setTitle(QStringLiteral("Same"));
    JtSnippet* second = snippet(QStringLiteral("two"));
    second->setTitle(QStringLiteral("Same"));
    QString askedWith;
    // Answers at once with the temporary folder, so no dialog opens and the export runs inside
    // this call.
    window->setFolderChooser([&](QWidget* parent, std::function<void(const QString&)> chosen) {
        EXPECT_EQ(parent, window.get());
        chosen(target.path());
    });
    showWindow();
    // The set is filled before the flag is raised, because raising the flag is what starts the
    // export.
    navigation->setSnippetsToExport({first, second});
    navigation->setExportingSnippets(true);
    settle();

    const QStringList files = QDir(target.path()).entryList(QDir::Files, QDir::Name);
    // Sorted by name, "Same 2.quillet" comes first because a space sorts before a full stop. Which
    // snippet got which name is left open.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Same 2.quillet"), QStringLiteral("Same.quillet")}));
    QFile written(QDir(target.path()).filePath(QStringLiteral("Same.quillet")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("<?xml"));
    EXPECT_TRUE(navigation->snippetsToExport().isEmpty());
    EXPECT_FALSE(navigation->exportingSnippets());
}

// The folder chooser opens in Documents, not wherever the program was started, and the next
// time in the folder exported to.
TEST_F(EditorWindow, theExportChooserOpensInDocumentsThenInTheLastFolderUsed)
{
    // Made before the window opens the chooser, so that Documents is looked up in the temporary
    // home and not in that of the person running the tests.
    const QuilletTest::TemporaryHome home;
    const QString documents = home.folder(QStringLiteral("Documents"));
    const QString target = home.folder(QStringLiteral("Exported"));
    JtSnippet* one = snippet(QStringLiteral("one"));
    showWindow();
    // No chooser is set in this test, so the window opens a real QFileDialog, which is found among
    // its children. The result is null if none was opened.
    const auto chooser = [&] {
        navigation->setSnippetsToExport({one});
        navigation->setExportingSnippets(true);
        settle();
        return window->findChild<QFileDialog*>();
    };
    // A QPointer turns null when the dialog is deleted, so `first` can still be compared after its
    // deletion.
    QPointer<QFileDialog> first = chooser();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->directory().absolutePath(), documents);
    first->setDirectory(target);
    // QFileDialog declares accept() as protected, while in QDialog it is public. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(first.data())->accept();
    settle();
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("one.quillet")})
        << "exported where chosen";
    // processEvents() called outside an event loop does not carry out deleteLater(). Without this
    // line the first dialog could still be a child of the window and be found again below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QPointer<QFileDialog> second = chooser();
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(second->directory().absolutePath(), target);
    second->reject();
    settle();
}

TEST_F(EditorWindow, aFailedOrCancelledExportEmptiesTheSetAndAFailureIsLogged)
{
    JtSnippet* one = snippet(QStringLiteral("one"));
    navigation->setSnippetsToExport({one});
    // The capture starts before the export so that the error line falls within it.
    QuilletTest::StderrCapture log;
    EXPECT_TRUE(window->model().exportSnippets(QStringLiteral("/nonexistent/folder")).isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #rIG49vjk - "))) << log.text().toStdString();
    EXPECT_TRUE(navigation->snippetsToExport().isEmpty());

    navigation->setSnippetsToExport({one});
    // An empty path stands for a cancelled chooser. The set is emptied here too, or the next
    // export would take these snippets along.
    EXPECT_TRUE(window->model().exportSnippets(QString()).isEmpty()); // cancelled
    EXPECT_TRUE(navigation->snippetsToExport().isEmpty());
}

TEST_F(EditorWindow, switchingDebugModeOnAppendsStandardErrorToTheLogFile)
{
    QuilletTest::StderrCapture log;
    settings->setDebugModeEnabled(true);
    // Turning debug mode off asks for no redirection, so the on, off, on sequence leaves two
    // entries in `redirectedTo`, both with the same path.
    settings->setDebugModeEnabled(false); // an earlier redirection stays
    settings->setDebugModeEnabled(true);
    const QString path = window->model().logFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Quillet.log")));
    EXPECT_EQ(redirectedTo, (QStringList{path, path}));
    // The message can be read here because the replaced redirection leaves standard error where
    // the capture picks it up.
    EXPECT_TRUE(log.text().contains(QStringLiteral("The Quillet log can now be found here: ") + path));
}

TEST_F(EditorWindow, theLogFileIsAppendedToAndOnlyItsOwnerCanReadIt)
{
    // A model of its own, because the window's model had its redirection replaced in SetUp.
    SnippetEditorMainModel model(*navigation, *controller); // with the real redirection
    const QString path = model.logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file exists before the model opens it, with whatever permissions the process gives new
    // files. The check for 0600 at the end therefore covers an existing file and not only one made
    // by the model.
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier run\n");
    earlier.close();

    QuilletTest::StderrCapture restoreAfterwards;
    model.debugModeChanged(true);
    Platform::Log::write(QStringLiteral("first line"));
    // A second redirection that emptied the file would lose both the earlier run and the first
    // line, which the checks below look for.
    model.debugModeChanged(true); // twice in one run: the same file, nothing lost
    Platform::Log::write(QStringLiteral("second line"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("earlier run\n"));
    EXPECT_TRUE(text.contains("first line"));
    EXPECT_TRUE(text.contains("second line"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the bits for the file type and keeps the permissions; 0600 is read and write
    // for the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(EditorWindow, sheetsFollowTheSharedStateAndDismissingSetsItBack)
{
    JtSnippet* s = snippet(QStringLiteral("text"));
    JtCategory* work = folder(QStringLiteral("Work"));
    sheets.setSnippetBeingEdited(s); // while the window is closed: shown when it opens
    EXPECT_FALSE(window->snippetSettingsSheet());
    showWindow();
    ASSERT_TRUE(window->snippetSettingsSheet());
    EXPECT_TRUE(window->snippetSettingsSheet()->windowModality() == Qt::WindowModal);
    // Dismissing the sheet has to clear the shared state too; otherwise the state would still name
    // a snippet although no sheet is open.
    window->snippetSettingsSheet()->reject();
    settle();
    EXPECT_EQ(sheets.snippetBeingEdited(), nullptr);
    EXPECT_FALSE(window->snippetSettingsSheet());

    sheets.setCategoryBeingEdited(work);
    ASSERT_TRUE(window->folderSettingsSheet());
    // The opposite direction: clearing the state closes the sheet.
    sheets.setCategoryBeingEdited(nullptr); // closed from outside
    settle();
    EXPECT_FALSE(window->folderSettingsSheet());

    int dismissed = 0;
    QObject::connect(window.get(), &SnippetEditorMainView::statisticsDismissed,
                     [&dismissed] { ++dismissed; });
    // The content is made afresh at each opening, so that it reads the statistics then.
    int made = 0;
    window->setStatisticsContentFactory([&made](EditorSheetDialog*) {
        ++made;
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("statisticsContent"));
        return content;
    });
    window->setStatisticsShown(true);
    ASSERT_TRUE(window->statisticsSheet());
    EXPECT_LE(window->statisticsSheet()->maximumWidth(), 300);
    EXPECT_TRUE(window->statisticsSheet()->findChild<QWidget*>(QStringLiteral("statisticsContent")));
    // The sheet is already open, so this call must neither open a second one nor ask the factory
    // again; `made` stays at 1.
    window->setStatisticsShown(true);
    EXPECT_EQ(made, 1);
    window->statisticsSheet()->reject();
    settle();
    EXPECT_EQ(dismissed, 1);
    // No call with false comes before this one: rejecting the sheet has already marked it as not
    // shown, so true opens it again and `made` rises to 2.
    window->setStatisticsShown(true);
    EXPECT_EQ(made, 2);
    window->statisticsSheet()->reject();
    settle();
}

TEST_F(EditorWindow, hidingCommitsPendingEdits)
{
    int commits = 0;
    window->setPendingEditsCommitter([&commits] { ++commits; });
    showWindow();
    // Closing hides the window, which runs the committer once. The direct call below runs it again
    // although the window is already hidden, giving 2.
    window->close();
    EXPECT_EQ(commits, 1);
    window->commitPendingEdits(); // what the quit calls
    EXPECT_EQ(commits, 2);
}

TEST_F(EditorWindow, savesAPictureOfTheWholeWindow)
{
    JtCategory* work = folderWithSnippets(
        QStringLiteral("Work"), {QStringLiteral("Kind regards,\nAda"), QStringLiteral("Meeting at 10")});
    folderWithSnippets(QStringLiteral("Home"), {QStringLiteral("Shopping list")});
    folder(QString(), CategoryType::AllSnippets);
    folder(QString(), CategoryType::Trash);
    work->snippets().first()->setTitle(QStringLiteral("Signature"));
    work->snippets().last()->setTitle(QStringLiteral("Meeting"));
    navigation->setSelectedCategory(work);
    // One snippet has to be selected for the detail column to show the editor, which is checked
    // before the picture is taken.
    navigation->setSelectedSnippets({work->snippets().first()});
    window->resize(1100, 600);
    showWindow();
    settle();
    EXPECT_EQ(window->detail()->shown(), SnippetDetailModel::Shown::editor);
    EXPECT_EQ(panel->view().toPlainText(), QStringLiteral("Kind regards,\nAda"));
    // Saving a picture does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    EXPECT_TRUE(window->grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/editor-window.png")));

    // This fixture's TearDown does not reset the application's palette, so the test keeps the
    // current one and puts it back itself. The checks in between are EXPECTs, which do not leave
    // the test early.
    const QPalette light = QApplication::palette();
    // Qt works out the remaining colours from the button and window colours given here; the two
    // text colours are then set to white explicitly.
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    settle();
    EXPECT_TRUE(window->grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/editor-window-dark.png")));
    QApplication::setPalette(light);
}
