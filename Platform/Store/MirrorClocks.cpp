/*
 * Applies change records to a table of clocks and works out whether each one made its object
 * appear, change or vanish. apply() compares the record's clock with the stored ones, keeps the
 * newer, and asks isPresent() before and after to choose the kind of change. Device ids and
 * attribute lists pass through interned() and internedNames() so that objects share them, and
 * encode() relies on that sharing to write a list once and refer to it by number. decode()
 * rebuilds the same sharing as it reads. Entity and uuid are joined into one hash key, which the
 * listing methods split again.
 */
#include "MirrorClocks.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace Platform {

namespace {

const QByteArray magic = QByteArrayLiteral("QMCL\x01");
constexpr int hashSize = 32;

} // namespace

// `later` is asked first because baseNames goes on listing an attribute that has been written
// again since, and its base clock would be too old. An attribute found in neither gets a null
// clock.
MirrorClockTime MirrorClocks::Object::clockOf(const QString& attribute) const
{
    if (const auto it = later.constFind(attribute); it != later.constEnd())
        return *it;
    if (baseNames && std::binary_search(baseNames->begin(), baseNames->end(), attribute))
        return base;
    return {};
}

// One attribute clock strictly newer than the deletion is enough. Written at 5 and deleted at 7,
// the object is gone; a write at 9 brings it back. A tie counts as deleted.
bool MirrorClocks::Object::isPresent() const
{
    if (baseNames && !baseNames->isEmpty() && base > deletedAt)
        return true;
    return std::any_of(later.begin(), later.end(), [this](const MirrorClockTime& clock) { return clock > deletedAt; });
}

// presentObjects() and tombstones() split at the first newline, so an entity name must not contain
// one; decode() refuses keys without it.
QString MirrorClocks::key(const QString& entity, const QString& uuid)
{
    return entity + u'\n' + uuid;
}

MirrorClockTime MirrorClocks::interned(const MirrorClockTime& clock)
{
    MirrorClockTime out = clock;
    const auto it = m_deviceIds.constFind(clock.deviceId);
    // Both branches hand back the string held in the set, so equal ids share one buffer through
    // QString's implicit sharing.
    out.deviceId = it != m_deviceIds.constEnd() ? *it : *m_deviceIds.insert(clock.deviceId);
    return out;
}

std::shared_ptr<const QStringList> MirrorClocks::internedNames(QStringList names)
{
    // The order matters twice: clockOf() does a binary search in the list, and the same names in
    // another order must give the same shape key.
    names.sort();
    const QString shapeKey = names.join(u'\n');
    auto& shape = m_shapes[shapeKey];
    if (!shape)
        shape = std::make_shared<const QStringList>(std::move(names));
    return shape;
}

// When the record just written covers every attribute the object has, one clock stands for all.
void MirrorClocks::compress(Object& object, const MirrorClockTime& clock)
{
    // Names from both places, each once: a base name that also has a clock in `later` is already
    // in the list.
    QStringList names = object.later.keys();
    if (object.baseNames)
        for (const QString& name : *object.baseNames)
            if (!object.later.contains(name))
                names.append(name);
    // With a and b at clock 1, a record writing only a at 2 stops here, since b still has 1. A
    // record writing both at 3 passes, and the two entries in `later` fold into the base.
    for (const QString& name : std::as_const(names))
        if (object.clockOf(name) != clock)
            return;
    object.base = clock;
    object.baseNames = internedNames(std::move(names));
    object.later.clear();
}

