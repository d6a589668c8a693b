#include "SnippetImagePicture.h"

#include "Platform/Dispatch.h"
#include "Platform/Images/ImageDecoding.h"
#include "Quillet/Library/SnippetImage.h"

#include <QBuffer>
#include <QMovie>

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
    QPointer<SnippetImagePicture> self(this);
    Platform::Dispatch::global([self, data, gif] {
        const QImage picture = Platform::Images::decode(data, displayEdge);
        Platform::Dispatch::mainAsync(self.data(), [self, picture, gif] {
            if (self)
                self->adopt(picture, gif);
        });
    });
}

SnippetImagePicture::~SnippetImagePicture() = default;

void SnippetImagePicture::adopt(const QImage& picture, bool animated)
{
    if (picture.isNull()) {
        m_state = State::undecodable;
        emit stateChanged();
        return;
    }
    m_picture = picture;
    if (animated) {
        m_movieBytes = new QBuffer(this);
        m_movieBytes->setData(m_image->imageData());
        m_movie = new QMovie(m_movieBytes, QByteArray("gif"), this);
        m_movie->setCacheMode(QMovie::CacheAll);
        connect(m_movie, &QMovie::frameChanged, this, &SnippetImagePicture::frameChanged);
        // Loops forever, whatever loop count the file asks for.
        connect(m_movie, &QMovie::finished, m_movie, &QMovie::start);
        m_movie->start();
    }
    m_state = State::loaded;
    emit stateChanged();
}

} // namespace Quillet
