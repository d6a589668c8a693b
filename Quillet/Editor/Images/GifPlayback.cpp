#include "GifPlayback.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>

namespace Quillet {

GifPlayback::Mode GifPlayback::modeFor(QSize canvas, int frames)
{
    if (!canvas.isValid() || frames <= 0 || frames > maximumFrames)
        return Mode::still;
    const qint64 pixels = qint64(canvas.width()) * canvas.height();
    if (pixels > maximumCanvasPixels)
        return Mode::still;
    return pixels * 4 * frames <= maximumCacheBytes ? Mode::cached : Mode::uncached;
}

namespace {

// The logical screen of the header: every frame is decoded onto a picture of this size. The
// reader's own size() may report a frame's size instead when the screen is far larger.
QSize logicalScreen(const QByteArray& gif)
{
    if (gif.size() < 10 || !(gif.startsWith("GIF87a") || gif.startsWith("GIF89a")))
        return {};
    const auto le16 = [&gif](int at) { return int(uchar(gif[at])) | int(uchar(gif[at + 1])) << 8; };
    return {le16(6), le16(8)};
}

} // namespace

GifPlayback::Mode GifPlayback::modeOf(const QByteArray& gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QByteArray("gif"));
    QSize canvas = logicalScreen(gif);
    if (canvas.isEmpty()) // a screen of 0 takes the first frame's size
        canvas = reader.size();
    // Checked before counting: a canvas too large to play needs no count.
    if (modeFor(canvas, 1) == Mode::still)
        return Mode::still;
    return modeFor(canvas, reader.imageCount());
}

QMovie* GifPlayback::movie(QIODevice* device, Mode mode, QObject* parent)
{
    auto* movie = new QMovie(device, QByteArray("gif"), parent);
    movie->setCacheMode(mode == Mode::cached ? QMovie::CacheAll : QMovie::CacheNone);
    // Loops forever, whatever loop count the file asks for.
    QObject::connect(movie, &QMovie::finished, movie, &QMovie::start);
    return movie;
}

} // namespace Quillet
