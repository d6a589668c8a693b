/*
 * Draws the sidebar's rows, edits folder titles in place and handles clicks on a row's shortcut
 * badge. What a row shows comes from the model through its roles. geometry() alone decides where
 * icon, title, badge and count stand; painting, the editor's placement and the click test all use
 * it, so what is drawn and what can be clicked stay together. rowColours() likewise picks the
 * colours of a row in one place, starting from the background against which the others are
 * measured.
 */
#include "CategorySidebarItemView.h"

#include "Platform/Accessibility/FocusFrame.h"
#include "Platform/Symbols/Contrast.h"
#include "Platform/Symbols/Symbols.h"
#include "SidebarListModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace Quillet {

namespace {

constexpr int margin = 6;
constexpr int badgePadding = 4;

QPixmap tinted(const QIcon& icon, int size, qreal ratio, const QColor& colour)
{
    // The size is in logical pixels and `ratio` scales it for the screen: size 16 at ratio 2 asks
    // for 32 by 32 device pixels.
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    // A missing symbol gives a null pixmap, on which a painter cannot be opened. Callers get it
    // back as it is.
    if (pixmap.isNull())
        return pixmap;
    // The symbols are drawn in one colour; they take the palette's so they show in dark mode.
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of what is already there and replaces only the colour, so the
    // symbol's shape and its soft edges survive the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

QColor secondary(const QPalette& palette, qreal opacity)
{
    QColor colour = palette.color(QPalette::PlaceholderText);
    // Multiplies the alpha the palette's colour already has: a colour at 0.8 with opacity 0.75
    // ends at 0.6.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

} // namespace

QColor CategorySidebarItemView::headerColour(const QPalette& palette)
{
    return Platform::Contrast::readable(secondary(palette, 1.0), palette.color(QPalette::Text),
                                        palette.color(QPalette::Base));
}

CategorySidebarItemView::RowColours
CategorySidebarItemView::rowColours(const QPalette& palette, bool selected, bool targeted, bool folder)
{
    using namespace Platform::Contrast;
    const QColor base = palette.color(QPalette::Base);
    const QColor plainText = palette.color(QPalette::Text);
    RowColours colours;
    // Selection wins over being a drop target. The background has to be settled first, since the
    // icon, the count and the badge are fitted to it below.
    if (selected)
        colours.background =
            readableBackground(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText));
    else if (targeted) // a grey no stronger than the title can be read on
        colours.background = nearestReaching(base, secondary(palette, 1.0), 0.75, plainText, textMinimum);
    else
        colours.background = base;
    colours.text = selected ? palette.color(QPalette::HighlightedText) : plainText;
    // On a coloured background the count takes the title's colour. Only a plain row shows it
    // fainter.
    colours.count = selected || targeted
                        ? colours.text
                        : readable(secondary(palette, 0.75), colours.text, colours.background);
    const QColor accent = palette.color(QPalette::Highlight);
    // Folders share the title's colour and the other entries get the accent. On a selected row the
    // accent would be close to the background, so all icons follow the text there.
    colours.icon =
        selected || folder ? colours.text : readable(accent, colours.text, colours.background, symbolMinimum);
    // The badge's tint gives way where it would take from the title's contrast.
    const double badgeMinimum = std::min(textMinimum, ratio(colours.text, colours.background));
    // `badgeMinimum` is never above the contrast the title already has on the row: if that is only
    // 3 and textMinimum is higher, 3 is asked for, as a badge cannot be held to more than its row
    // reaches.
    colours.badge =
        nearestReaching(colours.background, secondary(palette, 1.0), 0.2, colours.text, badgeMinimum);
    return colours;
}

QIcon CategorySidebarItemView::symbolIcon(const QString& symbolName, const QColor& colour)
{
    const QIcon source = Platform::Symbols::icon(symbolName);
    QIcon result;
    // Each size is coloured separately, so that QIcon can choose a near one instead of scaling a
    // single pixmap. Null pixmaps are ignored by addPixmap, and an unknown symbol leaves the icon
    // empty.
    for (int size : {16, 24, 32, 48, 64})
        result.addPixmap(tinted(source, size, 1.0, colour));
    return result;
}

CategorySidebarItemView::CategorySidebarItemView(SidebarListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

// Places the icon at the left, then the count and the badge from the right edge inwards, and
// leaves the rest to the title. A row without a count or shortcut keeps that rectangle null, which
// is how paint() and editorEvent() know there is none.
CategorySidebarItemView::Geometry CategorySidebarItemView::geometry(const QStyleOptionViewItem& option,
                                                                    const QModelIndex& index) const
{
    Geometry result;
    const QFontMetrics& metrics = option.fontMetrics;
    const QRect area = option.rect.adjusted(margin + 4, 0, -(margin + 4), 0);
    // Without a decoration size from the view, the icon is as high as a line of text.
    const int iconSize =
        option.decorationSize.height() > 0 ? option.decorationSize.height() : metrics.height();
    result.icon = QRect(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
    int right = area.right();
    const QString count = index.data(SidebarListModel::CountTextRole).toString();
    if (!count.isEmpty()) {
        const int width = metrics.horizontalAdvance(count);
        // QRect's right() is left + width - 1, hence the + 1. With `right` at 199 and a count 20
        // wide, the count covers 180 to 199 and the next part ends at 174.
        result.count = QRect(right - width + 1, area.top(), width, area.height());
        right = result.count.left() - margin;
    }
    const QString shortcut = index.data(SidebarListModel::ShortcutTextRole).toString();
    if (!shortcut.isEmpty()) {
        // The padding counts on both sides: a shortcut 30 wide gives a badge of 38.
        const int width = metrics.horizontalAdvance(shortcut) + 2 * badgePadding;
        const int height = metrics.height() + 2;
        result.badge = QRect(right - width + 1, area.center().y() - height / 2, width, height);
        right = result.badge.left() - margin;
    }
    // Leaves a gap of `margin` pixels: an icon from 10 to 25 puts the title at 32, with 26 to 31
    // free.
    const int left = result.icon.right() + margin + 1;
    // In a very narrow sidebar the parts can meet. The title then gets width 0 instead of a
    // negative one.
    result.title = QRect(left, area.top(), std::max(0, right - left), area.height());
    return result;
}

void CategorySidebarItemView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    // Fills in the font, text and state of this index. geometry() needs the resulting font
    // metrics, so it is given `item` and not the bare option.
    initStyleOption(&item, index);
    const QPalette& palette = item.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Section rows are headings only: they get no panel, icon, badge or count, and this branch
    // restores the painter itself before leaving.
    if (index.data(SidebarListModel::IsSectionRole).toBool()) {
        QFont font = item.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->setPen(headerColour(palette));
        const QRect text = item.rect.adjusted(margin, 0, -margin, -2);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
        painter->restore();
        return;
    }
    // Selection and hover as the style draws them, without the text.
    QStyleOptionViewItem panel(item);
    panel.text.clear();
    panel.icon = QIcon();
    panel.palette = Platform::Contrast::withReadableSelection(item.palette);
    const QWidget* widget = item.widget;
    // The option may come without a widget, in which case the application's style draws the panel.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const bool selected = item.state & QStyle::State_Selected;
    const bool targeted = index.data(SidebarListModel::TargetedRole).toBool();
    const bool folder = index.data(SidebarListModel::IsFolderRole).toBool();
    const RowColours colours = rowColours(palette, selected, targeted, folder);
    // Painted over the style's panel and before the icon and texts, which would otherwise be
    // covered.
    if (targeted) {
        QPainterPath path;
        path.addRoundedRect(QRectF(item.rect.adjusted(margin, 1, -margin, -1)), 5, 5);
        painter->fillPath(path, colours.background);
    }

    const QColor& text = colours.text;
    const Geometry parts = geometry(item, index);
    const QColor& iconColour = colours.icon;
    // The icon is rendered for the device's own pixel ratio, so that it stays sharp on dense
    // screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = tinted(Platform::Symbols::icon(index.data(SidebarListModel::SymbolRole).toString()),
                                parts.icon.height(), ratio, iconColour);
    if (!icon.isNull())
        painter->drawPixmap(parts.icon, icon);

    painter->setFont(item.font);
    painter->setPen(text);
    // Shortened with an ellipsis to the room geometry() left, so a long title does not run into
    // the badge or the count.
    const QString title =
        item.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, parts.title.width());
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter, title);

    if (!parts.badge.isNull()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(parts.badge), 4, 4);
        painter->fillPath(path, colours.badge);
        painter->setPen(text);
        painter->drawText(parts.badge, Qt::AlignCenter,
                          index.data(SidebarListModel::ShortcutTextRole).toString());
    }
    if (!parts.count.isNull()) {
        painter->setPen(colours.count);
        painter->drawText(parts.count, Qt::AlignRight | Qt::AlignVCenter,
                          index.data(SidebarListModel::CountTextRole).toString());
    }
    painter->restore();
    // Comes after restore(), so the frame is drawn with the painter's original settings and lies
    // on top of the row.
    if (item.state & QStyle::State_HasFocus)
        Platform::Accessibility::drawFocusFrame(*painter, item.rect.adjusted(margin - 2, 0, 2 - margin, 0),
                                                palette, selected);
}

