/*
 * Draws the labeled macros as a two-level tree, section headers with macro rows below, and turns
 * clicks into calls on the list model. Typed search text goes to the model, the model answers with
 * changed, and refresh rebuilds the whole tree from its sections. A row carries its macro string
 * and nothing else of the macro, so the selection handler and the row menu look the macro up again
 * in the model's current sections. While refresh runs, m_refreshing keeps the rebuilding from
 * being taken for a choice by the user.
 */
#include "MacroListView.h"

#include "MacroEditorStyle.h"
#include "MacroListModel.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Library/JtSnippet.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// Holds the macro string on column 0 of a macro row. Section headers have no value here, which is
// how the handlers tell them from rows.
constexpr int MacroRole = Qt::UserRole + 1;


// The label drawn as a tag: outlined in the accent colour with rounded corners.
class LabelTagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Headers have no parent index, and the count sits in column 1; both are drawn the default
        // way.
        if (index.column() != 0 || !index.parent().isValid())
            return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        // The row's background and selection as the style draws them; the text goes in the tag.
        plain.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);
        // The tag is 12 wider than its text, 6 on either side. A text of 60 gives a tag of 72 that
        // starts 8 inside the cell.
        const int width = option.fontMetrics.horizontalAdvance(text) + 12;
        const int height = option.fontMetrics.height() + 4;
        QRect tag(option.rect.left() + 8, option.rect.center().y() - height / 2, width, height);
        // A long label ends 2 before the cell's edge. In a cell from 0 to 199 a text of 300 would
        // reach 319; the tag is cut at 197, which makes it 190 wide and elides the text to 182.
        tag.setRight(std::min(tag.right(), option.rect.right() - 2));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2));
        // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the outline
        // inside the tag.
        painter->drawRoundedRect(QRectF(tag).adjusted(1, 1, -1, -1), 4, 4);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(tag, Qt::AlignCenter, option.fontMetrics.elidedText(text, Qt::ElideRight, tag.width() - 8));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The tag is 4 higher than the font, so the row needs more than the default height to keep
        // neighbouring tags apart.
        size.setHeight(size.height() + 8);
        return size;
    }
};

} // namespace

MacroListView::MacroListView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_model(new MacroListModel(services, this))
{
    setAccessibleName(tr("Labeled Macros"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search labeled macros"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(tr("Labeled Macros"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A stretched last section would override the resize mode of column 1 and take the space meant
    // for the labels.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->setItemDelegate(new LabelTagDelegate(m_list));
    layout->addWidget(m_list);

    connect(m_search, &QLineEdit::textChanged, m_model, &MacroListModel::setSearchTerm);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_refreshing || !item || !item->data(0, MacroRole).isValid())
            return;
        // Copied out of the item before select is called, because a refresh clears the tree and
        // deletes its items.
        const QString macroString = item->data(0, MacroRole).toString();
        for (const auto& section : m_model->sections())
            for (const LabeledMacro& macro : section.macros)
                if (macro.macroString == macroString)
                    return m_model->select(macro);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Empty space and section headers give no menu. A menu that is shown deletes itself on
        // closing; otherwise it would stay a child of the view until the view goes.
        if (QMenu* menu = makeRowMenu(m_list->itemAt(at), this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
    connect(m_model, &MacroListModel::changed, this, &MacroListView::refresh);
    // Called after changed is connected, so that what the model reports during its first reading
    // reaches refresh.
    m_model->follow();
}

void MacroListView::refresh()
{
    // Clearing the tree and setting the current item both emit currentItemChanged; the flag has to
    // cover the two of them.
    m_refreshing = true;
    m_list->clear();
    QTreeWidgetItem* current = nullptr;
    for (const MacroListModel::Section& section : m_model->sections()) {
        auto* header = new QTreeWidgetItem(m_list, {title(section.type)});
        header->setIcon(0, QIcon(symbolPixmap(symbolName(section.type), *this)));
        // Enabled but not selectable, so a header cannot be chosen like a macro.
        header->setFlags(Qt::ItemIsEnabled);
        header->setFirstColumnSpanned(true);
        header->setData(1, Qt::AccessibleTextRole, title(section.type));
        QFont bold = header->font(0);
        bold.setBold(true);
        header->setFont(0, bold);
        for (const LabeledMacro& macro : section.macros) {
            const QString count = MacroListModel::countText(macro, locale());
            auto* row = new QTreeWidgetItem(header, {macro.label, count});
            row->setData(0, MacroRole, macro.macroString);
            row->setData(0, Qt::AccessibleTextRole, macro.label);
            row->setData(0, Qt::AccessibleDescriptionRole, tr("%1 macros").arg(count));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setForeground(1, palette().brush(QPalette::PlaceholderText));
            if (m_model->isSelected(macro))
                current = row;
        }
        // The rows exist by now. The user cannot expand a header, since expanding is switched off
        // in the constructor.
        header->setExpanded(true);
    }
    if (current)
        m_list->setCurrentItem(current);
    m_refreshing = false;
}

void MacroListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The section symbols are drawn in the text colour of the palette.
    if (event->type() == QEvent::PaletteChange && m_list)
        refresh();
}

// Builds the menu without showing it; the parent owns it. Also returns null when the row's macro
// is no longer among the model's sections.
QMenu* MacroListView::makeRowMenu(QTreeWidgetItem* item, QWidget* parent)
{
    if (!item || !item->data(0, MacroRole).isValid())
        return nullptr;
    const QString macroString = item->data(0, MacroRole).toString();
    std::optional<LabeledMacro> row;
    for (const auto& section : m_model->sections())
        for (const LabeledMacro& macro : section.macros)
            if (macro.macroString == macroString)
                row = macro;
    if (!row)
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->addAction(tr("Copy"), menu, [macroString] { QGuiApplication::clipboard()->setText(macroString); });
    menu->addSeparator();
    QMenu* showIn = menu->addMenu(tr("Show in"));
    for (JtSnippet* snippet : MacroListModel::snippetsByTitle(*row)) {
        // The snippet may be deleted while the menu is open; the pointer then turns null instead
        // of dangling.
        const QPointer<JtSnippet> guarded(snippet);
        // A single ampersand in a menu text marks a shortcut letter, so "Q&A" is passed as "Q&&A"
        // to be shown as written. The replacement works on a copy of the title.
        showIn->addAction(QString(snippet->title()).replace(QLatin1Char('&'), QStringLiteral("&&")), menu,
                          [this, guarded] { m_model->showIn(guarded); });
    }
    return menu;
}

} // namespace Quillet
