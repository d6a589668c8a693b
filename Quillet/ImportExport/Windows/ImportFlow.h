#pragma once

#include "Quillet/Library/SnippetImportService.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace Quillet {

class CsvImportOptionsWindow;
class ImportProgressWindow;
class ImportSheet;
class PersistenceController;
class SnippetImporter;

// The import windows in order: the sheet asks for the folder, the progress window shows the
// files being read, the CSV window asks for each CSV file's columns, and a message tells what
// was left out. Each window is made once and reused.
class ImportFlow final : public QObject {
    Q_OBJECT
public:
    // `bringToFront` shows a window and asks the window manager to give it the keyboard.
    ImportFlow(PersistenceController& persistence, SnippetImporter& importer,
               std::function<void(QWidget*)> bringToFront = {}, QObject* parent = nullptr);
    ~ImportFlow() override;

    // Opens the sheet for the files; the import starts when it is confirmed.
    bool showSheet(const QStringList& paths, bool importAsPlainText);
    void startImport(JtCategory* target, const QStringList& paths, bool importAsPlainText);
    // A message with what an import made and left out.
    void report(const SnippetImportReport& report);
    static QString reportText(const SnippetImportReport& report);

    ImportSheet& sheet();
    CsvImportOptionsWindow& csvWindow();
    ImportProgressWindow& progressWindow();

private:
    void finished(JtCategory* target, bool importAsPlainText, const SnippetImportReport& report);
    void importCsvRecords();
    void present(QWidget& window);

    PersistenceController& m_persistence;
    SnippetImporter& m_importer;
    std::function<void(QWidget*)> m_bringToFront;
    QPointer<ImportSheet> m_sheet;
    QPointer<CsvImportOptionsWindow> m_csv;
    QPointer<ImportProgressWindow> m_progress;
    QPointer<JtCategory> m_csvTarget;
    bool m_csvPlainText = false;
    // The CSV window comes up once its first file is read; the progress window shows it until then.
    bool m_csvWaiting = false;
};

} // namespace Quillet
