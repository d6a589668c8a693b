/*
 * Draws a snippet row in layers: the style paints the background and selection, then the delegate
 * paints symbols, texts and capsule over it, and the focus frame comes last. titleLine computes
 * the geometry of the first line for both painting and tool tips, so the two agree on where the
 * title is and when it is cut short. Colours are derived from the palette by rowColors and
 * capsuleColors, which adjust them for contrast on a selection. Parts marked as covered for one
 * row are left out, because inline fields show them there.
 */
#include "SnippetListItemDelegate.h"

#include "Platform/Accessibility/FocusFrame.h"
#include "Platform/Dispatch.h"
#include "Platform/Symbols/Contrast.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Values/EnumCases.h"
#include "Quillet/Values/SnippetType.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetListFormatters.h"
#include "SnippetsListItemModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace Quillet {

namespace {

constexpr int horizontalPadding = 6;
constexpr int bottomInset = 5;
constexpr int lineSpacing = 2; // 2.5 points, rounded to whole pixels
constexpr int capsulePadding = 8;

QIcon symbolIcon(const QString& name, const QStyle* style)
{
    QIcon icon = Platform::Symbols::icon(name);
    if (!icon.isNull())
        return icon;
    // Symbols without an image of their own take the closest standard one.
    if (name == u"trash")
        return style->standardIcon(QStyle::SP_TrashIcon);
    if (name == u"rectangle.stack")
        return style->standardIcon(QStyle::SP_FileDialogListView);
    // Other names without an image, folder symbols among them, end up with the standard directory
    // icon.
    return style->standardIcon(QStyle::SP_DirIcon);
}

// Symbols are monochrome: drawn in the colour of the text beside them, so they follow the
// palette in light and dark.
QPixmap tinted(const QString& name, const QSize& size, const QColor& color, qreal ratio, const QStyle* style)
{
    // Each drawn symbol is kept, tinted, as the rows repeat a handful of them.
    static QHash<QString, QPixmap> cache;
    // The key holds the name and what shapes the pixels: size, colour with its alpha, and device
    // pixel ratio. Moving a window to a screen with another ratio therefore makes a new entry
    // instead of scaling an old one.
    const QString cacheKey = QStringLiteral("%1|%2x%3|%4|%5")
                                 .arg(name)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(color.rgba())
                                 .arg(ratio);
    auto found = cache.find(cacheKey);
    if (found == cache.end()) {
        QPixmap pixmap = symbolIcon(name, style).pixmap(size, ratio);
        // A null pixmap cannot be painted on. It is still cached, and paintSymbol then draws
        // nothing for it.
        if (!pixmap.isNull()) {
            QPainter tint(&pixmap);
            // SourceIn keeps the symbol's shape and swaps its colour: the fill shows only where
            // the symbol is opaque, and the alpha of `color` carries over, so dimmed symbols come
            // out translucent.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), color);
        }
        // The cache is emptied before the insert, not after it, because clearing invalidates
        // iterators and `found` is read below. It holds at most 257 entries.
        if (cache.size() > 256)
            cache.clear();
        found = cache.insert(cacheKey, pixmap);
    }
    return *found;
}

void paintSymbol(QPainter* painter, const QRect& rect, const QString& name, const QColor& color,
                 const QStyle* style)
{
    const QPixmap pixmap = tinted(name, rect.size(), color, painter->device()->devicePixelRatioF(), style);
    if (pixmap.isNull())
        return;
    // A pixmap's size is in device pixels while the painter works in logical ones: 32 pixels at
    // ratio 2 cover 16. An icon may also return less than the size asked for, so the result is
    // centred in `rect` rather than stretched to it.
    const QSize logical = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
    QRect target(QPoint(0, 0), logical);
    target.moveCenter(rect.center());
    painter->drawPixmap(target, pixmap);
}

// Details and counts: the text colour at 60 %, or stronger where that would not read.
QColor secondary(const QColor& text, const QColor& background)
{
    QColor color = text;
    color.setAlphaF(0.6f);
    return Platform::Contrast::readable(color, text, background);
}

} // namespace

