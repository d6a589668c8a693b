/*
 * Drives the import windows and the models behind them without a user: picking a target folder,
 * assigning CSV columns, and running the flow from the sheet to the imported rows. Files are read
 * on the global thread pool and the results come in later, so a test starts a read and then pumps
 * pool, clock and event loop before it looks at the model. The CSV model works through its files
 * in turn, and confirming one moves on to the next until the last is done. Some tests also save
 * pictures of the windows.
 */
#include "../Library/LibraryFixture.h"
#include "Quillet/ImportExport/SnippetImporter.h"
#include "Quillet/ImportExport/Windows/CsvImportOptionsModel.h"
#include "Quillet/ImportExport/Windows/CsvImportOptionsWindow.h"
#include "Quillet/ImportExport/Windows/ImportFlow.h"
#include "Quillet/ImportExport/Windows/ImportProgressWindow.h"
#include "Quillet/ImportExport/Windows/ImportSheet.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>

using namespace Quillet;
using namespace QuilletTest;
using Platform::PropertyList;
using Field = CsvImportOptionsModel::Field;

namespace {

class ImportWindowsTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the controller used below comes from it.
        LibraryFixture::SetUp();
        all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
        work = folder(QStringLiteral("Work"));
        shared = folder(QStringLiteral("Shared"), CategoryType::Folder, SourceType::Public);
        // Has the same title as work on purpose: a match by title could land on either, and the
        // tests tell them apart by pointer.
        later = folder(QStringLiteral("Work"));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it leaves scope, so the bytes are on disk by the time a caller
        // uses the returned path.
        file.write(bytes);
        return file.fileName();
    }
    // Lets the reads in flight finish and their results come in.
    void settle()
    {
        // One round may not be enough, since a result handled by the clock or the event loop can
        // start more work.
        for (int i = 0; i < 10; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            clock->runDueSteps();
            QCoreApplication::processEvents();
        }
    }
    void load(CsvImportOptionsModel& model)
    {
        model.load();
        settle();
    }
    QStringList titles(const ImportSheetModel& model)
    {
        QStringList result;
        // Section rows get brackets, so one comparison covers the order, kind and title of the
        // rows.
        for (const auto& entry : model.entries())
            result.append(entry.isSection ? QStringLiteral("[%1]").arg(entry.title) : entry.title);
        return result;
    }

    QTemporaryDir files;
    JtCategory* all = nullptr;
    JtCategory* work = nullptr;
    JtCategory* shared = nullptr;
    JtCategory* later = nullptr;
};

TEST_F(ImportWindowsTest, sheetOffersTheUsersFoldersAndPreselectsTheEditorsFolderByTitle)
{
    ImportSheetModel model;
    const QList<JtCategory*> categories{all, work, shared, later};
    // A selected folder is matched by title and the last match wins, so work yields later. No
    // selection, the Trash and a public folder fall back to all.
    const struct {
        const char* name;
        JtCategory* editor;
        JtCategory* chosen;
    } cases[] = {
        {"the later of two equal titles", work, later},
        {"nothing selected", nullptr, all},
        {"the Trash", controller->fetchOrCreateCategory(CategoryType::Trash), all},
        {"a public folder is never chosen", shared, all},
    };
    for (const auto& c : cases) {
        // The same model is loaded again for each case, so a target left over from the case before
        // must not survive.
        model.load(categories, c.editor, all);
        EXPECT_EQ(model.target(), c.chosen) << c.name;
    }
    // The public folder was passed in but has no row. Rows count from 0 with the sections
    // included, which puts the two Work folders at 3 and 4.
    EXPECT_EQ(titles(model), (QStringList{"[General]", "All Snippets", "[Folders]", "Work", "Work"}));
    // A section cannot be chosen. Row 3 can, and it reaches the folder that the match by title
    // passed over.
    EXPECT_FALSE(model.choose(0));
    EXPECT_TRUE(model.choose(3));
    EXPECT_EQ(model.target(), work);
}