StoreResult<std::optional<MirrorChange>> MirrorClocks::apply(const MirrorRecord& record)
{
    if (record.entity.isEmpty() || record.uuid.isEmpty() || record.clock.deviceId.isEmpty())
        return StoreError{QStringLiteral("record without entity, uuid or clock")};
    // This creates the entry even if the record changes nothing visible, so a deletion of an
    // unknown object is remembered. The reference stays valid because nothing below inserts into
    // m_objects.
    Object& object = m_objects[key(record.entity, record.uuid)];
    const bool wasPresent = object.isPresent();
    const MirrorClockTime clock = interned(record.clock);

    QVariantMap changed;
    if (record.deleted) {
        // Deletions may arrive out of order; an older one must not move the clock back. The
        // attribute clocks stay, so later records are still compared with them.
        object.deletedAt = std::max(object.deletedAt, clock);
    } else {
        for (auto it = record.attributes.begin(); it != record.attributes.end(); ++it) {
            // An equal clock is skipped too, so applying the same record twice changes nothing the
            // second time.
            if (clock <= object.clockOf(it.key()))
                continue;
            object.later.insert(it.key(), clock);
            changed.insert(it.key(), it.value());
        }
        if (!changed.isEmpty())
            compress(object, clock);
    }

    const bool isPresent = object.isPresent();
    MirrorChange change{MirrorChange::Kind::Update, record.entity, record.uuid, changed};
    // An Insert also covers an object coming back after its deletion. A deletion older than the
    // newest write leaves the object present with nothing changed and yields no change.
    if (isPresent && !wasPresent)
        change.kind = MirrorChange::Kind::Insert;
    else if (!isPresent && wasPresent)
        change = {MirrorChange::Kind::Delete, record.entity, record.uuid, {}};
    else if (!isPresent || changed.isEmpty())
        return std::optional<MirrorChange>();
    return std::optional<MirrorChange>(std::move(change));
}

MirrorClockTime MirrorClocks::clockOf(const QString& entity, const QString& uuid, const QString& attribute) const
{
    const auto it = m_objects.constFind(key(entity, uuid));
    return it == m_objects.constEnd() ? MirrorClockTime() : it->clockOf(attribute);
}

MirrorClockTime MirrorClocks::deletionOf(const QString& entity, const QString& uuid) const
{
    const auto it = m_objects.constFind(key(entity, uuid));
    return it == m_objects.constEnd() ? MirrorClockTime() : it->deletedAt;
}

bool MirrorClocks::contains(const QString& entity, const QString& uuid) const
{
    return m_objects.contains(key(entity, uuid));
}

bool MirrorClocks::isPresent(const QString& entity, const QString& uuid) const
{
    const auto it = m_objects.constFind(key(entity, uuid));
    return it != m_objects.constEnd() && it->isPresent();
}

QHash<QString, QStringList> MirrorClocks::presentObjects() const
{
    QHash<QString, QStringList> out;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->isPresent()) {
            const qsizetype split = it.key().indexOf(u'\n');
            out[it.key().left(split)].append(it.key().mid(split + 1));
        }
    return out;
}

QList<MirrorRecord> MirrorClocks::tombstones() const
{
    QList<MirrorRecord> out;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (!it->deletedAt.isNull()) {
            const qsizetype split = it.key().indexOf(u'\n');
            out.append({it.key().left(split), it.key().mid(split + 1), {}, true, it->deletedAt});
        }
    return out;
}

namespace {

// Device ids and attribute lists are written once, objects name them by number.
struct Tables {
    QHash<QString, qint32> devices;
    QStringList deviceList;
    QHash<const QStringList*, qint32> shapes;
    QList<const QStringList*> shapeList;

    qint32 device(const QString& id)
    {
        // Null clocks have no device id; -1 stands for that, and decode() then leaves the id
        // empty.
        if (id.isEmpty())
            return -1;
        auto it = devices.constFind(id);
        if (it != devices.constEnd())
            return *it;
        deviceList.append(id);
        return *devices.insert(id, qint32(deviceList.size() - 1));
    }
    qint32 shape(const QStringList* names)
    {
        if (!names)
            return -1;
        // Comparing pointers is enough because internedNames() gives equal lists the same pointer.
        auto it = shapes.constFind(names);
        if (it != shapes.constEnd())
            return *it;
        shapeList.append(names);
        return *shapes.insert(names, qint32(shapeList.size() - 1));
    }
};

void writeClock(QDataStream& out, Tables& tables, const MirrorClockTime& clock)
{
    out << clock.wallMs << clock.counter << tables.device(clock.deviceId);
}

} // namespace