SnippetListItemDelegate::SnippetListItemDelegate(SettingsController& settings, QObject* parent)
    : QStyledItemDelegate(parent), m_settings(settings)
{
}

QIcon SnippetListItemDelegate::tintedSymbol(const QString& name, const QColor& color, const QSize& size,
                                            qreal ratio)
{
    return QIcon(tinted(name, size, color, ratio, QApplication::style()));
}

SnippetListItemDelegate::RowColors
SnippetListItemDelegate::rowColors(const QPalette& palette, QPalette::ColorGroup group, bool selected)
{
    RowColors colors;
    // The text colour is settled first, because the background of a selected row is adjusted to
    // suit it, and the secondary colour then depends on both.
    colors.text = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    colors.background = selected ? Platform::Contrast::readableBackground(palette.color(group, QPalette::Highlight),
                                                                          colors.text)
                                 : palette.color(group, QPalette::Base);
    colors.secondary = secondary(colors.text, colors.background);
    return colors;
}

SnippetListItemDelegate::CapsuleColors SnippetListItemDelegate::capsuleColors(const QPalette& palette,
                                                                              QPalette::ColorGroup group,
                                                                              bool selected, qreal weight)
{
    using namespace Platform::Contrast;
    const RowColors row = rowColors(palette, group, selected);
    CapsuleColors colors{blended(row.background, row.text, weight), row.text, {}};
    // On a selection the tinted capsule may not leave the text enough contrast (white on a
    // middle blue); it then looks as on a plain row, and a tint too strong for the palette's
    // text is lightened.
    if (ratio(colors.fill, colors.text) < textMinimum) {
        // Text and fill are replaced together; keeping the highlighted text colour on a fill made
        // for a plain row could lose the contrast again.
        const QColor base = palette.color(group, QPalette::Base);
        colors.text = palette.color(group, QPalette::Text);
        colors.fill = nearestReaching(base, colors.text, weight, colors.text, textMinimum);
    }
    // Derived last, so that it matches the final pair, whichever branch chose it.
    colors.secondary = secondary(colors.text, colors.fill);
    return colors;
}

QFont SnippetListItemDelegate::headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFont SnippetListItemDelegate::subheadlineFont(const QFont& base, bool bold)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1 and keeps its size; one of 10 points
    // becomes 9.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(bold);
    return font;
}

QString SnippetListItemDelegate::useCountText(const QModelIndex& index) const
{
    const qint64 count = index.data(SnippetsListItemModel::UseCountRole).toLongLong();
    // An empty result means "show no count": titleLine then reserves no room for it and paint
    // draws none.
    if (!m_settings.showSnippetUseCount() || count < 1)
        return {};
    return SnippetListFormatters::countText(count);
}

