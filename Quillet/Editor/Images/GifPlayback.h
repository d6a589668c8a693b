#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;
class QMovie;
class QObject;

namespace Quillet {

// How a GIF may play without its frames outgrowing memory. A small file can describe a huge
// canvas and thousands of frames: every frame is decoded at the canvas's full size, and a movie
// that keeps its frames keeps each one. Such a GIF shows its first frame only.
class GifPlayback {
public:
    enum class Mode {
        still,    // too large a canvas or too many frames to play
        cached,   // every frame kept once decoded: smooth, and all frames together stay small
        uncached, // each frame decoded when it shows: memory for one frame only
    };

    static constexpr qint64 maximumCanvasPixels = 2048LL * 2048;
    static constexpr int maximumFrames = 1000;
    static constexpr qint64 maximumCacheBytes = 64LL * 1024 * 1024;

    // The mode for a GIF of this canvas and number of frames (a frame count of 0 or less
    // tells an unreadable file).
    static Mode modeFor(QSize canvas, int frames);
    // The mode for these bytes; reads the canvas and counts the frames without decoding them.
    static Mode modeOf(const QByteArray& gif);
    // A movie playing `device`'s GIF in `mode` (not still), looping forever, owned by `parent`.
    static QMovie* movie(QIODevice* device, Mode mode, QObject* parent);
};

} // namespace Quillet
