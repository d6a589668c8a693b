/*
 * Shows the sidebar model as a flat, always expanded tree and turns mouse, keyboard, drag and menu
 * input into calls on the model and the drop delegate. Selection runs both ways: showSelection()
 * copies the model's selected entry into the view, listSelectionChanged() sends the user's choice
 * back, and a flag keeps the first from triggering the second. A drag is either a folder of this
 * very list, answered here with an insertion line and a reorder, or something else, which the drop
 * delegate judges. Section titles are kept out of the keyboard's way.
 */
#include "SidebarTreeView.h"

#include "CategoryDropDelegate.h"
#include "CategorySidebarItemView.h"
#include "Quillet/Editor/Menus/SnippetDragPayload.h"
#include "Quillet/Library/JtCategory.h"
#include "SidebarListModel.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

namespace Quillet {

SidebarTreeView::SidebarTreeView(SidebarListModel& model, CategoryDropDelegate& drops, QWidget* parent)
    : QTreeView(parent), m_model(model), m_drops(drops), m_rows(new CategorySidebarItemView(model, this))
{
    setAccessibleName(tr("Library"));
    setModel(&model);
    setItemDelegate(m_rows);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // Nobody can open or close a section by hand, so expandAll() here and after each new section
    // is what keeps the entries visible.
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    expandAll();
    // An invalid parent means that a section row itself was added, and new rows start out
    // collapsed. Entries added to a section that is already open need nothing.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& section) {
        if (!section.isValid())
            expandAll();
    });
    connect(&model, &QAbstractItemModel::layoutChanged, this, &SidebarTreeView::showSelection);
    connect(&model, &SidebarListModel::selectedCategoryChanged, this, &SidebarTreeView::showSelection);
    connect(&model, &SidebarListModel::renameRequested, this, [this](const QModelIndex& index) {
        setCurrentIndex(index);
        edit(index);
    });
    // Must follow setModel(), which installs a new selection model; a connection made earlier
    // would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarTreeView::listSelectionChanged);
    connect(&drops, &CategoryDropDelegate::targetedCategoryChanged, this,
            [this] { m_model.setTargetedCategory(m_drops.targetedCategory()); });
    showSelection();
}

// Brings the view in line with the model's selected entry. When the right row is already selected
// it returns early, so the list does not scroll under the user for a change that began in the list
// itself.
void SidebarTreeView::showSelection()
{
    const QModelIndex wanted = m_model.indexOf(m_model.selectedCategory());
    const QModelIndexList shown = selectionModel()->selectedIndexes();
    if (shown == (wanted.isValid() ? QModelIndexList{wanted} : QModelIndexList{}))
        return;
    // The calls below emit selectionChanged synchronously; the flag makes listSelectionChanged()
    // ignore it instead of writing the selection back to the model.
    m_showingSelection = true;
    if (wanted.isValid()) {
        selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
        scrollTo(wanted);
    } else {
        selectionModel()->clearSelection();
    }
    m_showingSelection = false;
}

void SidebarTreeView::listSelectionChanged()
{
    if (m_showingSelection)
        return;
    const QModelIndexList shown = selectionModel()->selectedIndexes();
    m_model.setSelectedCategory(shown.isEmpty() ? nullptr : m_model.category(shown.first()));
}

void SidebarTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moving away from a title being edited keeps the stored title (the base view would store it).
    if (QWidget* editor = m_rows->openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    QTreeView::currentChanged(current, previous);
}

bool SidebarTreeView::isSection(const QModelIndex& index) const
{
    return index.isValid() && index.data(SidebarListModel::IsSectionRole).toBool();
}

void SidebarTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // The keys start on a real entry: the selected one, else the first.
    if (currentIndex().isValid() && !isSection(currentIndex()))
        return;
    QModelIndex start = m_model.indexOf(m_model.selectedCategory());
    for (QModelIndex row = indexBelow(QModelIndex()); !start.isValid() && row.isValid(); row = indexBelow(row))
        if (!isSection(row))
            start = row;
    // NoUpdate moves only the keyboard position. Merely focusing the list must not select an
    // entry, since a selection is passed on to the model.
    if (start.isValid())
        selectionModel()->setCurrentIndex(start, QItemSelectionModel::NoUpdate);
}

