#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform::Images {

// Pictures larger than this are not decoded (a bound against bombs, far above any photo; the
// same as Qt's own readers allow).
inline constexpr qint64 maximumPixels = 64LL * 1024 * 1024;

// The picture the bytes hold (the first frame of an animation), in any format Qt reads or HEIC;
// a null image when they hold none. With `longestEdge`, a larger picture comes scaled down to
// it (for showing; the bytes stay as they are). A picture of more than `pixelLimit` pixels is
// not decoded.
QImage decode(const QByteArray& data, int longestEdge = 0, qint64 pixelLimit = maximumPixels);

// The type of a file, read from its contents and name: whether it could be told at all, whether
// it is a picture of any kind, and its uniform type identifier ("public.png"), empty for a type
// without one of ours.
struct FileType {
    bool isKnown = false;
    bool isImage = false;
    QString identifier;
};
FileType fileTypeOfFile(const QString& path);

// The type identifier for the GIF type.
inline constexpr const char* gifType = "com.compuserve.gif";

} // namespace Platform::Images
