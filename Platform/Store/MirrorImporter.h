#pragma once

#include "MirrorClocks.h"
#include "MirrorMerge.h"
#include "MirrorReader.h"
#include "MirrorRecord.h"
#include "ObjectID.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Platform {

class ManagedObject;
class ManagedObjectContext;
class PersistentContainer;

struct MirrorImportResult {
    int changed = 0; // objects inserted, updated or deleted in the store
    QList<MirrorProblem> problems;
    bool saved = true; // false: nothing was written and the merge state is as it was
    // Objects deleted on another device but written here later, so they stay; the device that
    // deleted them brings them back with the later values alone and needs them whole again.
    QList<std::pair<QString, QString>> outlivedDeletions; // entity, uuid
};

// Brings other devices' records into the store. They are merged into `merge` and what changes
// is saved from a background context of its own under its own transaction author, so that the
// history (and whoever follows the store's remote changes) sees them as one outside save.
// Objects are found by the attribute `uuidKey`; a to-one relationship travels as the
// partner's uuid. Attributes the model does not know are left out.
class MirrorImporter {
public:
    MirrorImporter(PersistentContainer& container, QString author,
                   QString uuidKey = QStringLiteral("uuid"));

    MirrorImportResult apply(MirrorMerge& merge, const QList<MirrorRecord>& records);
    // The same over a state without values: an object the store lost comes back with the
    // values of the records at hand.
    MirrorImportResult apply(MirrorClocks& clocks, const QList<MirrorRecord>& records);

private:
    using Merger = std::function<StoreResult<std::optional<MirrorChange>>(const MirrorRecord&)>;
    // The values an object missing from the store is made again with.
    using WholeValues = std::function<QVariantMap(const MirrorChange&)>;
    MirrorImportResult run(const Merger& merge, const WholeValues& whole, const QList<MirrorRecord>& records);
    void applyChange(ManagedObjectContext& context, const MirrorChange& change,
                     const WholeValues& whole, MirrorImportResult& result);
    ManagedObject* find(ManagedObjectContext& context, const QString& entity, const QString& uuid);
    ManagedObject* lookUp(ManagedObjectContext& context, const QString& entity, const QString& uuid);
    static QString key(const QString& entity, const QString& uuid) { return entity + u'\n' + uuid; }
    void setValues(ManagedObject& object, const QString& uuid, const QVariantMap& values);
    void linkPartners(ManagedObjectContext& context);

    struct Link {
        QString entity;
        QString uuid;
        QString key;
        bool operator==(const Link& other) const = default;
    };
    friend size_t qHash(const Link& link, size_t seed)
    {
        return qHashMulti(seed, link.entity, link.uuid, link.key);
    }

    PersistentContainer& m_container;
    QString m_author;
    QString m_uuidKey;
    // To-one values waiting for their partner, which may come later in a batch or in a later one.
    QHash<Link, QString> m_pendingLinks;
    // Within one batch: the objects already looked up (null: not in the store), and for a large
    // batch every stored uuid of an entity, so that finding an object never scans the batch's
    // own pending inserts again (a joining device brings a whole library at once).
    QHash<QString, ManagedObject*> m_found;
    QHash<QString, QHash<QString, ObjectID>> m_stored;
    bool m_lookUpWhole = false;
    static constexpr qsizetype wholeLookupRecords = 256;
};

} // namespace Platform
