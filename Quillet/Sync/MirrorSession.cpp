/*
 * Mirrors a library through a folder in which each device writes journals and snapshots of its own
 * and reads those of the others. MirrorSession gathers wishes to export or import and keeps one
 * run in flight at a time on a serial queue. There Worker::run() loads the saved state, sends
 * local changes out, then takes in foreign ones, and its Report travels back to finish(). Worker's
 * data belongs to the queue and the session's members to the thread that owns it; values copied
 * into closures link the two. Changing the folder raises m_generation, by which finish() drops
 * results meant for the former one.
 */
#include "MirrorSession.h"

#include "MirrorSessionState.h"

#include "Quillet/Library/PersistenceController.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/MirrorExporter.h"
#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorImporter.h"
#include "Platform/Store/PersistentContainer.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <malloc.h>

namespace Quillet {

using namespace Platform;

// The result of one run, carried from the queue to finish(). Problems may be listed while ok stays
// true, for instance when single lines could not be read; ok turns false when a step failed and
// the work depending on it was left out.
struct MirrorSession::Report {
    quint64 generation = 0;
    bool ok = true;
    QStringList problems;
    QStringList devices;
    QStringList watched;
    int exported = 0;
    int imported = 0;
    bool wroteSnapshot = false;
};

// Everything the runs share, touched only on the session's queue.
struct MirrorSession::Worker {
    Worker(PersistentContainer& store, Options settings) : container(store), options(std::move(settings)) {}

    PersistentContainer& container;
    Options options;
    bool loaded = false;
    MirrorSessionState state;
    std::optional<MirrorClock> clock;
    std::optional<MirrorExporter> exporter;
    std::optional<MirrorImporter> importer;
    // Steps done once per worker rather than at each run: giving out uuids, indexing the exporter
    // and finding missed deletions. A failed journal write clears reconciled again.
    bool identified = false;
    bool indexed = false;
    bool reconciled = false;
    // Set when the state differs from what was last saved; without it flush() writes nothing.
    bool dirty = false;
    QDateTime lastFlush;

