/*
 * Leads an import from window to window. An accepted sheet calls startImport(), and the importer's
 * report arrives in finished(), which selects the new snippets. If the report names CSV files,
 * their first read runs behind the progress window; m_csvWaiting marks that wait, and the CSV
 * window's loaded signal ends it. Its recordsReady signal then starts a second import from the
 * collected records. Folders are held by QPointer between these steps, because one may be deleted
 * before the next step runs.
 */
#include "ImportFlow.h"

#include "CsvImportOptionsWindow.h"
#include "ImportProgressWindow.h"
#include "ImportSheet.h"

#include "Quillet/ImportExport/SnippetImporter.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/LiveObject.h"

#include <QMessageBox>

#include <utility>

namespace Quillet {

ImportFlow::ImportFlow(PersistenceController& persistence, SnippetImporter& importer,
                       std::function<void(QWidget*)> bringToFront, QObject* parent)
    : QObject(parent), m_persistence(persistence), m_importer(importer), m_bringToFront(std::move(bringToFront))
{
    // The importer keeps a callback that uses this object, so the destructor has to take it back.
    m_importer.setProgress([this](const QString& path, int index, int count) {
        progressWindow().model().setFile(path, index, count);
        progressWindow().refresh();
    });
}

ImportFlow::~ImportFlow()
{
    // Comes before the windows are deleted, because a later progress call would reach for a
    // progress window through a flow that is gone.
    m_importer.setProgress({});
    // The windows are made without a parent, so no other widget deletes them. A QPointer whose
    // window is already gone reads as null, and deleting null does nothing.
    delete m_sheet;
    delete m_csv;
    delete m_progress;
}

ImportSheet& ImportFlow::sheet()
{
    if (!m_sheet) {
        m_sheet = new ImportSheet(nullptr);
        // Connected only when the sheet is made. A connection on each call would start the same
        // import several times over.
        connect(m_sheet, &QDialog::accepted, this, [this] {
            ImportSheetModel& model = m_sheet->model();
            // Accepting the sheet without a target folder starts nothing.
            if (JtCategory* target = model.target())
                startImport(target, model.paths(), model.importAsPlainText());
        });
    }
    return *m_sheet;
}

CsvImportOptionsWindow& ImportFlow::csvWindow()
{
    if (!m_csv) {
        m_csv = new CsvImportOptionsWindow(nullptr);
        connect(m_csv, &CsvImportOptionsWindow::recordsReady, this, &ImportFlow::importCsvRecords);
        connect(m_csv, &CsvImportOptionsWindow::loaded, this, [this] {
            // The signal comes for each read, also after a change of separator or file. The
            // exchange clears the flag, so only the first one swaps the progress window for the
            // CSV window.
            if (!std::exchange(m_csvWaiting, false))
                return;
            progressWindow().hide();
            present(*m_csv);
        });
    }
    return *m_csv;
}

ImportProgressWindow& ImportFlow::progressWindow()
{
    // The pointer is null before the first use and again after the window has been destroyed, and
    // either case makes a new one.
    if (!m_progress)
        m_progress = new ImportProgressWindow(nullptr);
    return *m_progress;
}

bool ImportFlow::showSheet(const QStringList& paths, bool importAsPlainText)
{
    ImportSheet& window = sheet();
    window.model().setFiles(paths, importAsPlainText);
    // Made before the folders are fetched, so that the list holds it.
    JtCategory* allSnippets = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
    window.model().load(JtCategory::foldersFetchRequest(m_persistence.managedObjectContext()),
                        LibraryViewModels::shared().selectedCategory(), allSnippets);
    window.refresh();
    present(window);
    return true;
}

void ImportFlow::startImport(JtCategory* target, const QStringList& paths, bool importAsPlainText)
{
    m_persistence.observeViewContextChanges();
    // With an empty path the window just says that it is reading, until the importer's progress
    // callback names a file.
    progressWindow().model().setFile({}, 0, int(paths.size()));
    progressWindow().refresh();
    present(progressWindow());
    // The callback goes through this pointer, so finished() gets null and not a dangling folder if
    // the folder has been deleted meanwhile.
    const QPointer<JtCategory> folder = target;
    m_importer.startImport(target, paths, importAsPlainText, m_persistence.managedObjectContext(),
                           [this, folder, importAsPlainText](const SnippetImportReport& report) {
                               finished(liveObject(folder), importAsPlainText, report);
                           });
}

void ImportFlow::finished(JtCategory* target, bool importAsPlainText, const SnippetImportReport& report)
{
    progressWindow().hide();
    LibraryViewModels& models = LibraryViewModels::shared();
    // The user's selection stays as it is when the folder is gone or the import made no snippets.
    if (target && !report.snippets.isEmpty()) {
        models.setSelectedCategory(target);
        models.scrollToNextSelection(report.snippets.first());
        models.setSelectedSnippets(QSet<JtSnippet*>(report.snippets.begin(), report.snippets.end()));
    }
    if (report.csvFiles.isEmpty())
        return;
    // Kept for importCsvRecords(), which runs only after the user has confirmed the columns of the
    // last file.
    m_csvTarget = target;
    m_csvPlainText = importAsPlainText;
    CsvImportOptionsWindow& window = csvWindow();
    window.model().setFiles(report.csvFiles);
    // setFiles() reads nothing by itself; this starts the first file, and the refresh below then
    // shows it as being read.
    window.model().load();
    window.refresh();
    // The index counts from 0, so with two CSV files the window says "file 1 of 2".
    progressWindow().model().setFile(report.csvFiles.first(), 0, int(report.csvFiles.size()));
    progressWindow().refresh();
    present(progressWindow());
    m_csvWaiting = true;
}

void ImportFlow::present(QWidget& window)
{
    // A given callback takes over completely; the Qt calls below serve only when there is none.
    if (m_bringToFront) {
        m_bringToFront(&window);
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void ImportFlow::importCsvRecords()
{
    // The folder may have been deleted while the user was choosing columns. The records then go to
    // the all-snippets folder and are not lost.
    JtCategory* target = liveObject(m_csvTarget);
    if (!target)
        target = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
    m_persistence.observeViewContextChanges();
    // The callback captures this guarded pointer and not the flow, so it does not depend on the
    // flow still being there when the import ends.
    const QPointer<PersistenceController> persistence = &m_persistence;
    m_importer.importRecords(target, csvWindow().model().records(), m_csvPlainText,
                             m_persistence.managedObjectContext(), [persistence](const SnippetImportReport& report) {
                                 if (!persistence || report.snippets.isEmpty())
                                     return;
                                 LibraryViewModels& models = LibraryViewModels::shared();
                                 models.setSelectedCategory(
                                     persistence->fetchOrCreateCategory(CategoryType::AllSnippets));
                                 models.setSelectedSnippets(
                                     QSet<JtSnippet*>(report.snippets.begin(), report.snippets.end()));
                             });
}

// The count is the first line even when it is 0. An import of 3 snippets with one problem and one
// dropped abbreviation gives three lines.
QString ImportFlow::reportText(const SnippetImportReport& report)
{
    QStringList lines{tr("Snippets imported: %1").arg(report.snippets.size())};
    lines.append(report.problems);
    for (const auto& dropped : report.droppedAbbreviations)
        lines.append(tr("The abbreviation “%1” was left out: %2").arg(dropped.abbreviation, dropped.reason));
    return lines.join(u'\n');
}

void ImportFlow::report(const SnippetImportReport& report)
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Import"), reportText(report), QMessageBox::Ok,
                                nullptr);
    box->setAccessibleName(tr("Import report"));
    // The box has no parent and no member holds it, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    present(*box);
}

} // namespace Quillet
