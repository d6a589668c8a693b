#pragma once

#include "CsvDocument.h"
#include "ImportSourceReader.h"
#include "Platform/Dispatch.h"
#include "Quillet/Library/SnippetImportService.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Quillet {

class PersistenceController;

// The importer behind every road in: snippet files, the two property-list collections and
// backup folders. Files are read off the main thread; snippets are made on it in short steps so
// that the windows keep painting. The records of a file go to the target folder, those of a
// backup's group to the user folder of the group's name. CSV files are handed back in the
// report: their columns are chosen before their records come in through importRecords().
class SnippetImporter final : public QObject, public SnippetImportService {
    Q_OBJECT
public:
    // How long one step of making snippets may take on the main thread.
    static constexpr int stepMilliseconds = 15;
    // How many new snippets a stepped import saves at a time.
    static constexpr int savePortion = 100;

    explicit SnippetImporter(PersistenceController& persistence, QObject* parent = nullptr);
    ~SnippetImporter() override;

    QList<JtSnippet*> importSnippets(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                                     Platform::ManagedObjectContext* context) override;
    void startImport(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                     Platform::ManagedObjectContext* context, Finished finished) override;
    // Records made elsewhere (the rows of CSV files), in steps, into the target.
    void importRecords(JtCategory* target, const QList<Platform::PropertyList>& records, bool importAsPlainText,
                       Platform::ManagedObjectContext* context, Finished finished);

    // The reading of the sources: the file being read, then its place in the list.
    using Progress = std::function<void(const QString& path, int index, int count)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Reads and parses a CSV file off the main thread; `done` gets the document, or why there is
    // none, on the main thread while the guard lives.
    using CsvRead = Platform::Outcome<CsvDocument>;
    static void readCsv(const QString& path, const QString& separator, Platform::Guard guard,
                        std::function<void(CsvRead)> done);

private:
    struct Job;
    // Every read of an import: `read` on a worker, its result to `done` on the main thread.
    template <typename Result>
    static void offMain(Platform::Guard guard, std::function<Result()> read, std::function<void(Result)> done)
    {
        Platform::Dispatch::global([guard, read = std::move(read), done = std::move(done)] {
            auto result = std::make_shared<Result>(read());
            Platform::Dispatch::mainAsync(guard, [done, result] { done(std::move(*result)); });
        });
    }
    static QList<ImportSource> readSources(const QStringList& paths);
    std::shared_ptr<Job> makeJob(JtCategory* target, bool importAsPlainText, Platform::ManagedObjectContext* context,
                                 Finished finished);
    // Makes records until the time is up (none: all of them); true when the job is done.
    bool work(Job& job, int milliseconds);
    void scheduleStep(std::shared_ptr<Job> job);
    void save(Job& job);
    void finish(Job& job);

    PersistenceController& m_persistence;
    Progress m_progress;
};

} // namespace Quillet