    Report run(const QString& path, bool exportSaves, bool importChanges);
    void flush(Report& report, bool force);

private:
    void load(Report& report);
    bool hasOwnFiles(const QString& path) const;
    void startOver();
    void fail(Report& report, const QString& message)
    {
        report.ok = false;
        report.problems.append(message);
    }
    void identify(ManagedObjectContext& context, Report& report);
    void exportAll(MirrorFolder& folder, ManagedObjectContext& context, Report& report);
    StoreStatus writeSnapshot(MirrorFolder& folder, ManagedObjectContext& context, Report& report, bool whole = false);
    void exportNew(MirrorFolder& folder, ManagedObjectContext& context, Report& report);
    void compactIfDue(MirrorFolder& folder, ManagedObjectContext& context, Report& report);
    void importNew(MirrorFolder& folder, Report& report);
    void sendWhole(MirrorFolder& folder, const QList<std::pair<QString, QString>>& objects, Report& report);
    void remember(const QList<MirrorRecord>& records);
};

// Done at the first run with a folder, on the queue, so that building a session reads no state. A
// problem with the stored state is reported but does not stop the run.
void MirrorSession::Worker::load(Report& report)
{
    if (loaded)
        return;
    QString problem;
    state = MirrorSessionState::load(options.stateFolder, container.storeIdentifier(), &problem);
    if (!problem.isEmpty())
        report.problems.append(problem);
    clock.emplace(state.deviceId);
    // Feeding in the last saved time keeps new records from being stamped earlier than those
    // written before the restart.
    if (!state.lastClock.isNull())
        clock->observe(state.lastClock);
    exporter.emplace();
    importer.emplace(container, MirrorSession::author);
    loaded = true;
    dirty = true;
}

// One pass over the folder: checks, export, compaction, import, then the list of folders to watch.
// The order matters, and a failed step ends the pass early with ok false, leaving the state so
// that the next run tries again.
MirrorSession::Report MirrorSession::Worker::run(const QString& path, bool exportSaves, bool importChanges)
{
    Report report;
    if (path.isEmpty()) { // switched off
        // Switching off is the last chance to keep what the throttled flushes held back.
        if (loaded)
            flush(report, true);
        return report;
    }
    load(report);
    if (!QFileInfo(path).isDir() || !QFileInfo(path).isReadable()) {
        fail(report, MirrorSession::tr("The sync folder cannot be read: %1").arg(path));
        return report;
    }
    // Checked again at each run, since setFolder() accepts a folder that does not exist yet. The
    // data folder is the parent of the state folder: with state in "/data/sync" it is "/data".
    if (const std::optional<QString> refused = refusal(path, QFileInfo(options.stateFolder).absolutePath())) {
        fail(report, *refused);
        return report;
    }
    if (state.folder != path) {
        // Another folder is another set of devices: everything goes out, everything is read.
        state.folder = path;
        state.cursor.clear();
        // Stays set until exportAll() succeeds, so a run that fails halfway is followed by another
        // full export.
        state.needsFullExport = true;
        dirty = true;
    } else if (!state.needsFullExport && !hasOwnFiles(path)) {
        startOver();
    }
    // Made after startOver() had its chance, because it takes the device id that may have changed
    // there.
    MirrorFolder folder(path, state.deviceId);
    std::unique_ptr<ManagedObjectContext> context = container.newBackgroundContext();
    if (!context) {
        fail(report, MirrorSession::tr("The library is not open"));
        return report;
    }
    context->performAndWait([&] {
        context->setName(QStringLiteral("mirror_export"));
        identify(*context, report);
        if (!report.ok)
            return;
        if (state.needsFullExport)
            exportAll(folder, *context, report);
        // Saves not out yet enter the clocks first: what is read is weighed against them.
        else if (exportSaves || importChanges)
            exportNew(folder, *context, report);
        if (report.ok)
            compactIfDue(folder, *context, report);
    });
    // Released before the trim, so that the memory it held can be given back too.
    context.reset();
    // A snapshot had the whole library in memory as records and as bytes: give that back.
    if (report.wroteSnapshot)
        malloc_trim(0);
    // Skipped after a failed export: foreign records would otherwise be weighed against clocks
    // that lack the local edits.
    if (report.ok && importChanges)
        importNew(folder, report);
    report.devices = state.cursor.keys();
    // A directory watcher does not look into subfolders, so each other device's folder is named by
    // itself. The sync folder is added below to notice devices that join later.
    for (const QString& device : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (device != state.deviceId && MirrorFolder::isDeviceId(device))
            report.watched.append(path + u'/' + device);
    report.watched.append(path);
    flush(report, false);
    return report;
}

// Looks for at least one journal or snapshot by its name; a negative number means the name is
// neither. Other files do not count, and a folder that is gone gives an empty list and so false.
bool MirrorSession::Worker::hasOwnFiles(const QString& path) const
{
    const QStringList names = QDir(path + u'/' + state.deviceId).entryList(QDir::Files);
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return MirrorFolder::journalNumber(name) >= 0 || MirrorFolder::snapshotNumber(name) >= 0;
    });
}

// This device's files went from the folder (by hand, or their removal synced from elsewhere):
// the others have read up to numbers it would write again, so it goes on as a new device.
void MirrorSession::Worker::startOver()
{
    // Taken from the old clock before it is replaced, so the new device's times carry on from
    // there instead of falling behind records already sent.
    const MirrorClockTime last = clock->now();
    state.deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    clock.emplace(state.deviceId);
    clock->observe(last);
    state.needsFullExport = true;
    dirty = true;
}

// Objects travel by uuid: folders of older libraries have none yet, and a snippet gets its own
// only once the windows have read it.
void MirrorSession::Worker::identify(ManagedObjectContext& context, Report& report)
{
    if (identified)
        return;
    for (const EntityDescription& entity : container.model().entities()) {
        // Entities without a uuid attribute are passed over.
        if (entity.attributeIndex(u"uuid") < 0)
            continue;
        const auto found = context.fetch(FetchRequest(entity.name(), Predicate::format(u"uuid == nil")));
        if (!found)
            return fail(report, found.error());
        for (ManagedObject* object : *found)
            object->setPrimitiveValue(u"uuid", PersistenceController::newUuidText());
    }
    context.setTransactionAuthor(QStringLiteral("mirror_identity"));
    // A StoreStatus with a value is a failure and std::nullopt is success. The rollback drops the
    // unsaved uuids, and identified stays false, so the next run gives them out again.
    if (StoreStatus failed = context.hasChanges() ? context.save() : std::nullopt) {
        context.rollback();
        return fail(report, failed->message);
    }
    identified = true;
}

