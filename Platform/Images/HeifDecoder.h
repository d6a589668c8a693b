#pragma once

#include <QByteArray>
#include <QImage>

namespace Platform::Images {

// Whether the bytes start like a HEIF file (an "ftyp" box of a HEIF brand).
bool looksLikeHeif(const QByteArray& data);
// The primary picture of a HEIF/HEIC file; a null image when it cannot be decoded or is larger
// than `maximumPixels`.
QImage decodeHeif(const QByteArray& data, qint64 maximumPixels);

} // namespace Platform::Images
