#pragma once

#include "MirrorClock.h"
#include "StoreResult.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace Platform {

// One saved change of one object as it travels between devices: the attributes that changed with
// their new values (an invalid QVariant is a missing value), or a tombstone for a deletion.
struct MirrorRecord {
    QString entity;
    QString uuid;
    QVariantMap attributes;
    bool deleted = false;
    MirrorClockTime clock;

    const QString& deviceId() const { return clock.deviceId; }
    bool operator==(const MirrorRecord& other) const = default;
};

// Where values too large to repeat in every record are kept, once per content.
struct MirrorBlobAccess {
    // Stores the bytes and returns their content hash.
    std::function<StoreResult<QString>(const QByteArray&)> store;
    // The bytes of a hash, or an error; `missing` tells a value that has not arrived yet.
    std::function<StoreResult<QByteArray>(const QString& hash, qint64 size, bool* missing)> load;
};

namespace MirrorRecordCodec {

// Byte values from this size on are stored as blobs.
constexpr qsizetype blobThreshold = 16 * 1024;

// One line of a journal file, without the line break.
StoreResult<QByteArray> encode(const MirrorRecord& record, const MirrorBlobAccess& blobs);
// `missingBlob` is set when the record refers to a value that is not there (yet).
StoreResult<MirrorRecord> decode(const QByteArray& line, const MirrorBlobAccess& blobs,
                                 bool* missingBlob = nullptr);

} // namespace MirrorRecordCodec

} // namespace Platform