SnippetListItemDelegate::TitleLine SnippetListItemDelegate::titleLine(const QStyleOptionViewItem& option,
                                                                      const QModelIndex& index) const
{
    // Without a model, or with one of another class, the row is laid out as if folders were shown.
    // paint makes the same choice, and the two must stay in step or the lines would not fit the
    // computed height.
    const bool showCategory = index.model() && qobject_cast<const SnippetsListItemModel*>(index.model())
                                  ? static_cast<const SnippetsListItemModel*>(index.model())->showCategory()
                                  : true;
    const QFontMetrics headline(headlineFont(option.font));
    const QFontMetrics subheadline(subheadlineFont(option.font, true));
    const bool image =
        index.data(SnippetsListItemModel::TypeRole).toLongLong() == rawValue(SnippetType::image);
    const bool inTrash = index.data(SnippetsListItemModel::DeletionDateRole).toDateTime().isValid();
    // The title line is always there; an image adds a line for its size, and a folder or deletion
    // date adds one more. An image in a list showing folders thus has three.
    const int lines = 1 + (image ? 1 : 0) + (showCategory || inTrash ? 1 : 0);
    // With a headline 16 pixels high, a subheadline of 14 and three lines, this gives 16 + 2 * (14
    // + 2) = 48.
    const int height = headline.height() + (lines - 1) * (subheadline.height() + lineSpacing);
    const QRect content = option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, -bottomInset);
    // The block is centred vertically in the content area: 48 pixels in 55 start 3 below its top.
    // In a row too low for the block, max keeps it at the top instead of moving it above the row.
    const int top = content.top() + std::max(0, (content.height() - height) / 2);
    const int lineHeight = headline.height();

    TitleLine line;
    line.badge = QRect(content.left(), top, lineHeight, lineHeight);
    // The line is filled from the right: the count first, then the capsule, and the title gets
    // what remains.
    int right = content.right();
    if (!showCategory) {
        const QString count = useCountText(index);
        if (!count.isEmpty()) {
            const int width = subheadline.horizontalAdvance(count);
            // QRect::right() is the last pixel inside, hence the + 1. With right at 193 and a
            // width of 20, the count covers 174 to 193 and right moves to 167, which leaves a gap
            // of 6 pixels.
            line.useCount = QRect(right - width + 1, top, width, lineHeight);
            right -= width + 6;
        }
    }
    const QString abbreviation = index.data(SnippetsListItemModel::AbbreviationRole).toString();
    // An empty abbreviation still takes the width of four spaces, which leaves room for the "+"
    // and for a field placed there. The place is reserved even when paint draws no capsule in it.
    const int capsuleWidth = (abbreviation.isEmpty() ? subheadline.horizontalAdvance(QStringLiteral("    "))
                                                     : subheadline.horizontalAdvance(abbreviation)) +
                             capsulePadding + 4;
    line.abbreviation = QRect(right - capsuleWidth + 1, top + 1, capsuleWidth, lineHeight - 2);
    const int titleLeft = line.badge.right() + 1 + lineSpacing + 2;
    // In a very narrow row the capsule may reach past the title's start; max then gives a width of
    // 0 instead of a negative one.
    line.title = QRect(titleLeft, top, std::max(0, line.abbreviation.left() - 6 - titleLeft), lineHeight);
    return line;
}

QSize SnippetListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view may ask before the option has a width; 200 then stands in for it.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200,
                 index.data(SnippetsListItemModel::RowHeightRole).toInt());
}

void SnippetListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    // This fills in text and icon from the index, so they have to be cleared after it, not before;
    // otherwise the style would draw them beneath the delegate's own.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.state &= ~QStyle::State_HasFocus; // drawn below, always
    background.palette = Platform::Contrast::withReadableSelection(option.palette);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const RowColors colors = rowColors(option.palette, group, selected);
    const QColor& text = colors.text;
    const QColor& dim = colors.secondary;
    const TitleLine line = titleLine(option, index);
    const auto* model = qobject_cast<const SnippetsListItemModel*>(index.model());
    const bool showCategory = model ? model->showCategory() : true;
    // A persistent index follows its row when others are inserted or removed above it. The
    // default, invalid one covers nothing.
    const bool covered = m_covered.index.isValid() && m_covered.index == index;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(covered && m_covered.badge))
        paintSymbol(painter, line.badge.adjusted(1, 1, -1, -1),
                    index.data(SnippetsListItemModel::TypeSymbolRole).toString(), text, style);

    const QFont headline = headlineFont(option.font);
    painter->setFont(headline);
    painter->setPen(text);
    if (!(covered && m_covered.title)) {
        // Elided with the headline font to the width from titleLine, the same measure helpEvent
        // uses to decide whether the title needs a tool tip.
        const QString title = QFontMetrics(headline).elidedText(index.data(Qt::DisplayRole).toString(),
                                                                Qt::ElideRight, line.title.width());
        painter->drawText(line.title, Qt::AlignLeft | Qt::AlignVCenter, title);
    }

    // The capsule: read-only, or the offered field when the add button is not hidden.
    const QString abbreviation = index.data(SnippetsListItemModel::AbbreviationRole).toString();
    const QFont subBold = subheadlineFont(option.font, true);
    painter->setFont(subBold);
    const bool alwaysEditable = !m_settings.hideAbbreviationAddButton();
    if ((!abbreviation.isEmpty() || alwaysEditable) && !(covered && m_covered.abbreviation)) {
        // A capsule that can be edited at any time gets the stronger tint, 0.3 instead of 0.1.
        const CapsuleColors capsuleColor =
            capsuleColors(option.palette, group, selected, alwaysEditable ? 0.3 : 0.1);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(line.abbreviation).adjusted(3.5, 0, 0, 0), 4, 4);
        painter->fillPath(capsule, capsuleColor.fill);
        painter->setPen(capsuleColor.text);
        // The insets of 8 and 3 take 11 pixels off a capsule that is 12 wider than its text: a
        // text of 40 gets a capsule of 52 and an area of 41, so it is not clipped.
        painter->drawText(line.abbreviation.adjusted(capsulePadding, 0, -3, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, abbreviation);
        if (abbreviation.isEmpty()) {
            painter->setPen(capsuleColor.secondary);
            painter->drawText(line.abbreviation, Qt::AlignCenter, QStringLiteral("+"));
        }
    }
    // titleLine sets this rectangle only when folders are hidden; otherwise the count goes at the
    // end of the folder line below. The bold font set for the capsule is still in force here.
    if (!line.useCount.isEmpty()) {
        painter->setPen(dim);
        painter->drawText(line.useCount, Qt::AlignRight | Qt::AlignVCenter, useCountText(index));
    }

    // The details line.
    const QFont sub = subheadlineFont(option.font, false);
    const QFontMetrics subMetrics(sub);
    QRect details(line.badge.left(), line.badge.bottom() + 1 + lineSpacing,
                  option.rect.width() - 2 * horizontalPadding, subMetrics.height());
    painter->setFont(sub);
    painter->setPen(dim);
    const QString size = index.data(SnippetsListItemModel::SizeRole).toString();
    if (!size.isEmpty()) {
        painter->drawText(details, Qt::AlignLeft | Qt::AlignVCenter, size);
        // The size takes a line of its own, so whatever follows moves down one; without a size it
        // stays on the first details line.
        details.translate(0, subMetrics.height() + lineSpacing);
    }
    const QDateTime deleted = index.data(SnippetsListItemModel::DeletionDateRole).toDateTime();
    const QRect symbol(details.left(), details.top(), details.height(), details.height());
    const QRect words = details.adjusted(details.height() + lineSpacing + 2, 0, 0, 0);
    // The deletion date takes the place of the folder and shows even where folders are hidden.
    if (deleted.isValid()) {
        paintSymbol(painter, symbol.adjusted(1, 1, -1, -1), QStringLiteral("trash"), dim, style);
        painter->drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                          SnippetListFormatters::relativeDateText(deleted, Platform::Dispatch::now()));
    } else if (showCategory) {
        paintSymbol(painter, symbol.adjusted(1, 1, -1, -1),
                    index.data(SnippetsListItemModel::FolderSymbolRole).toString(), dim, style);
        const QString count = useCountText(index);
        // The count's width plus a gap of 6 is kept free at the right, so that a long folder title
        // is elided before it reaches the number.
        const int countWidth = count.isEmpty() ? 0 : QFontMetrics(subBold).horizontalAdvance(count) + 6;
        painter->drawText(words.adjusted(0, 0, -countWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          subMetrics.elidedText(index.data(SnippetsListItemModel::FolderTitleRole).toString(),
                                                Qt::ElideRight, words.width() - countWidth));
        if (!count.isEmpty()) {
            painter->setFont(subBold);
            painter->drawText(words, Qt::AlignRight | Qt::AlignVCenter, count);
        }
    }
    // Restored before the focus frame, so that the frame does not inherit the pen, font and
    // antialiasing used for the row.
    painter->restore();
    if (option.state & QStyle::State_HasFocus)
        Platform::Accessibility::drawFocusFrame(*painter, option.rect, option.palette, selected);
}

bool SnippetListItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const TitleLine line = titleLine(option, index);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(headlineFont(option.font));
        // The tip is tied to the title's rectangle, so it goes away when the mouse leaves it. Over
        // a title shown in full, a tip left from another row is hidden. Elsewhere in the row the
        // base class decides.
        if (line.title.contains(event->pos())) {
            if (metrics.horizontalAdvance(title) > line.title.width())
                QToolTip::showText(event->globalPos(), title, view->viewport(), line.title);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace Quillet
