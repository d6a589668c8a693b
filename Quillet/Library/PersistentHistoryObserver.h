#pragma once

#include "Quillet/Preferences/AppTarget.h"
#include "Platform/Dispatch.h"
#include "Platform/Store/ObjectID.h"
#include "Platform/Store/PersistentHistory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace Platform {
class Defaults;
class ManagedObjectContext;
class PersistentContainer;
} // namespace Platform

namespace Quillet {

class PersistenceController;

// The time stamp of the newest history transaction the target has processed, in the defaults;
// nothing when absent or not a date. Setting nothing removes it.
std::optional<QDateTime> lastHistoryTransactionTimestamp(const Platform::Defaults& defaults,
                                                         AppTarget target);
void setLastHistoryTransactionTimestamp(Platform::Defaults& defaults, AppTarget target,
                                        const std::optional<QDateTime>& date);

// Where the observer stands in the history: the time stamp of the newest transaction it has
// processed (the stored form other tools share) and that transaction's number in its store.
struct HistoryPosition {
    std::optional<QDateTime> timestamp;
    QString storeIdentifier;
    qint64 number = 0;

    static HistoryPosition read(const Platform::Defaults& defaults, AppTarget target);
    void write(Platform::Defaults& defaults, AppTarget target) const;
    static QString timestampKey(AppTarget target); // "lastHistoryTransactionTimeStamp-app"
    static QString numberKey(AppTarget target);    // "lastHistoryTransactionNumber-app"
};

// Brings what other processes (a sync agent, a second tool) wrote to the store into the
// program: on each remote-change notification it fetches the new history transactions that
// the view context did not write, merges them into a background context and, a slice at a
// time, into the view context (leaving out those that were in the store when the view context
// loaded it), drops the cached titles and texts of changed snippets, merges fixed categories
// that were created twice, and has the folder counts computed again. Runs never overlap, and
// their merges reach the view context in order.
class PersistentHistoryObserver : public QObject {
    Q_OBJECT
public:
    PersistentHistoryObserver(AppTarget target, Platform::Defaults& userDefaults,
                              PersistenceController& controller, QObject* parent = nullptr);
    ~PersistentHistoryObserver() override; // waits for a run in progress

    AppTarget target() const { return m_target; }

    // The notification handler: queues one run and returns at once. Main thread.
    void processStoreRemoteChanges();
    // Waits until every queued run has finished (the view-context steps of a run are posted to
    // the main queue and run there later).
    void waitUntilIdle();

signals:
    // The numbers of the transactions a run has merged into the view context, oldest first.
    void transactionsMerged(const QList<qint64>& numbers);

private:
    struct Filter {
        QString author;
        QString contextName;
        qint64 loadedUpTo = 0; // the view context's objects hold the transactions up to this one
    };
    struct Followup {
        QList<Platform::ObjectID> titleChanged;
        QList<Platform::ObjectID> textChanged;
        bool categoriesChanged = false;
    };
    // One run's way into the view context, on the main thread.
    struct Merge {
        QList<Platform::HistoryTransaction> slices;
        qsizetype next = 0;
        Followup followup;
        HistoryPosition position;
        QList<qint64> numbers;
    };
    static constexpr qsizetype changesPerSlice = 200;
    static constexpr qint64 sliceBudgetMs = 8;

    // One run, on the history queue; `alive` (made on the main thread) guards its step there.
    void processPersistentHistory(const Filter& filter, const Platform::Guard& alive);
    Followup postProcess(const QList<Platform::HistoryTransaction>& transactions, qint64 loadedUpTo);
    bool deduplicate(const QList<Platform::ObjectID>& insertedCategories);
    static QList<Platform::HistoryTransaction>
    slices(const QList<Platform::HistoryTransaction>& transactions);
    void mergeIntoViewContext();
    void finishOnMain(const Followup& followup);

    AppTarget m_target;
    Platform::Defaults& m_userDefaults;
    PersistenceController& m_controller;
    Platform::PersistentContainer* m_container;
    // Touched on the history queue only; written to the defaults on the main queue.
    HistoryPosition m_position;
    QSet<qint64> m_ownTransactions; // the saves of the de-duplication: already merged here
    std::unique_ptr<Platform::SerialQueue> m_historyQueue;
    QList<Merge> m_merges; // main thread
};

} // namespace Quillet
