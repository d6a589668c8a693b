/*
 * Shows formatted text in a wrapping label whose height follows its width. Both size hints ask
 * heightForWidth() at the current width, so a new text and a new width each call updateGeometry()
 * to make the parent layout ask again.
 */
#include "PreviewTextView.h"

#include "Platform/Text/AttributedString.h"

#include <QResizeEvent>
#include <QTextDocument>

namespace Quillet {

PreviewTextView::PreviewTextView(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Gives way in width, never in height: the lines wrap and all of them show.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(tr("Preview"));
}

void PreviewTextView::setText(const Platform::AttributedString& text)
{
    QLabel::setText(text.document().toHtml());
    // A screen reader gets the plain characters, not the HTML set on the label.
    setAccessibleDescription(text.string());
    updateGeometry();
}

QSize PreviewTextView::minimumSizeHint() const
{
    // Without a width there is nothing to wrap at, so QLabel's own hint stands in.
    if (width() <= 0)
        return QLabel::minimumSizeHint();
    return {0, heightForWidth(width())};
}

QSize PreviewTextView::sizeHint() const
{
    return width() <= 0 ? QLabel::sizeHint() : QSize(QLabel::sizeHint().width(), heightForWidth(width()));
}

void PreviewTextView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Height changes are left out: they follow from the hints and would only ask for another
    // layout.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

} // namespace Quillet