TEST_F(ImportWindowsTest, csvColumnsGiveOneRecordPerRowAcrossSeveralFiles)
{
    const QString first = write("first.csv", "Name,Short,Body\nHello,hi,Hello there\nBye\n");
    // Semicolons here and commas in the first file force a change of separator between the two.
    const QString second = write("second.csv", "x;y\n1;2\n");
    CsvImportOptionsModel model;
    model.setFiles({first, second});
    load(model);
    ASSERT_FALSE(model.problem());
    EXPECT_EQ(model.columnTitles(), (QStringList{"Name", "Short", "Body"}));
    model.setColumn(Field::title, 0);
    model.setColumn(Field::abbreviation, 1);
    model.setColumn(Field::text, 2);
    // Without a header row the title line counts as data, so the first file gives three records
    // instead of two.
    model.setHasHeaderRow(false);
    // False means another file is waiting. The column choices go with the old file, as the check
    // for none shows.
    EXPECT_FALSE(model.confirm());
    EXPECT_EQ(model.fileName(), u"second.csv");
    EXPECT_EQ(model.column(Field::title), CsvImportOptionsModel::none);
    // Index 1 splits at the semicolon. The file is read again for it, hence the settle before the
    // titles are checked.
    model.setSeparatorIndex(1);
    settle();
    EXPECT_EQ(model.columnTitles(), (QStringList{"x", "y"}));
    // With one field assigned, the row 1;2 becomes a record that holds plainText with the value 2
    // and no title.
    model.setColumn(Field::text, 1);
    model.setHasHeaderRow(true);
    EXPECT_TRUE(model.confirm());

    const auto& records = model.records();
    ASSERT_EQ(records.size(), 4);
    // The header row, imported, comes first; a short row lacks the fields it has no cell for.
    EXPECT_EQ(records.at(0).value("title").toString(), u"Name");
    EXPECT_EQ(records.at(1).value("plainText").toString(), u"Hello there");
    EXPECT_EQ(records.at(2).keys(), (QStringList{"title"}));
    EXPECT_EQ(records.at(3).keys(), (QStringList{"plainText"}));
    EXPECT_EQ(records.at(3).value("plainText").toString(), u"2");
}

TEST_F(ImportWindowsTest, csvColumnTitlesAreCutAndUnreadableFilesSaySo)
{
    // The two titles sit on either side of the limit: 20 characters stay whole, 21 are cut to 20
    // and get three dots.
    const QString wide = write("wide.csv", QByteArray(20, 'a') + "," + QByteArray(21, 'b') + "\n");
    CsvImportOptionsModel model;
    model.setFiles({wide, files.filePath("gone.csv")});
    load(model);
    ASSERT_FALSE(model.problem());
    EXPECT_EQ(model.columnTitles(), (QStringList{QString(20, u'a'), QString(20, u'b') + "..."}));
    // Moves on to gone.csv, which was never written. The failure shows once its read has come
    // back.
    EXPECT_FALSE(model.confirm());
    settle();
    EXPECT_TRUE(model.problem());
    EXPECT_TRUE(model.columnTitles().isEmpty());
    // An unreadable last file does not block the end: confirm still returns true.
    EXPECT_TRUE(model.confirm());
    EXPECT_EQ(model.records().size(), 0); // the header row of the first file is not data
}