QModelIndex SidebarTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeView::moveCursor(action, modifiers);
    if (!isSection(next))
        return next;
    // Section titles are no stops: one row further the same way, else the keys stay.
    const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp;
    // With Up from the first folder the base view lands on the Folders title, and the row above
    // it, the last entry of the section before, is taken. On the topmost title nothing lies above,
    // so the current row stays. Home counts as downward and reaches the first entry below the
    // first title.
    const QModelIndex beyond = up ? indexAbove(next) : indexBelow(next);
    return beyond.isValid() && !isSection(beyond) ? beyond : currentIndex();
}

// Replaces the base version, which removes the dragged rows itself after a move. Here dropEvent()
// has the model reorder them, and entries other than folders cannot be dragged at all.
void SidebarTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    JtCategory* category = m_model.category(index);
    if (!category || category->type() != CategoryType::Folder)
        return;
    auto* data = new QMimeData;
    // The payload is the folder's row within its section as decimal text, "3" for the fourth one;
    // dropEvent() parses it back.
    data->setData(folderMimeType, QByteArray::number(index.row()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect row = visualRect(index);
    // Sized in device pixels but painted in logical ones: a row of 200 by 22 at a ratio of 2 gets
    // a pixmap of 400 by 44.
    QPixmap picture(row.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(), row.size());
        m_rows->paint(&painter, option, index);
    }
    drag->setPixmap(picture);
    // exec() returns only when the drag is over, so the next line also clears an insertion line
    // left by a cancelled drag.
    drag->exec(Qt::MoveAction);
    setReorderLine(-1);
}

bool SidebarTreeView::isFolderReorder(const QDropEvent* event) const
{
    // The format alone is not enough: the payload is a bare row number, which means nothing in
    // another list that uses the same format.
    return event->source() == this && event->mimeData()->hasFormat(folderMimeType);
}

// Gives the destination as moveFolders() counts it, in positions before the move. Over row 2 the
// upper half gives 2 and the lower half 3, the gap below it; the Folders title gives 0, the place
// before the first folder. Empty space and other sections give -1.
int SidebarTreeView::reorderDestination(const QPoint& position) const
{
    const QModelIndex section = m_model.sectionIndex(SourceType::Folders);
    const QModelIndex index = indexAt(position);
    if (!section.isValid() || !index.isValid())
        return -1;
    if (index == section)
        return 0;
    if (index.parent() != section)
        return -1;
    const QRect row = visualRect(index);
    return index.row() + (position.y() > row.center().y() ? 1 : 0);
}

void SidebarTreeView::setReorderLine(int destination)
{
    if (m_reorderLine == destination)
        return;
    m_reorderLine = destination;
    viewport()->update();
}

void SidebarTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // A drag that comes in over a row that refuses it (the selected folder, a fixed entry) must
    // still reach the rows further on: a refused enter would keep every later move from the list.
    // The rows answer each move; the refusing one with no drop action.
    const QMimeData* data = event->mimeData();
    if (!event->isAccepted() && data &&
        (SnippetDragPayload::offersSnippets(data, event->source() != nullptr) || data->hasUrls())) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void SidebarTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint position = event->position().toPoint();
    // A long list scrolls while something is held near its top or bottom edge.
    const int edge = autoScrollMargin();
    // The base view's drag handling is not called, so its scrolling at the edges has to be started
    // here, and stopped on leave and on drop.
    if (position.y() < edge || position.y() > viewport()->height() - edge)
        startAutoScroll();
    if (isFolderReorder(event)) {
        const int destination = reorderDestination(position);
        setReorderLine(destination);
        if (destination < 0) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // Qt reports a source object only for drags that began in this application, so the second
    // argument tells inner drags from outside ones.
    const auto answer =
        m_drops.dragOver(event->mimeData(), event->source() != nullptr, m_model.category(indexAt(position)));
    event->setDropAction(answer.dropAction());
    if (answer.accepted)
        event->accept();
    else
        event->ignore();
}

void SidebarTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    stopAutoScroll();
    m_drops.dragLeft();
    setReorderLine(-1);
    event->accept();
}