// Records made here enter the clocks too: an older edit from elsewhere must not win over them.
// The devices that deleted these objects have them back with the later edits alone.
void MirrorSession::Worker::sendWhole(MirrorFolder& folder, const QList<std::pair<QString, QString>>& objects,
                                      Report& report)
{
    // Needs a context of its own: the one in run() is gone by the time the import calls this.
    std::unique_ptr<ManagedObjectContext> context = container.newBackgroundContext();
    if (!context)
        return fail(report, MirrorSession::tr("The library is not open"));
    context->performAndWait([&] {
        context->setName(QStringLiteral("mirror_export"));
        const auto records = exporter->whole(*context, objects, *clock);
        if (!records)
            return fail(report, records.error());
        if (records->isEmpty())
            return;
        if (const auto written = folder.appendJournal(*records); !written)
            return fail(report, written.error());
        // After the write and not before it: the clocks must not claim records that never reached
        // the journal.
        remember(*records);
        report.exported += int(records->size());
    });
}

// Enters records already written into the clocks, against which the importer later weighs what
// other devices send.
void MirrorSession::Worker::remember(const QList<MirrorRecord>& records)
{
    for (const MirrorRecord& record : records)
        state.clocks.apply(record);
    dirty = true;
}

void MirrorSession::Worker::exportAll(MirrorFolder& folder, ManagedObjectContext& context, Report& report)
{
    // The whole library holds more than this device's journals: its snapshot takes a number
    // beyond them, which a reader that has read them all still looks for.
    if (StoreStatus failed = writeSnapshot(folder, context, report, true))
        return fail(report, failed->message);
    // The number at which the context was loaded, not the newest one. If it was loaded at 40 and
    // save 41 comes during the writing, the next exportNew() still finds 41.
    state.lastExportedNumber = context.historyNumberAtLoad();
    state.needsFullExport = false;
    // The snapshot covered the whole library, so the first exportNew() needs neither the index
    // pass nor the search for missed deletions.
    indexed = reconciled = true;
    // Forced, so that a restart soon after does not repeat the full export.
    flush(report, true);
}

// The whole library, a part at a time: a large one is never in memory whole as records and bytes.
StoreStatus MirrorSession::Worker::writeSnapshot(MirrorFolder& folder, ManagedObjectContext& context, Report& report,
                                                 bool whole)
{
    // Set before the attempt, so that memory is given back after a failed snapshot as well.
    report.wroteSnapshot = true;
    // Two callbacks interlock: the folder supplies the sink, and the exporter calls back with each
    // part. A part goes to the sink first and enters the clocks only when that succeeded; a
    // failure is returned through both layers and becomes the result here.
    return folder.writeSnapshot([&](const MirrorFolder::RecordSink& sink) {
        return exporter->snapshot(context, container.model(), state.clocks, *clock,
                                  [&](const QList<MirrorRecord>& part) -> StoreStatus {
                                      if (StoreStatus failed = sink(part))
                                          return failed;
                                      remember(part);
                                      report.exported += int(part.size());
                                      return std::nullopt;
                                  });
    }, whole);
}

