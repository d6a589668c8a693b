#pragma once

#include "MirrorClock.h"
#include "MirrorClocks.h"
#include "MirrorRecord.h"
#include "ObjectID.h"
#include "PersistentHistory.h"
#include "StoreResult.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Platform {

class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;

// Turns the store's own saves (its history transactions) into records for the other devices:
// inserts carry every value, updates the changed ones, deletions a tombstone. Objects are named
// by the attribute `uuidKey`, a to-one relationship by its partner's uuid; objects without a
// uuid do not travel. To-many relationships travel through their inverse to-one side.
class MirrorExporter {
public:
    explicit MirrorExporter(QString uuidKey = QStringLiteral("uuid"));

    // Learns the uuid of every object in the store, since a deletion in the history names only
    // the object id.
    StoreStatus index(ManagedObjectContext& context, const ManagedObjectModel& model);
    QList<MirrorRecord> records(ManagedObjectContext& context,
                                const QList<HistoryTransaction>& transactions, MirrorClock& clock);

    // The whole library as records, values read from the store: each attribute with the clock
    // of its latest write in `clocks`, objects the clocks do not know with a fresh reading, and
    // a tombstone for every deletion the clocks hold. Learns every uuid as index() does.
    StoreResult<QList<MirrorRecord>> snapshot(ManagedObjectContext& context, const ManagedObjectModel& model,
                                              const MirrorClocks& clocks, MirrorClock& clock);
    // The same handed to `sink` a part at a time; each object's values are let go once its
    // records are made.
    using RecordSink = std::function<StoreStatus(const QList<MirrorRecord>&)>;
    StoreStatus snapshot(ManagedObjectContext& context, const ManagedObjectModel& model, const MirrorClocks& clocks,
                         MirrorClock& clock, const RecordSink& sink, qsizetype partSize = 1000);
    // Tombstones for the objects that `clocks` holds as there but the store no longer has (deleted
    // while no one exported).
    StoreResult<QList<MirrorRecord>> missing(ManagedObjectContext& context, const ManagedObjectModel& model,
                                             const MirrorClocks& clocks, MirrorClock& clock);

    // The objects as they are in the store now, every value with a fresh reading of the clock
    // (so they win over what the other devices hold); objects the store does not have are left out.
    StoreResult<QList<MirrorRecord>> whole(ManagedObjectContext& context,
                                           const QList<std::pair<QString, QString>>& objects, MirrorClock& clock);

private:
    QVariantMap values(const ManagedObject& object, const QStringList& keys) const;

    QString m_uuidKey;
    QHash<ObjectID, QString> m_uuids;
};

} // namespace Platform
