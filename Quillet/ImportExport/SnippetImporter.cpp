/*
 * Brings snippets into the library from files, backup folders or ready-made records. Every road
 * fills a Job with sources and then runs the same work(), save() and finish(). importSnippets()
 * does so in one go before it returns, while startImport() reads on a worker and, like
 * importRecords(), makes the snippets in short main-thread steps. The Job carries the position,
 * the counters and the report from step to step; the importer itself holds no state of a running
 * import.
 */
#include "SnippetImporter.h"

#include "SnippetRecordMaker.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/Library/PersistenceController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace Quillet {

struct SnippetImporter::Job {
    // Folders are held weakly because the user can delete one between two steps; the pointer then
    // turns null and work() falls back to another folder.
    QPointer<JtCategory> target;
    QPointer<JtCategory> groupFolder;
    bool plainText = false;
    // Not owned: the context has to outlive the job, which for a stepped import means until the
    // final save.
    Platform::ManagedObjectContext* context = nullptr;
    Finished finished;
    QList<ImportSource> sources;
    // The place of the next record. work() leaves off and resumes here, so the three must move
    // together: a new group starts at record 0, a new source at group 0.
    qsizetype source = 0, group = 0, record = 0;
    bool groupStarted = false;
    // Snippets made since the last save, not the total.
    qsizetype unsaved = 0;
    bool saveFailed = false;
    SnippetImportReport report;
    std::unique_ptr<SnippetRecordMaker> maker;
};

SnippetImporter::SnippetImporter(PersistenceController& persistence, QObject* parent)
    : QObject(parent), m_persistence(persistence)
{
}

SnippetImporter::~SnippetImporter() = default;

QList<ImportSource> SnippetImporter::readSources(const QStringList& paths)
{
    QList<ImportSource> sources;
    sources.reserve(paths.size());
    for (const QString& path : paths)
        sources.append(ImportSourceReader::read(path));
    return sources;
}

std::shared_ptr<SnippetImporter::Job> SnippetImporter::makeJob(JtCategory* target, bool importAsPlainText,
                                                                Platform::ManagedObjectContext* context,
                                                                Finished finished)
{
    auto job = std::make_shared<Job>();
    job->target = target;
    job->plainText = importAsPlainText;
    job->context = context ? context : m_persistence.managedObjectContext();
    job->finished = std::move(finished);
    // With neither a given context nor one from the persistence controller there is no maker. The
    // job then still runs to its end and reports, but makes no snippets.
    if (job->context)
        job->maker = std::make_unique<SnippetRecordMaker>(m_persistence, *job->context, importAsPlainText);
    return job;
}

QList<JtSnippet*> SnippetImporter::importSnippets(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                                                  Platform::ManagedObjectContext* context)
{
    debugLog(QStringLiteral("Starting import for ") + QString::number(paths.size()) + QStringLiteral(" files"));
    auto job = makeJob(target, importAsPlainText, context, {});
    job->sources = readSources(paths);
    // Zero means no time limit, so one call makes everything, and the only save is the one in
    // finish(). The calling thread is held until then.
    work(*job, 0);
    finish(*job);
    return job->report.snippets;
}

void SnippetImporter::startImport(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                                  Platform::ManagedObjectContext* context, Finished finished)
{
    debugLog(QStringLiteral("Starting import for ") + QString::number(paths.size()) + QStringLiteral(" files"));
    auto job = makeJob(target, importAsPlainText, context, std::move(finished));
    const QPointer<SnippetImporter> self = this;
    // Made here: a guard follows its object from the object's own thread.
    const Platform::Guard guard(this);
    // Copied on this thread so that the worker does not touch the member; a setProgress() during
    // the import affects only later ones.
    const Progress progress = m_progress;
    offMain<QList<ImportSource>>(
        guard,
        [guard, paths, progress] {
            QList<ImportSource> sources;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (progress) {
                    // Posted before the file is read, with an index from 0: three files announce
                    // 0, 1 and 2 of 3.
                    const QString path = paths.at(i);
                    Platform::Dispatch::mainAsync(guard, [progress, path, i, count = paths.size()] {
                        progress(path, int(i), int(count));
                    });
                }
                sources.append(ImportSourceReader::read(paths.at(i)));
            }
            return sources;
        },
        [self, job](QList<ImportSource> sources) {
            job->sources = std::move(sources);
            if (self)
                self->scheduleStep(job);
        });
}

void SnippetImporter::readCsv(const QString& path, const QString& separator, Platform::Guard guard,
                              std::function<void(CsvRead)> done)
{
    offMain<CsvRead>(
        std::move(guard),
        [path, separator]() -> CsvRead {
            auto text = CsvDocument::readFile(path);
            if (!text)
                return CsvRead::failure(text.error());
            return CsvDocument(text.value(), separator);
        },
        std::move(done));
}

