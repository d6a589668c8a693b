#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace Creditpane {

// The about window turning from one face to the other, drawn over the window from pictures of
// both faces: names glide between the title and subtitle lines, the image shrinks away as the
// other grows in, the description slides off to the trailing edge and the new one in, the
// buttons sink away and rise. The window beneath already shows the new face; clicks go
// through. It deletes itself at the end.
class FaceChange : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    enum class Motion { glide, scale, slideTrailing, slideBottom, fade };
    // One piece of the window, as it was and as it is.
    struct Piece {
        QString name;
        Motion motion;
        QPixmap before;
        QRect beforeRect;
        QPixmap after;
        QRect afterRect;
    };
    // A picture of `widget` and its place in `window`; nothing for a hidden or missing widget.
    static std::pair<QPixmap, QRect> capture(QWidget* widget, QWidget* window);

    FaceChange(QList<Piece> pieces, int milliseconds, QWidget* window);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QPropertyAnimation* animation() const { return m_animation; }
    // Where a piece's old and new pictures are drawn now, and how opaque each is.
    struct Frame {
        QRectF beforeRect;
        qreal beforeOpacity = 0;
        QRectF afterRect;
        qreal afterOpacity = 0;
    };
    Frame frame(const QString& name) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Frame frame(const Piece& piece) const;

    QList<Piece> m_pieces;
    qreal m_progress = 0;
    QPropertyAnimation* m_animation;
};

} // namespace Creditpane