// Asks for no width of its own, only a height. With a text line of 17 and icons of 16, a section
// is 29 high and an entry 27.
QSize CategorySidebarItemView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int line = option.fontMetrics.height();
    if (index.data(SidebarListModel::IsSectionRole).toBool())
        return QSize(0, line + 12);
    return QSize(0, std::max(line, option.decorationSize.height()) + 10);
}

QWidget* CategorySidebarItemView::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    // Returning no editor is what keeps the other entries from being renamed.
    if (!index.data(SidebarListModel::IsFolderRole).toBool())
        return nullptr;
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(tr("Folder title"));
    field->setPlaceholderText(QString());
    m_editor = field;
    return field;
}

void CategorySidebarItemView::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QRect title = geometry(item, index).title;
    const int height = std::min(option.rect.height(), editor->sizeHint().height());
    // Starts 3 pixels left of the title and is 3 wider, so its right edge stays where the title
    // ends. The height is capped at the row's, and the field is centred in it.
    editor->setGeometry(
        QRect(title.left() - 3, option.rect.center().y() - height / 2, title.width() + 3, height));
}

bool CategorySidebarItemView::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    // Only Return stores the title; Tab and leaving the field keep the stored one.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup, such as the field's context menu, leaves
        // the editor open. Any other loss of focus closes it without commitData, so the typed text
        // is dropped.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit closeEditor(editor, NoHint);
        // The event is passed on, as the field has to handle its own loss of focus too.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Caught before the base class, which would store the text and go on to edit the next
        // item.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            emit closeEditor(editor, NoHint);
            return true;
        }
    }
    // Return and Escape are left to the base class, which stores the text for the one and discards
    // it for the other.
    return QStyledItemDelegate::eventFilter(object, event);
}

bool CategorySidebarItemView::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // Laid out again from the same kind of option as in paint(), so the clickable area is the
        // badge as drawn.
        const QRect badge = geometry(item, index).badge;
        // Rows without a shortcut have a null badge and fall through to the base class, as do
        // releases beside the badge.
        if (!badge.isNull() && badge.contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_model.perform(SidebarListModel::RowAction::Settings, m_model.category(index));
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace Quillet
