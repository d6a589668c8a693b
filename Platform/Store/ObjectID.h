#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace Platform {

// The identity of one stored object: its entity and its key. It is the same in every context and
// before and after saving, and it has a text form (a URI) that another context, a drag or a
// preference can turn back into the object.
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(QString storeIdentifier, QString entityName, QUuid key);

    bool isNull() const { return m_key.isNull(); }
    const QString& entityName() const { return m_entityName; }
    const QUuid& key() const { return m_key; }
    const QString& storeIdentifier() const { return m_storeIdentifier; }

    // "x-quillet-store://<store>/<Entity>/<key>"
    QString uriRepresentation() const;
    // A null ID when the text is no such URI.
    static ObjectID fromUriRepresentation(QStringView uri);

    friend bool operator==(const ObjectID& a, const ObjectID& b)
    {
        return a.m_key == b.m_key && a.m_entityName == b.m_entityName;
    }
    friend size_t qHash(const ObjectID& id, size_t seed = 0) { return qHash(id.m_key, seed); }

private:
    QString m_storeIdentifier;
    QString m_entityName;
    QUuid m_key;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ObjectID)
