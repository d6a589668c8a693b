#pragma once

#include "MirrorRecord.h"
#include "StoreResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

// What applying a record did to the library as the user sees it.
struct MirrorChange {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Update;
    QString entity;
    QString uuid;
    QVariantMap values; // Insert: every known value; Update: the values that changed
};

// The merged state of mirrored objects: per attribute the value with the latest clock, and per
// object the clock of its latest deletion. An object is there while one of its attributes was
// written after that deletion, so a delete wins over older edits and an edit made after a
// delete brings the object back whole. Records commute: any order, any repetition, same state.
class MirrorMerge {
public:
    struct Attribute {
        QVariant value;
        MirrorClockTime clock;
    };
    struct Object {
        QHash<QString, Attribute> attributes;
        MirrorClockTime deletedAt;
        bool isPresent() const;
        QVariantMap values() const;
    };

    // The change to bring the library in line, none when the record changes nothing visible,
    // or an error for a record that cannot be applied (and was not).
    StoreResult<std::optional<MirrorChange>> apply(const MirrorRecord& record);

    const Object* object(const QString& entity, const QString& uuid) const;
    // Records that rebuild this state from nothing: one per object and clock.
    QList<MirrorRecord> snapshot() const;

private:
    static QString key(const QString& entity, const QString& uuid);
    QHash<QString, Object> m_objects;
    QHash<QString, std::pair<QString, QString>> m_names;
};

} // namespace Platform