void SnippetImporter::importRecords(JtCategory* target, const QList<Platform::PropertyList>& records,
                                    bool importAsPlainText, Platform::ManagedObjectContext* context, Finished finished)
{
    auto job = makeJob(target, importAsPlainText, context, std::move(finished));
    ImportSource rows;
    // The path stays empty, and that matters: work() hands back CSV sources that have a path, to
    // have their columns chosen. With one set, these finished rows would be offered again.
    rows.kind = ImportSource::Kind::Csv;
    rows.groups.append({std::nullopt, records});
    job->sources.append(rows);
    scheduleStep(job);
}

void SnippetImporter::scheduleStep(std::shared_ptr<Job> job)
{
    Platform::Dispatch::mainAsync(this, [this, job] {
        // Each turn does one thing, a save, some records or the finish, and then queues the next,
        // which lets other events in between. The count is tested only between turns, so a portion
        // can exceed 100: with 90 waiting and 30 more made in a turn, 120 are saved together.
        if (job->unsaved >= savePortion) {
            // A portion at a time: one save of every new snippet would hold the window up.
            save(*job);
            scheduleStep(job);
        } else if (work(*job, stepMilliseconds)) {
            finish(*job);
        } else {
            scheduleStep(job);
        }
    });
}

bool SnippetImporter::work(Job& job, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (job.source < job.sources.size()) {
        ImportSource& source = job.sources[job.source];
        // Sources without groups, such as CSV or unreadable files, come straight here, so their
        // problems and paths are reported as well.
        if (job.group >= source.groups.size()) {
            job.report.problems.append(source.problems);
            if (source.kind == ImportSource::Kind::Csv && !source.path.isEmpty())
                job.report.csvFiles.append(source.path);
            ++job.source;
            job.group = 0;
            continue;
        }
        const ImportGroup& group = source.groups.at(job.group);
        // Done once per group, before its records are counted; a backup group without records
        // therefore still gets its folder. The flag outlives a pause, so a resumed group is not
        // looked up again.
        if (!job.groupStarted) {
            // A group whose folder cannot be found or made goes to the target: a snippet without
            // a folder would land in the Trash.
            job.groupFolder = group.folderTitle
                                  ? m_persistence.fetchOrCreateImportCategory(QStringLiteral("title"), true,
                                                                              *group.folderTitle)
                                  : nullptr;
            job.groupStarted = true;
        }
        if (job.record >= group.records.size()) {
            ++job.group;
            job.record = 0;
            job.groupStarted = false;
            continue;
        }
        // Asked anew for each record, as either folder may have gone since the last step. The
        // order is the group's folder, the target, then All Snippets.
        JtCategory* folder = job.groupFolder ? job.groupFolder.get() : job.target.get();
        if (!folder)
            folder = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
        if (job.maker && job.maker->make(group.records.at(job.record), folder, job.report))
            ++job.unsaved;
        // Moves on even when no snippet was made, or the same record would be tried for ever.
        ++job.record;
        // Checked after a record, not before, so each call makes headway however slow a record is.
        // If time runs out on the very last one, the next call finds nothing left and returns
        // true.
        if (milliseconds > 0 && clock.elapsed() >= milliseconds)
            return false;
    }
    return true;
}

void SnippetImporter::save(Job& job)
{
    // Reset ahead of the early return. Otherwise, after a failed save, scheduleStep() would keep
    // seeing a full portion and queue saves without end.
    job.unsaved = 0;
    if (!job.context || job.report.snippets.isEmpty() || job.saveFailed)
        return;
    // The store's answer is an error, or nothing when the save went through.
    if (const auto failed = job.context->save()) {
        // One failure ends saving for this job, so the user reads of it once and not for every
        // portion. Making records goes on.
        job.saveFailed = true;
        Platform::Log::write(QStringLiteral("ERROR: #efwewfd - ") + failed->message);
        job.report.problems.append(
            QCoreApplication::translate("SnippetImporter", "The imported snippets could not be saved: %1")
                .arg(failed->message));
    }
}

void SnippetImporter::finish(Job& job)
{
    // First, because a failed save adds to the problems and must be in the report before it is
    // shown or passed on. The callback comes last and finds the categories refreshed;
    // importSnippets() gives none.
    save(job);
    m_persistence.refreshCategories();
    if (!job.report.problems.isEmpty() || !job.report.droppedAbbreviations.isEmpty())
        LibraryViewModels::shared().reportImport(job.report);
    if (job.finished)
        job.finished(job.report);
}

} // namespace Quillet