void SidebarTreeView::dropEvent(QDropEvent* event)
{
    stopAutoScroll();
    const QPoint position = event->position().toPoint();
    if (isFolderReorder(event)) {
        const int destination = reorderDestination(position);
        setReorderLine(-1);
        bool isRow = false;
        // Text that is no number leaves isRow false, and the drop is refused instead of moving row
        // 0.
        const int row = event->mimeData()->data(folderMimeType).toInt(&isRow);
        if (destination >= 0 && isRow &&
            m_model.moveFolders(m_model.sectionIndex(SourceType::Folders), {row}, destination)) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (m_drops.drop(event->mimeData(), event->source() != nullptr, m_model.category(indexAt(position)))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Builds the menu from the model's list of actions and returns null when there are none, so
// callers have to check. The menu belongs to `parent` until someone deletes it.
QMenu* SidebarTreeView::makeContextMenu(JtCategory* category, QWidget* parent)
{
    using Action = SidebarListModel::RowAction;
    const QList<Action> actions = category ? m_model.menuActions(category) : QList<Action>{Action::AddFolder};
    if (actions.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    // The menu can stay open while the library changes, so the category is held weakly; if it is
    // destroyed meanwhile, perform() receives null.
    const QPointer<JtCategory> target = category;
    for (Action action : actions) {
        if (action == Action::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* item =
            menu->addAction(CategorySidebarItemView::symbolIcon(SidebarListModel::actionSymbol(action),
                                                                menu->palette().color(QPalette::Text)),
                            SidebarListModel::actionTitle(action));
        connect(item, &QAction::triggered, this,
                [this, action, target] { m_model.perform(action, target.data()); });
    }
    return menu;
}

void SidebarTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    QMenu* menu = makeContextMenu(m_model.category(index), this);
    if (!menu)
        return;
    // A menu opened by key appears under the current row, as the pointer may be anywhere.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard && index.isValid()
                          ? viewport()->mapToGlobal(visualRect(index).bottomLeft())
                          : event->globalPos();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void SidebarTreeView::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the desktops' other menu key; Qt only turns the Menu key into a menu event.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier && state() != EditingState) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        contextMenuEvent(&menu);
        return;
    }
    // While a title is being edited, Delete and Alt with an arrow are left to the base view, so
    // they cannot remove or move the folder under the editor.
    JtCategory* category = m_model.category(currentIndex());
    const bool folder = category && category->type() == CategoryType::Folder;
    if (folder && state() != EditingState) {
        if (event->key() == Qt::Key_Delete) {
            m_model.perform(SidebarListModel::RowAction::Delete, category);
            return;
        }
        if (event->modifiers() == Qt::AltModifier &&
            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            const int row = currentIndex().row();
            // Destinations count positions before the move, so one step down is row + 2. In A B C
            // D, moving B (row 1) to 3 puts it before D and gives A C B D; 2 would leave it where
            // it is.
            const int destination = event->key() == Qt::Key_Up ? row - 1 : row + 2;
            // The first folder moved up would give -1 and the last one moved down count + 1. Both
            // are skipped, but the key is still consumed.
            const int count = m_model.rowCount(m_model.sectionIndex(SourceType::Folders));
            if (destination >= 0 && destination <= count)
                m_model.moveFolders(m_model.sectionIndex(SourceType::Folders), {row}, destination);
            // The moved folder keeps the keyboard focus; like a dragged one it is not selected.
            selectionModel()->setCurrentIndex(m_model.indexOf(category), QItemSelectionModel::NoUpdate);
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

// Draws the insertion line after the base view, on top of the rows.
void SidebarTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (m_reorderLine < 0)
        return;
    const QModelIndex section = m_model.sectionIndex(SourceType::Folders);
    const int count = m_model.rowCount(section);
    if (count == 0)
        return;
    // A destination equal to the count has no row of its own. With four folders, 4 is drawn at the
    // bottom edge of row 3, while 2 is drawn at the top edge of row 2.
    const bool after = m_reorderLine >= count;
    const QRect row = visualRect(m_model.index(after ? count - 1 : m_reorderLine, 0, section));
    const int y = after ? row.bottom() : row.top();
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(row.left() + 8, y, row.right() - 8, y);
}

} // namespace Quillet
