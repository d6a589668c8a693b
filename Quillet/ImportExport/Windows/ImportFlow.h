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
    ImportFlow(PersistenceController& persistence, SnippetImporter& importer,
               std::function<QWidget*()> parentWindow = {}, QObject* parent = nullptr);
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

    PersistenceController& m_persistence;
    SnippetImporter& m_importer;
    std::function<QWidget*()> m_parentWindow;
    QPointer<ImportSheet> m_sheet;
    QPointer<CsvImportOptionsWindow> m_csv;
    QPointer<ImportProgressWindow> m_progress;
    QPointer<JtCategory> m_csvTarget;
    bool m_csvPlainText = false;
};

} // namespace Quillet