// Sends out what was saved since the last export. The index comes first, then deletions missed
// while off, then the history, all in one journal. lastExportedNumber moves at the very end, so
// after a failure the same history is read again.
void MirrorSession::Worker::exportNew(MirrorFolder& folder, ManagedObjectContext& context, Report& report)
{
    QList<MirrorRecord> records;
    if (!indexed) {
        if (StoreStatus failed = exporter->index(context, container.model()))
            return fail(report, failed->message);
        // Set once indexing succeeded, so a failed attempt is repeated at the next run.
        indexed = true;
    }
    if (!reconciled) {
        // Deletions made while the mirror was off name no uuid in the history any more.
        const auto gone = exporter->missing(context, container.model(), state.clocks, *clock);
        if (!gone)
            return fail(report, gone.error());
        records = *gone;
        reconciled = true;
    }
    const auto history = context.fetchHistory({QDateTime(), Predicate(), state.lastExportedNumber});
    if (!history)
        return fail(report, history.error());
    QList<HistoryTransaction> own;
    // Leaves out what the importer saved under its own author, or each device would send back what
    // it had just received. With transactions 41 local, 42 imported and 43 local, the records come
    // from 41 and 43.
    for (const HistoryTransaction& transaction : *history)
        if (transaction.author != MirrorSession::author)
            own.append(transaction);
    records += exporter->records(context, own, *clock);
    if (!records.isEmpty()) {
        if (const auto written = folder.appendJournal(records); !written) {
            // The index has forgotten the deleted objects: the next run finds them missing.
            reconciled = false;
            return fail(report, written.error());
        }
        remember(records);
        report.exported += int(records.size());
    }
    // Moves on even when no record came of it: in the example above to 43, so imported
    // transactions are not gone through again.
    if (!history->isEmpty()) {
        state.lastExportedNumber = history->last().number;
        dirty = true;
    }
}

// Writes a snapshot once this device's journals reach either limit, in number or in total size.
// With limits of 50 files and 1,000,000 bytes, three journals of 400,000 bytes are due by size
// alone. Both counts are zero when the device has no folder yet.
void MirrorSession::Worker::compactIfDue(MirrorFolder& folder, ManagedObjectContext& context, Report& report)
{
    const QFileInfoList files = QDir(folder.path() + u'/' + folder.deviceId()).entryInfoList(QDir::Files);
    qint64 journals = 0;
    qint64 bytes = 0;
    for (const QFileInfo& file : files)
        if (MirrorFolder::journalNumber(file.fileName()) > 0) {
            ++journals;
            bytes += file.size();
        }
    if (journals < options.compactionFiles && bytes < options.compactionBytes)
        return;
    if (StoreStatus failed = writeSnapshot(folder, context, report))
        return fail(report, failed->message);
}

// Reads what lies beyond the cursor, merges it and then moves the cursor. When the save fails it
// returns before that last step, so the next import reads the same records again.
void MirrorSession::Worker::importNew(MirrorFolder& folder, Report& report)
{
    const MirrorReadResult read = readMirror(folder, state.cursor);
    for (const MirrorProblem& problem : read.problems)
        report.problems.append(problem.line > 0 ? QStringLiteral("%1, line %2: %3").arg(problem.file).arg(problem.line).arg(problem.message)
                                                : QStringLiteral("%1: %2").arg(problem.file, problem.message));
    // Done before the merge, so that later local edits and the records of sendWhole() are stamped
    // after everything just read.
    for (const MirrorRecord& record : read.records)
        clock->observe(record.clock);
    if (!read.records.isEmpty()) {
        const MirrorImportResult imported = importer->apply(state.clocks, read.records);
        for (const MirrorProblem& problem : imported.problems)
            report.problems.append(problem.file.isEmpty() ? problem.message
                                                          : QStringLiteral("%1: %2").arg(problem.file, problem.message));
        if (!imported.saved)
            return fail(report, MirrorSession::tr("What other devices wrote could not be saved; it is tried again"));
        report.imported = imported.changed;
        if (!imported.outlivedDeletions.isEmpty())
            sendWhole(folder, imported.outlivedDeletions, report);
    }
    // Compared first, so that a rescan that found nothing new does not cause the state to be
    // written.
    if (read.cursor != state.cursor) {
        state.cursor = read.cursor;
        dirty = true;
    }
}

