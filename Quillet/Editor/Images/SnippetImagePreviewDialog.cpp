/*
 * Shows one image file at up to four fifths of the screen, doing all the work in the constructor.
 * A GIF that can be played goes to the label as a running movie, other data as a pixmap, and data
 * without a picture as a line of text.
 */
#include "SnippetImagePreviewDialog.h"

#include "GifPlayback.h"

#include "Platform/Images/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QVBoxLayout>

namespace Quillet {

SnippetImagePreviewDialog::SnippetImagePreviewDialog(const QString& path, QWidget* parent)
    : QDialog(parent), m_picture(new QLabel(this))
{
    setWindowTitle(QFileInfo(path).fileName());
    setAccessibleName(tr("Enlarged image"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(tr("Image"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A screen of 1920 by 1080 gives 1536 by 864.
    const QSize available = (screen() ? screen()->availableSize() : QSize(1200, 900)) * 0.8;
    const auto playback = path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive) ? GifPlayback::modeOf(data)
                                                                                   : GifPlayback::Mode::still;
    if (playback != GifPlayback::Mode::still) {
        auto* bytes = new QBuffer(this);
        bytes->setData(data);
        m_movie = GifPlayback::movie(bytes, playback, this);
        m_picture->setMovie(m_movie);
        m_movie->start();
        return;
    }
    const QImage image = Platform::Images::decode(data, std::max(available.width(), available.height()));
    if (image.isNull()) {
        m_picture->setText(tr("This image cannot be shown."));
        return;
    }
    // Decoding was bounded by the longer side only, so a portrait picture can still be too tall:
    // with 1536 by 864 available, 1024 by 1536 shrinks to 576 by 864 at a pixel ratio of 1.
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.width() > available.width() || pixmap.height() > available.height())
        pixmap = pixmap.scaled(available * pixmap.devicePixelRatio(), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    m_picture->setPixmap(pixmap);
}

} // namespace Quillet
