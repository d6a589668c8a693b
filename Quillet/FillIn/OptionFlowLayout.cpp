/*
 * Breaks a run of layout items into lines by the width available. arrange() does both jobs:
 * heightForWidth() runs it only to measure, setGeometry() runs it again to place, so the measured
 * height and the placed lines follow the same breaks. Items belong to the layout from addItem()
 * until takeAt() hands them out, and the destructor deletes the rest.
 */
#include "OptionFlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace Quillet {

OptionFlowLayout::OptionFlowLayout(QWidget* parent, int itemSpacing, int lineSpacing)
    : QLayout(parent), m_itemSpacing(itemSpacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

OptionFlowLayout::~OptionFlowLayout()
{
    qDeleteAll(m_items);
}

void OptionFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* OptionFlowLayout::takeAt(int index)
{
    // The caller owns what it gets; an index out of range answers null, as QLayout expects at the
    // end of the items.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize OptionFlowLayout::minimumSize() const
{
    // As wide as the widest item and as tall as the tallest: wrapping can reduce a line to one
    // item, but no further.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize OptionFlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        // Widths 40, 50 and 60 with a spacing of 8 add up to 166.
        width += item->sizeHint().width() + (width > 0 ? m_itemSpacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void OptionFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int OptionFlowLayout::arrange(const QRect& rect, bool place) const
{
    const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int top = rect.y();
    qsizetype lineStart = 0;
    while (lineStart < m_items.size()) {
        // Take items while they fit; a line always holds at least one.
        int lineWidth = 0;
        int lineHeight = 0;
        qsizetype lineEnd = lineStart;
        while (lineEnd < m_items.size()) {
            const QSize hint = m_items[lineEnd]->sizeHint();
            // With 100 available and a spacing of 8, widths 40 and 50 make 98 and fit; a following
            // 60 would make 166, so it starts the next line.
            const int widened = lineWidth + (lineEnd > lineStart ? m_itemSpacing : 0) + hint.width();
            if (lineEnd > lineStart && widened > rect.width())
                break;
            lineWidth = widened;
            lineHeight = std::max(lineHeight, hint.height());
            ++lineEnd;
        }
        if (place) {
            // The slack goes before the line: 98 of 100 starts at 2. Right to left, x starts at
            // the line's right end, 98, and walks down to the left edge.
            int x = rightToLeft ? rect.x() + std::min(lineWidth, rect.width())
                                : rect.x() + std::max(0, rect.width() - lineWidth);
            for (qsizetype i = lineStart; i < lineEnd; ++i) {
                const QSize hint = m_items[i]->sizeHint();
                // An item wider than the whole rectangle is cut to it rather than running over the
                // edge.
                const int width = std::min(hint.width(), rect.width());
                if (rightToLeft)
                    x -= width;
                m_items[i]->setGeometry(
                    QRect(x, top + (lineHeight - hint.height()) / 2, width, hint.height()));
                x += rightToLeft ? -m_itemSpacing : width + m_itemSpacing;
            }
        }
        top += lineHeight + m_lineSpacing;
        lineStart = lineEnd;
    }
    // The last line has no gap below it, so one spacing comes off: two lines of 20 with a spacing
    // of 5 use 45.
    return m_items.isEmpty() ? 0 : top - m_lineSpacing - rect.y();
}

} // namespace Quillet
