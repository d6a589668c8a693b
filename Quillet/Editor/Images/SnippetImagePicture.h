#pragma once

#include "GifPlayback.h"

#include <QImage>
#include <QObject>
#include <memory>

class QBuffer;
class QMovie;

namespace Quillet {

class SnippetImage;

// The picture of one image of an image snippet, decoded off the main thread: a still image,
// and for a GIF also a movie that plays in a loop, unless it is too large to play. Main thread.
class SnippetImagePicture : public QObject {
    Q_OBJECT
public:
    enum class State { loading, loaded, undecodable };

    explicit SnippetImagePicture(std::shared_ptr<SnippetImage> image, QObject* parent = nullptr);
    ~SnippetImagePicture() override;

    const std::shared_ptr<SnippetImage>& snippetImage() const { return m_image; }
    State state() const { return m_state; }
    // The picture (a GIF's first frame), at most 1024 pixels on its longest edge; null until
    // loaded.
    const QImage& image() const { return m_picture; }
    bool isAnimated() const { return m_movie != nullptr; }
    // The playing GIF; null for other pictures and until loaded.
    QMovie* movie() const { return m_movie; }

signals:
    // Loaded, or found undecodable.
    void stateChanged();
    // Another frame of the GIF is showing.
    void frameChanged();

private:
    void adopt(const QImage& picture, GifPlayback::Mode playback);

    std::shared_ptr<SnippetImage> m_image;
    State m_state = State::loading;
    QImage m_picture;
    QBuffer* m_movieBytes = nullptr;
    QMovie* m_movie = nullptr;
};

} // namespace Quillet