TEST_F(ImportWindowsTest, csvWindowStaysUsableWhileReadingAndMayCloseBeforeTheReadIsIn)
{
    // The titles reveal which separator a result was read with: a comma gives "a;b" and "c", a
    // semicolon gives "a" and "b,c".
    const QString rows = write("rows.csv", "a;b,c\n1;2,3\n");
    // Held by a plain pointer because the last part deletes the window while a read is still out.
    auto* window = new CsvImportOptionsWindow;
    window->model().setFiles({rows});
    window->model().load();
    window->refresh();
    window->show();
    const auto combos = window->findChildren<QComboBox*>();
    // Tells the column boxes from the separator box by the end of their accessible names, so
    // renaming those breaks the search.
    const auto columns = [&] {
        QList<QComboBox*> result;
        for (QComboBox* combo : combos)
            if (combo->accessibleName().endsWith(u"column"))
                result.append(combo);
        return result;
    };
    // Found by role and not by caption, so a changed label does not matter here.
    QPushButton* import = nullptr;
    for (QAbstractButton* button : window->findChild<QDialogButtonBox*>()->buttons())
        if (window->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
            import = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(import);
    ASSERT_EQ(columns().size(), 3);
    // Reading: the columns and Import wait, the separator can still be changed.
    EXPECT_TRUE(window->model().isReading());
    EXPECT_FALSE(import->isEnabled());
    for (QComboBox* column : columns())
        EXPECT_FALSE(column->isEnabled());
    savePicture(*window, QStringLiteral("import-csv-reading"));
    QComboBox* separator = combos.first();
    ASSERT_EQ(separator->accessibleName(), u"Separator");
    EXPECT_TRUE(separator->isEnabled());
    separator->setCurrentIndex(1);
    settle();
    // Only the read for the separator now chosen is taken in.
    EXPECT_FALSE(window->model().isReading());
    EXPECT_TRUE(import->isEnabled());
    EXPECT_EQ(window->model().columnTitles(), (QStringList{"a", "b,c"}));
    EXPECT_EQ(columns().first()->count(), 3);

    // Closed while reading and reused for another file: the old read is dropped.
    const QString other = write("other.csv", "x,y,z\n");
    // Index 0 brings back the comma, which other.csv needs to split into three columns.
    window->model().setSeparatorIndex(0);
    window->reject();
    window->model().setFiles({other});
    window->model().load();
    settle();
    EXPECT_EQ(window->model().columnTitles(), (QStringList{"x", "y", "z"}));
    // Closed and gone while reading: the read finds nothing to fill.
    window->model().load();
    window->reject();
    // Deleting before settling lets the result arrive with no window left. Nothing is compared
    // afterwards; reaching the end without a crash is the check.
    delete window;
    settle();
}

TEST_F(ImportWindowsTest, theFlowImportsIntoTheChosenFolderAndThenTheCsvRows)
{
    // Declared before the flow that is built with it, so it is destroyed after the flow.
    SnippetImporter importer(*controller);
    ImportFlow flow(*controller, importer);
    const QString csv = write("rows.csv", "t,a\nOne,one1\n");
    PropertyList list = PropertyList::dictionary();
    list.insert("title", PropertyList::string("Snippet"));
    const QString file = write("one.quillet", list.toXml());
    ASSERT_TRUE(flow.showSheet({file, csv}, false));
    const auto& entries = flow.sheet().model().entries();
    // The row is looked up by folder pointer, because work and later show the same title.
    const auto chosen = std::find_if(entries.begin(), entries.end(), [this](const auto& e) { return e.folder == work; });
    ASSERT_TRUE(flow.sheet().model().choose(int(chosen - entries.begin())));
    flow.sheet().accept();
    // The round limit turns a flow that never opens the CSV window into a failed assertion instead
    // of a hang.
    for (int i = 0; i < 1000 && !flow.csvWindow().isVisible(); ++i) {
        QThreadPool::globalInstance()->waitForDone();
        clock->runDueSteps();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(flow.csvWindow().isVisible());
    // The snippet file is already imported when the CSV window opens, and the list shows the
    // chosen folder.
    EXPECT_EQ(models.category, work);
    ASSERT_EQ(models.snippets.size(), 1);
    EXPECT_EQ((*models.snippets.begin())->title(), u"Snippet");

    CsvImportOptionsModel& csvModel = flow.csvWindow().model();
    csvModel.setColumn(Field::title, 0);
    csvModel.setColumn(Field::abbreviation, 1);
    flow.csvWindow().refresh();
    savePicture(flow.csvWindow(), QStringLiteral("import-csv-options"));
    for (QAbstractButton* button : flow.csvWindow().findChild<QDialogButtonBox*>()->buttons())
        if (flow.csvWindow().findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
    EXPECT_FALSE(flow.csvWindow().isVisible());
    // Once the rows are in, the list switches to all snippets, although the new snippet itself is
    // filed under work.
    for (int i = 0; i < 100 && models.category != all; ++i)
        clock->runDueSteps();
    ASSERT_EQ(models.category, all);
    ASSERT_EQ(models.snippets.size(), 1);
    JtSnippet* row = *models.snippets.begin();
    EXPECT_EQ(row->title(), u"One");
    EXPECT_EQ(row->abbreviation(), u"one1");
    EXPECT_EQ(row->category(), work);
}

TEST_F(ImportWindowsTest, picturesOfTheSheetAndTheProgressWindowInLightAndDark)
{
    ImportSheet sheet;
    sheet.model().setFiles({"/tmp/Mail.textexpander", "/tmp/rows.csv"}, false);
    sheet.model().load({all, work, shared, later}, work, all);
    ImportProgressWindow progress;
    progress.model().setFile("/tmp/Mail.textexpander", 0, 2);
    for (const auto& [palette, suffix] : {std::pair{lightPalette(), "light"}, std::pair{darkPalette(), "dark"}}) {
        sheet.setPalette(palette);
        progress.setPalette(palette);
        sheet.refresh();
        progress.refresh();
        // The size is adjusted after refresh, so that it fits the texts just filled in.
        sheet.adjustSize();
        progress.adjustSize();
        savePicture(sheet, QStringLiteral("import-sheet-%1").arg(suffix));
        savePicture(progress, QStringLiteral("import-progress-%1").arg(suffix));
    }
    EXPECT_EQ(sheet.findChild<QComboBox*>()->currentText().trimmed(), u"Work");
}

} // namespace

namespace {

TEST(ImportReport, saysHowManyWereMadeAndWhatWasLeftOut)
{
    SnippetImportReport report;
    // Null pointers will do, since the text needs just the number of snippets.
    report.snippets = {nullptr, nullptr};
    report.problems = {QStringLiteral("“a.quillet” cannot be read.")};
    report.droppedAbbreviations = {{QStringLiteral(";sig"), QStringLiteral("The abbreviation is too long.")}};
    EXPECT_EQ(ImportFlow::reportText(report), QStringLiteral("Snippets imported: 2\n“a.quillet” cannot be read.\n"
                                                             "The abbreviation “;sig” was left out: The abbreviation "
                                                             "is too long."));
}

} // namespace
