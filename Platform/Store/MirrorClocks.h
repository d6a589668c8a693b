#pragma once

#include "MirrorMerge.h"
#include "MirrorRecord.h"
#include "StoreResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// The merge state of MirrorMerge without the values: per attribute only the clock of its latest
// write, and per object the clock of its latest deletion. The values live in the store, so a
// large library is not held twice. Most objects are written whole once and edited in a few
// attributes later: an object keeps one clock for the attributes written together and a clock
// of their own only for the attributes written after that.
class MirrorClocks {
public:
    // What applying changes, as MirrorMerge answers it, with the difference that an Insert and
    // an Update carry only the values of the record (the others are not kept here).
    StoreResult<std::optional<MirrorChange>> apply(const MirrorRecord& record);

    // The clock of the latest write of the attribute; null when it was never written.
    MirrorClockTime clockOf(const QString& entity, const QString& uuid, const QString& attribute) const;
    // The clock of the object's latest deletion; null when it was never deleted.
    MirrorClockTime deletionOf(const QString& entity, const QString& uuid) const;
    bool contains(const QString& entity, const QString& uuid) const;
    bool isPresent(const QString& entity, const QString& uuid) const;
    qsizetype size() const { return m_objects.size(); }
    // The objects that are there, by entity: uuid list.
    QHash<QString, QStringList> presentObjects() const;
    // A tombstone for every object that was ever deleted (deletions must outlive compaction).
    QList<MirrorRecord> tombstones() const;

    // A compact form for keeping the state in a file, with a check sum; decode refuses any
    // damaged or foreign bytes.
    QByteArray encode() const;
    static StoreResult<MirrorClocks> decode(const QByteArray& bytes);

private:
    struct Object {
        MirrorClockTime base;
        std::shared_ptr<const QStringList> baseNames; // sorted; the attributes `base` covers
        QHash<QString, MirrorClockTime> later;       // attributes written after, or apart
        MirrorClockTime deletedAt;

        MirrorClockTime clockOf(const QString& attribute) const;
        bool isPresent() const;
    };
    static QString key(const QString& entity, const QString& uuid);
    void compress(Object& object, const MirrorClockTime& clock);
    MirrorClockTime interned(const MirrorClockTime& clock);
    std::shared_ptr<const QStringList> internedNames(QStringList names);

    QHash<QString, Object> m_objects;
    // Shared strings: thousands of objects carry the same device ids and attribute lists.
    QSet<QString> m_deviceIds;
    QHash<QString, std::shared_ptr<const QStringList>> m_shapes;
};

} // namespace Platform
