/*
 * Paints an image cell and turns mouse gestures into calls on the shared SnippetImagesModel. The
 * cell keeps no selection state: it asks the model while painting, and signals from the model and
 * the picture schedule the repaint. A left press selects and arms a drag, which a long enough move
 * then starts with a file from the model. Model and picture are held by reference and must outlive
 * the cell.
 */
#include "GridItemView.h"

#include "Platform/Symbols/Symbols.h"
#include "RightClickHandler.h"
#include "SnippetImagePicture.h"
#include "SnippetImagesModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace Quillet {

namespace {

constexpr qreal cornerRadius = 8;
constexpr qreal selectionWidth = 4;

// The part of `picture` that covers a square (aspect fill), centred.
QRectF coveringSource(const QSize& picture)
{
    // A 400 by 300 picture gives side 300 and a rectangle at x 50, y 0, so 50 pixels are cut off
    // on the left and on the right.
    const qreal side = std::min(picture.width(), picture.height());
    return {(picture.width() - side) / 2.0, (picture.height() - side) / 2.0, side, side};
}

} // namespace

GridItemView::GridItemView(SnippetImagesModel& model, SnippetImagePicture& picture, QWidget* parent)
    : QWidget(parent), m_model(model), m_picture(picture)
{
    setAccessibleName(tr("Image"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&picture, &SnippetImagePicture::stateChanged, this, qOverload<>(&QWidget::update));
    connect(&picture, &SnippetImagePicture::frameChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &SnippetImagesModel::stateChanged, this, qOverload<>(&QWidget::update));
    // The right press selects first, so that the menu acts on the image pointed at.
    RightClickHandler::install(this, [this] { m_model.select(m_picture.snippetImage()); });
}

void GridItemView::setSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
}

void GridItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    QColor accent = palette().color(QPalette::Highlight);
    QColor background = accent;
    background.setAlphaF(0.5);
    painter.fillRect(square, background);
    // A movie's current frame wins over the still image. While the chosen one is null, the
    // half-transparent accent fill is what shows.
    const QImage frame = m_picture.movie() ? m_picture.movie()->currentImage() : m_picture.image();
    if (!frame.isNull())
        painter.drawImage(square, frame, coveringSource(frame.size()));
    if (m_model.isSelected(m_picture.snippetImage())) {
        painter.setClipping(false);
        painter.setPen(QPen(accent, selectionWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half its width, 2, is taken off: in a 100 pixel cell
        // the path runs from 2 to 98 and the stroke fills the outer 4 pixels.
        const qreal inset = selectionWidth / 2;
        painter.drawRoundedRect(square.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    }
}

void GridItemView::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not travel on to the parent; a right press has already
    // selected the image in the event filter.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_model.select(m_picture.snippetImage());
    if (parentWidget())
        parentWidget()->setFocus(Qt::MouseFocusReason); // the grid takes the keys from here on
    m_pressed = true;
    m_pressedAt = event->position().toPoint();
    event->accept();
}

void GridItemView::mouseMoveEvent(QMouseEvent* event)
{
    // No release handler clears m_pressed, so the live button state is tested too.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // With a start distance of 10, a move of 6 across and 5 down counts as 11 and begins the drag.
    if ((event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared first, because the drag can run its own event loop and one press is to start one
    // drag.
    m_pressed = false;
    startDrag();
}

void GridItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_model.select(m_picture.snippetImage());
    m_model.enlarge(m_picture.snippetImage());
}

void GridItemView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard has not been selected by a right press.
    m_model.select(m_picture.snippetImage());
    QMenu menu(this);
    // Fetched once and captured by value, so both actions work on the image the menu was opened
    // for.
    const auto image = m_picture.snippetImage();
    menu.addAction(Platform::Symbols::icon(QStringLiteral("eye")), tr("Enlarge"), this,
                   [this, image] { m_model.enlarge(image); });
    menu.addSeparator();
    menu.addAction(Platform::Symbols::icon(QStringLiteral("minus")), tr("Remove"), this,
                   [this, image] { m_model.remove(image); });
    menu.exec(event->globalPos());
    event->accept();
}

void GridItemView::startDrag()
{
    // The file is made when the drag begins; without it there is nothing to hand out.
    const QString path = m_model.dragFile(m_picture.snippetImage());
    if (path.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage picture = m_picture.image();
    if (!picture.isNull()) {
        // A 150 pixel cell gives 96 and a 60 pixel cell gives 60; the lower bound of 1 keeps the
        // size usable while m_size is still 0.
        const int side = std::min(96, std::max(1, m_size));
        drag->setPixmap(
            QPixmap::fromImage(picture.copy(coveringSource(picture.size()).toRect())
                                   .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Copy is the one action offered, so a receiver is not invited to move the file out of its
    // folder.
    drag->exec(Qt::CopyAction);
}

} // namespace Quillet
