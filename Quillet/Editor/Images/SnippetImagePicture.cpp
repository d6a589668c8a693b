#include "SnippetImagePicture.h"

#include "Platform/Dispatch.h"
#include "Platform/Images/ImageDecoding.h"
#include "Quillet/Library/SnippetImage.h"

#include <QBuffer>
#include <QMovie>
#include <algorithm>

namespace Quillet {

namespace {

// Cells are a few hundred points wide: a picture kept at this size stays sharp on HiDPI screens
// without holding every photo of a snippet at full size.
constexpr int displayEdge = 1024;

} // namespace

SnippetImagePicture::SnippetImagePicture(std::shared_ptr<SnippetImage> image, QObject* parent)
    : QObject(parent), m_image(std::move(image))
{
    const QByteArray data = m_image ? m_image->imageData() : QByteArray();
    const bool gif = m_image && m_image->fileType() == QLatin1String(Platform::Images::gifType);
    // Made here, where the picture may be deleted: the worker only carries it back.
    const Platform::Guard guard(this);
    Platform::Dispatch::global([this, guard, data, gif] {
        QImage picture = Platform::Images::decode(data, displayEdge);
        // A GIF's reader may not know its canvas before decoding, and so cannot scale it.
        if (std::max(picture.width(), picture.height()) > displayEdge)
            picture = picture.scaled(displayEdge, displayEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const auto playback = gif ? GifPlayback::modeOf(data) : GifPlayback::Mode::still;
        Platform::Dispatch::mainAsync(guard, [this, picture, playback] { adopt(picture, playback); });
    });
}

SnippetImagePicture::~SnippetImagePicture() = default;

void SnippetImagePicture::adopt(const QImage& picture, GifPlayback::Mode playback)
{
    if (picture.isNull()) {
        m_state = State::undecodable;
        emit stateChanged();
        return;
    }
    m_picture = picture;
    if (playback != GifPlayback::Mode::still) {
        m_movieBytes = new QBuffer(this);
        m_movieBytes->setData(m_image->imageData());
        m_movie = GifPlayback::movie(m_movieBytes, playback, this);
        connect(m_movie, &QMovie::frameChanged, this, &SnippetImagePicture::frameChanged);
        m_movie->start();
    }
    m_state = State::loaded;
    emit stateChanged();
}

} // namespace Quillet
