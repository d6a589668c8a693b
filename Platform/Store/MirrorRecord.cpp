/*
 * Turns a record into one line of compact JSON and back. Each value that is not null becomes a
 * small object whose key tells its type, so decodeValue can restore what encodeValue was given.
 * Large byte arrays go through the blob access and leave only their hash and size in the line.
 * decode checks shape, names and counts, and returns an error for the whole record if one part
 * fails.
 */
#include "MirrorRecord.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>

namespace Platform::MirrorRecordCodec {

namespace {

// decode refuses records beyond these bounds.
constexpr int maxAttributes = 512;
constexpr qsizetype maxNameLength = 256;

StoreResult<QJsonValue> encodeValue(const QVariant& value, const MirrorBlobAccess& blobs)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue();
    switch (value.typeId()) {
    case QMetaType::QString:
        return QJsonValue(QJsonObject{{"s", value.toString()}});
    case QMetaType::Bool:
        return QJsonValue(QJsonObject{{"b", value.toBool()}});
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        // Integers travel as text because a JSON number read as a double is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992. All integer types return as
        // qint64.
        return QJsonValue(QJsonObject{{"i", QString::number(value.toLongLong())}});
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(QJsonObject{{"f", value.toDouble()}});
    case QMetaType::QDateTime:
        // Only the instant is kept, in milliseconds; the time zone is not, and decodeValue returns
        // UTC.
        return QJsonValue(QJsonObject{{"t", QString::number(value.toDateTime().toMSecsSinceEpoch())}});
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // A value of exactly blobThreshold bytes already goes to the blobs.
        if (bytes.size() < blobThreshold)
            return QJsonValue(QJsonObject{{"x", QString::fromLatin1(bytes.toBase64())}});
        // Stored while encoding, so the blob is in place before the caller gets the line that
        // refers to it.
        const StoreResult<QString> hash = blobs.store(bytes);
        if (!hash)
            return StoreError{hash.error()};
        return QJsonValue(QJsonObject{{"h", *hash}, {"n", QString::number(bytes.size())}});
    }
    default:
        // An unknown type fails the record, so no attribute is lost unnoticed.
        return StoreError{QStringLiteral("unsupported value type %1").arg(value.typeName())};
    }
}

bool readCount(const QJsonValue& json, qint64* out)
{
    // Anything but a JSON string reads as empty text and fails, so "5" is accepted and a bare 5 is
    // not.
    bool ok = false;
    *out = json.toString().toLongLong(&ok);
    return ok;
}

StoreResult<QVariant> decodeValue(const QJsonValue& json, const MirrorBlobAccess& blobs,
                                  bool* missingBlob)
{
    if (json.isNull())
        return QVariant();
    const QJsonObject object = json.toObject();
    // Something other than an object converts to an empty one and is refused here. Two keys are
    // allowed only for a blob, which has a hash and a size.
    if (object.size() != 1 && !(object.size() == 2 && object.contains("h")))
        return StoreError{QStringLiteral("malformed value")};
    qint64 number = 0;
    // Key and JSON type must both fit: {"s": 5} passes every test below and ends as malformed.
    if (object.contains("s") && object["s"].isString())
        return QVariant(object["s"].toString());
    if (object.contains("b") && object["b"].isBool())
        return QVariant(object["b"].toBool());
    if (object.contains("i") && readCount(object["i"], &number))
        return QVariant(number);
    if (object.contains("f") && object["f"].isDouble())
        return QVariant(object["f"].toDouble());
    if (object.contains("t") && readCount(object["t"], &number))
        return QVariant(QDateTime::fromMSecsSinceEpoch(number, QTimeZone::utc()));
    if (object.contains("x") && object["x"].isString()) {
        // The strict option reports bad characters; the default would skip them and return wrong
        // bytes.
        auto decoded = QByteArray::fromBase64Encoding(object["x"].toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return StoreError{QStringLiteral("malformed bytes")};
        return QVariant(*decoded);
    }
    // A blob without a size fails in readCount and is never loaded.
    if (object.contains("h") && readCount(object["n"], &number)) {
        // missingBlob lets the caller tell a value that has not arrived yet from a damaged record.
        const StoreResult<QByteArray> bytes = blobs.load(object["h"].toString(), number, missingBlob);
        if (!bytes)
            return StoreError{bytes.error()};
        return QVariant(*bytes);
    }
    return StoreError{QStringLiteral("malformed value")};
}

bool isName(const QString& text)
{
    return !text.isEmpty() && text.size() <= maxNameLength;
}

} // namespace

StoreResult<QByteArray> encode(const MirrorRecord& record, const MirrorBlobAccess& blobs)
{
    QJsonObject attributes;
    for (auto it = record.attributes.begin(); it != record.attributes.end(); ++it) {
        StoreResult<QJsonValue> value = encodeValue(it.value(), blobs);
        if (!value)
            return StoreError{QStringLiteral("%1: %2").arg(it.key(), value.error())};
        attributes.insert(it.key(), *value);
    }
    QJsonObject object{{"e", record.entity}, {"u", record.uuid}, {"c", record.clock.toString()}};
    // A deletion is written without attributes, even if the record holds some.
    if (record.deleted)
        object.insert("d", true);
    else
        object.insert("a", attributes);
    // The compact form has no line breaks, and those inside strings are escaped. The reader relies
    // on this, as it splits files at each line break.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

StoreResult<MirrorRecord> decode(const QByteArray& line, const MirrorBlobAccess& blobs,
                                 bool* missingBlob)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject())
        return StoreError{QStringLiteral("not a record: %1").arg(parseError.errorString())};
    const QJsonObject object = document.object();
    MirrorRecord record;
    // A missing or mistyped field gives an empty string, which isName refuses below.
    record.entity = object["e"].toString();
    record.uuid = object["u"].toString();
    const auto clock = MirrorClockTime::fromString(object["c"].toString());
    if (!isName(record.entity) || !isName(record.uuid) || !clock)
        return StoreError{QStringLiteral("record without entity, uuid or clock")};
    record.clock = *clock;
    // An ordinary record has no "d" and counts as not deleted; a deletion has no "a" and yields no
    // attributes.
    record.deleted = object["d"].toBool(false);
    const QJsonObject attributes = object["a"].toObject();
    // Counted before the values are decoded, so an oversized record loads no blobs.
    if (attributes.size() > maxAttributes)
        return StoreError{QStringLiteral("record with too many attributes")};
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (!isName(it.key()))
            return StoreError{QStringLiteral("record with a malformed attribute name")};
        StoreResult<QVariant> value = decodeValue(it.value(), blobs, missingBlob);
        if (!value)
            return StoreError{QStringLiteral("%1: %2").arg(it.key(), value.error())};
        record.attributes.insert(it.key(), *value);
    }
    return record;
}

} // namespace Platform::MirrorRecordCodec