QByteArray MirrorClocks::encode() const
{
    Tables tables;
    // The body is written first, since the tables fill up only while the objects are written. They
    // go in front of it afterwards, because decode() needs them before the first object.
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        // The stream version is fixed here and in decode(), so both use the same layout whatever
        // Qt they run with.
        out.setVersion(QDataStream::Qt_6_0);
        out << qint64(m_objects.size());
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
            out << it.key();
            writeClock(out, tables, it->base);
            out << tables.shape(it->baseNames.get());
            writeClock(out, tables, it->deletedAt);
            out << qint32(it->later.size());
            for (auto attribute = it->later.begin(); attribute != it->later.end(); ++attribute) {
                out << attribute.key();
                writeClock(out, tables, *attribute);
            }
        }
    }
    QByteArray head;
    {
        QDataStream out(&head, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << tables.deviceList << qint32(tables.shapeList.size());
        for (const QStringList* names : std::as_const(tables.shapeList))
            out << *names;
    }
    const QByteArray payload = head + body;
    return magic + QCryptographicHash::hash(payload, QCryptographicHash::Sha256) + payload;
}

StoreResult<MirrorClocks> MirrorClocks::decode(const QByteArray& bytes)
{
    const StoreError damaged{QStringLiteral("the merge state is damaged")};
    if (!bytes.startsWith(magic) || bytes.size() < magic.size() + hashSize)
        return damaged;
    const QByteArray payload = bytes.mid(magic.size() + hashSize);
    // The check sum covers everything after itself and is compared before any field is parsed.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != bytes.mid(magic.size(), hashSize))
        return damaged;
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    MirrorClocks clocks;
    QStringList devices;
    qint32 shapeCount = 0;
    in >> devices >> shapeCount;
    if (in.status() != QDataStream::Ok || shapeCount < 0)
        return damaged;
    QList<std::shared_ptr<const QStringList>> shapes;
    for (qint32 i = 0; i < shapeCount && in.status() == QDataStream::Ok; ++i) {
        QStringList names;
        in >> names;
        // Appended even if the list was already known, so that positions keep matching the numbers
        // in the objects.
        shapes.append(clocks.internedNames(std::move(names)));
    }
    bool valid = true;
    // Reads in the order of writeClock(). A device number outside the table only sets `valid`; the
    // loops below stop on it.
    auto readClock = [&](MirrorClockTime& clock) {
        qint32 device = -1;
        in >> clock.wallMs >> clock.counter >> device;
        if (device >= devices.size() || device < -1)
            valid = false;
        else if (device >= 0)
            clock = clocks.interned({clock.wallMs, clock.counter, devices.at(device)});
    };
    qint64 count = 0;
    in >> count;
    // The stream status is tested on each round so that a wrong count cannot keep the loop running
    // past the end of the data.
    for (qint64 i = 0; i < count && valid && in.status() == QDataStream::Ok; ++i) {
        QString objectKey;
        Object object;
        qint32 shape = -1;
        qint32 laterCount = 0;
        in >> objectKey;
        readClock(object.base);
        in >> shape;
        readClock(object.deletedAt);
        in >> laterCount;
        if (shape >= shapes.size() || shape < -1 || laterCount < 0 || !objectKey.contains(u'\n')) {
            valid = false;
            break;
        }
        if (shape >= 0)
            object.baseNames = shapes.at(shape);
        for (qint32 j = 0; j < laterCount && valid && in.status() == QDataStream::Ok; ++j) {
            QString name;
            MirrorClockTime clock;
            in >> name;
            readClock(clock);
            object.later.insert(name, clock);
        }
        clocks.m_objects.insert(objectKey, std::move(object));
    }
    // Bytes left over after the last object count as damage as well.
    if (!valid || in.status() != QDataStream::Ok || !in.atEnd())
        return damaged;
    return clocks;
}

} // namespace Platform