// Saves the state when it changed, at most once per stateFlushInterval unless forced: an interval
// of 5 seconds means 5000 ms since the last save. A failed save is listed as a problem without
// failing the run, and dirty stays set for the next attempt.
void MirrorSession::Worker::flush(Report& report, bool force)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!dirty || (!force && lastFlush.isValid() && lastFlush.msecsTo(now) < qint64(options.stateFlushInterval * 1000)))
        return;
    state.lastClock = clock->now();
    if (StoreStatus failed = state.save(options.stateFolder)) {
        report.problems.append(MirrorSession::tr("The sync state could not be kept: %1").arg(failed->message));
        return;
    }
    lastFlush = now;
    dirty = false;
}

// Three signals lead to work: changes in watched folders schedule an import, while changes
// reported by the container and saves of the view context schedule an export. Nothing is mirrored
// until setFolder() names a folder. The worker keeps a reference to the container, which must
// therefore outlive the session.
MirrorSession::MirrorSession(PersistentContainer& container, Options options, QObject* parent)
    : SyncStatusSource(parent), m_container(container), m_options(std::move(options)),
      m_worker(std::make_shared<Worker>(container, m_options)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("mirror")))
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { scheduleImport(); });
    connect(&container, &PersistentContainer::remoteChange, this, [this] { scheduleExport(); });
    if (ManagedObjectContext* view = container.viewContext())
        connect(view, &ManagedObjectContext::didSave, this, [this] { scheduleExport(); });
}

MirrorSession::~MirrorSession()
{
    m_exportStep.cancel();
    m_importStep.cancel();
    m_rescanStep.cancel();
    // A save still waiting for its delay, or for a run in flight to end, would be lost with the
    // cancelled steps; it goes out in one last run. Imports are left, as the cursor finds them at
    // the next start.
    const bool exportPending = !m_folder.isEmpty() && (m_exportScheduled || m_wantExport);
    const std::shared_ptr<Worker> worker = m_worker;
    const QString folder = m_folder;
    // Holds the worker and copies rather than the session, and comes after any run already queued.
    m_queue->add([worker, folder, exportPending] {
        Report report;
        if (exportPending)
            report = worker->run(folder, true, false);
        if (worker->loaded)
            worker->flush(report, true);
    });
    m_queue.reset(); // waits
}

std::optional<QString> MirrorSession::refusal(const QString& path, const QString& dataFolder)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return tr("The sync folder is not a folder.");
    // Canonical paths see through symbolic links, and the added slash makes the comparison stop at
    // whole names: "/data/quillet-sync/" does not start with "/data/quillet/". A data folder that
    // does not exist gives just "/", which the size test leaves out.
    const QString chosen = info.canonicalFilePath() + u'/';
    const QString data = QFileInfo(dataFolder).canonicalFilePath() + u'/';
    if (!dataFolder.isEmpty() && data.size() > 1 && (chosen.startsWith(data) || data.startsWith(chosen)))
        return tr("The sync folder cannot be the program's own data folder, a folder inside it or a folder "
                  "holding it: the live library must never be synced. Choose another folder.");
    return std::nullopt;
}

// Switches to another folder, or off with an empty path. A refused folder leaves the former one in
// use, and one that equals the current folder after cleaning changes nothing.
void MirrorSession::setFolder(const QString& path)
{
    const QString cleaned = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (cleaned == m_folder)
        return;
    // A folder not there yet (a drive mounted later) is taken: each run tells it cannot be read
    // until it is there, and checks it then.
    if (!cleaned.isEmpty() && QFileInfo(cleaned).isDir()) {
        QString data = QFileInfo(m_options.stateFolder).absolutePath();
        if (const std::optional<QString> refused = refusal(cleaned, data)) {
            addError(*refused);
            emit statusChanged();
            return;
        }
    }
    m_folder = cleaned;
    m_status.folder = cleaned;
    // A run already on the queue cannot be called back; the raised number makes finish() ignore
    // its result.
    ++m_generation;
    m_exportStep.cancel();
    m_importStep.cancel();
    m_rescanStep.cancel();
    m_exportScheduled = m_importScheduled = false;
    // Qt warns when it is asked to remove an empty list.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    Platform::Log::write(cleaned.isEmpty() ? QStringLiteral("Sync: off") : QStringLiteral("Sync: on"));
    // Requested for an empty path too: that run saves the state and does nothing else.
    request(true, true);
    scheduleRescan();
    emit statusChanged();
}

