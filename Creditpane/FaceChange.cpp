/*
 * Plays a timed transition as a child widget that covers the whole window. The constructor starts
 * an animation that writes the `progress` property from 0 to 1; a write schedules a repaint, and
 * painting asks `frame` where the pictures stand at that moment and how opaque they are. What is
 * drawn follows from the stored pieces, the widget's size and that one progress value, so a moment
 * can be worked out without running the animation.
 */
#include "FaceChange.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace Creditpane {

namespace {

QRectF between(const QRectF& from, const QRectF& to, qreal t)
{
    // Linear in t, where 0 gives `from` and 1 gives `to`: an x going from 10 to 30 is 15 at t =
    // 0.25.
    return {from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
            from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t};
}

QRectF scaledAboutCentre(const QRectF& rect, qreal scale)
{
    QRectF scaled(0, 0, rect.width() * scale, rect.height() * scale);
    scaled.moveCenter(rect.center());
    return scaled;
}

} // namespace

std::pair<QPixmap, QRect> FaceChange::capture(QWidget* widget, QWidget* window)
{
    // isVisibleTo ignores whether the window itself is on screen yet. The empty result has a null
    // pixmap, which painting skips.
    if (!widget || !widget->isVisibleTo(window))
        return {};
    return {widget->grab(), QRect(widget->mapTo(window, QPoint()), widget->size())};
}

FaceChange::FaceChange(QList<Piece> pieces, int milliseconds, QWidget* window)
    : QWidget(window), m_pieces(std::move(pieces))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    m_animation = new QPropertyAnimation(this, "progress", this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(milliseconds);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        // This runs inside the animation's own signal.
        hide();
        // The animation is a child of this widget, so deleting at once would destroy it while it
        // is still emitting; the event loop does it later.
        deleteLater();
    });
    // A child added to a window that is already visible stays hidden until shown, and raise puts
    // it above its siblings.
    show();
    raise();
    m_animation->start();
}

void FaceChange::setProgress(qreal progress)
{
    m_progress = progress;
    update();
}

// With duplicate names the first piece wins; an unknown name gives empty rectangles with both
// opacities 0.
FaceChange::Frame FaceChange::frame(const QString& name) const
{
    for (const Piece& piece : m_pieces)
        if (piece.name == name)
            return frame(piece);
    return {};
}

FaceChange::Frame FaceChange::frame(const Piece& piece) const
{
    const qreal t = m_progress;
    // The starting point for all motions is a cross-fade in place, the opacities adding up to 1.
    // The cases below change rectangles only, so `fade` has nothing to add.
    Frame frame{piece.beforeRect, 1 - t, piece.afterRect, t};
    switch (piece.motion) {
    case Motion::glide:
    {
        // The same name moves from its old line to its new one, changing its look on the way;
        // each picture keeps its size, as a name is not stretched.
        const QPointF at = between(piece.beforeRect, piece.afterRect, t).topLeft();
        frame.beforeRect = QRectF(at, QSizeF(piece.beforeRect.size()));
        frame.afterRect = QRectF(at, QSizeF(piece.afterRect.size()));
        break;
    }
    case Motion::scale:
        // At t = 0.25 the old picture has 75% of its size and the new one 25%, each about its own
        // centre.
        frame.beforeRect = scaledAboutCentre(piece.beforeRect, 1 - t);
        frame.afterRect = scaledAboutCentre(piece.afterRect, t);
        break;
    case Motion::slideTrailing: {
        // The distance from a piece's left edge to the right edge of this widget, so that it ends
        // just out of view: with width 400 and left 100 it is 300, and halfway through the old
        // picture stands at 250.
        const qreal away = width() - piece.beforeRect.left();
        const qreal in = width() - piece.afterRect.left();
        frame.beforeRect = piece.beforeRect.translated(away * t, 0);
        frame.afterRect = QRectF(piece.afterRect).translated(in * (1 - t), 0);
        break;
    }
    case Motion::slideBottom: {
        const qreal away = height() - piece.beforeRect.top();
        const qreal in = height() - piece.afterRect.top();
        frame.beforeRect = piece.beforeRect.translated(0, away * t);
        frame.afterRect = QRectF(piece.afterRect).translated(0, in * (1 - t));
        break;
    }
    case Motion::fade:
        break;
    }
    return frame;
}

void FaceChange::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Hides the window beneath, whose new face would otherwise show through the half-transparent
    // pictures.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Piece& piece : m_pieces) {
        const Frame now = frame(piece);
        if (!piece.before.isNull() && now.beforeOpacity > 0) {
            // The painter keeps its opacity from one picture to the next, so it is set before both
            // draws.
            painter.setOpacity(now.beforeOpacity);
            painter.drawPixmap(now.beforeRect, piece.before, piece.before.rect());
        }
        if (!piece.after.isNull() && now.afterOpacity > 0) {
            painter.setOpacity(now.afterOpacity);
            painter.drawPixmap(now.afterRect, piece.after, piece.after.rect());
        }
    }
}

} // namespace Creditpane