void MirrorSession::syncNow()
{
    request(true, true);
}

// Waits for the queue alone; the call to finish() is posted separately and may still be
// outstanding.
void MirrorSession::waitUntilIdle()
{
    if (m_queue)
        m_queue->waitUntilIdle();
}

// Merges wishes instead of queuing them: two exports and an import asked for during a run become
// one further run that does both.
void MirrorSession::request(bool exportSaves, bool importChanges)
{
    m_wantExport = m_wantExport || exportSaves;
    m_wantImport = m_wantImport || importChanges;
    if (!m_inFlight)
        start();
}

void MirrorSession::start()
{
    m_inFlight = true;
    // The wishes are cleared as they are taken, so one that comes during the run counts as new and
    // leads to another.
    const bool exportSaves = std::exchange(m_wantExport, false);
    const bool importChanges = std::exchange(m_wantImport, false);
    const Guard alive(this);
    const std::shared_ptr<Worker> worker = m_worker;
    const QString folder = m_folder;
    const quint64 generation = m_generation;
    m_status.working = true;
    m_queue->add([this, alive, worker, folder, generation, exportSaves, importChanges] {
        Report report = worker->run(folder, exportSaves, importChanges);
        report.generation = generation;
        Dispatch::mainAsync(alive, [this, report] { finish(report); });
    });
}

void MirrorSession::finish(const Report& report)
{
    m_inFlight = false;
    m_status.working = false;
    // Results for a former folder, or after switching off, must not reach the status or the
    // watcher.
    if (report.generation == m_generation && !m_folder.isEmpty()) {
        for (const QString& problem : report.problems)
            addError(problem);
        m_status.devices = report.devices;
        if (report.ok)
            m_status.lastSync = Dispatch::now();
        // Brings the watcher to the reported list by difference. Watching A and B with B and C
        // reported, B is struck off, C is added and the leftover A is removed. A run that failed
        // early reports none, so the watches go until a later run succeeds.
        QStringList watched = m_watcher.directories();
        for (const QString& path : report.watched)
            if (!watched.removeOne(path))
                m_watcher.addPath(path);
        if (!watched.isEmpty())
            m_watcher.removePaths(watched);
    }
    // Outside the test above, since the request setFolder() makes during an old run waits here to
    // be started.
    if (m_wantExport || m_wantImport)
        start();
    emit statusChanged();
}

void MirrorSession::addError(const QString& message)
{
    // A folder that stays unreadable is told once, not at every rescan.
    if (!m_status.errors.isEmpty() && m_status.errors.last() == message)
        return;
    // Problems name files and lines, never what a snippet holds.
    Platform::Log::write(QStringLiteral("Sync: ") + message);
    m_status.errors.append(message);
    while (m_status.errors.size() > m_options.keptErrors)
        m_status.errors.removeFirst();
}

// The first save starts the delay and later ones join it without extending it, so a steady stream
// of saves still goes out regularly.
void MirrorSession::scheduleExport()
{
    if (m_folder.isEmpty() || m_exportScheduled)
        return;
    m_exportScheduled = true;
    m_exportStep = Dispatch::mainAfter(m_options.exportDelay, this, [this] {
        m_exportScheduled = false;
        request(true, false);
    });
}

// Gathers the changes of one burst into a single import, just as scheduleExport() does for saves.
void MirrorSession::scheduleImport()
{
    if (m_folder.isEmpty() || m_importScheduled)
        return;
    m_importScheduled = true;
    m_importStep = Dispatch::mainAfter(m_options.importDelay, this, [this] {
        m_importScheduled = false;
        request(false, true);
    });
}

// Looks again at fixed intervals, for changes the watcher did not report and for folders that
// could not be read before. The step arms its successor itself, and the generation test ends the
// chain of a former folder.
void MirrorSession::scheduleRescan()
{
    if (m_folder.isEmpty())
        return;
    const quint64 generation = m_generation;
    m_rescanStep = Dispatch::mainAfter(m_options.rescanInterval, this, [this, generation] {
        if (generation != m_generation)
            return;
        request(false, true);
        scheduleRescan();
    });
}

} // namespace Quillet
