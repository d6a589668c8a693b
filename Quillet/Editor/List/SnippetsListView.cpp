/*
 * Puts a search field, the snippet rows, a results footer and a drop border into one column over a
 * SnippetsListItemModel. Search text goes to the model, which narrows the rows and signals when
 * the footer needs new text. Selection runs both ways between the list and the navigation model:
 * changes made under a UserSelection guard go out, navigation changes come back, and
 * m_syncingSelection stops one direction from setting off the other. Renaming and abbreviation
 * editing go through one SnippetListItemEditor that is attached to a row and repositioned whenever
 * the rows scroll or shift. Edits asked for before the model has loaded wait in m_whenLoaded.
 */
#include "SnippetsListView.h"

#include "Platform/Accessibility/AccessibleNames.h"
#include "Platform/Accessibility/FocusFrame.h"
#include "Quillet/Editor/Menus/SnippetDragPayload.h"
#include "Quillet/ImportExport/SnippetExportFile.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "SnippetListItemDelegate.h"
#include "SnippetListItemEditor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

namespace Quillet {

namespace {

// The accent border over the list while an accepted drag hovers over it.
class DropBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The rectangle is inset by half the pen width because a stroke is centred on its path. In
        // a 200 by 100 widget it starts at 1.25 and measures 197.5 by 97.5, so the outer edge of
        // the stroke meets the widget's edge instead of being cut off.
        const qreal width = 2.5;
        painter.setPen(QPen(palette().color(QPalette::Highlight), width));
        painter.drawRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }
};

} // namespace

// The rows: a list view that reports hovering, drags, drops and secondary clicks to the
// column. Only what the user does here changes the selection in the navigation model: rows
// that leave the list while a search or an edit hides them stay selected there.
class SnippetsListRows : public QListView {
public:
    SnippetsListRows(SnippetsListView& owner, QWidget* parent) : QListView(parent), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The title test has to come before the base class handles the press, since that call may
        // select the row. Tested afterwards, the click that first selects a row would also count
        // as a click on a selected one.
        const QModelIndex index = indexAt(event->position().toPoint());
        // A click on the title of the row that is already selected renames it, as in file
        // managers; any other click only selects.
        m_titlePress.reset();
        if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && index.isValid() &&
            selectionModel()->isSelected(index) &&
            m_owner.m_editor->lineOf(index).title.contains(event->position().toPoint()))
            m_titlePress = TitlePress{index, event->position().toPoint()};
        // selectionFromList ignores changes while m_userSelecting is 0, so the guard must be alive
        // during the base call for the click to reach the navigation model.
        const SnippetsListView::UserSelection user(m_owner);
        QListView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        {
            // In extended selection a release can change the selection too, when a plain click on
            // one of several selected rows narrows it to that row. The inner block ends the guard
            // before a title edit may start.
            const SnippetsListView::UserSelection user(m_owner);
            QListView::mouseReleaseEvent(event);
        }
        // Taken out whatever follows, so a press counts for one release at most.
        const std::optional<TitlePress> press = std::exchange(m_titlePress, std::nullopt);
        const QPoint at = event->position().toPoint();
        // The release must be on the same row and close to the press. With a drag distance of 10,
        // a press at (40, 12) and a release at (43, 14) are 5 apart and start the edit; a release
        // 10 or more away does not.
        if (press && press->index.isValid() && indexAt(at) == QModelIndex(press->index) &&
            (at - press->at).manhattanLength() < QApplication::startDragDistance())
            m_owner.startTitleEdit(m_owner.m_model->snippetAt(press->index.row()), at);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !index.isValid()) {
            QListView::mouseDoubleClickEvent(event);
            return;
        }
        // Leaves no pending press for the release that ends the double click, which would
        // otherwise start the edit a second time with a caret position.
        m_titlePress.reset();
        m_owner.editTitle(m_owner.m_model->snippetAt(index.row()));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_owner.hover(event->position().toPoint());
        const SnippetsListView::UserSelection user(m_owner);
        QListView::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        // No row lies at (-1, -1), so the editor is attached to nothing new and only learns that
        // the pointer is gone.
        m_owner.hover(QPoint(-1, -1));
        QListView::leaveEvent(event);
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QListView::scrollContentsBy(dx, dy);
        // Follows the base call so that the editor is placed by the row's new position.
        m_owner.repositionEditor();
    }
    void updateGeometries() override
    {
        // The view can lay itself out while the constructor is still running, before the editor
        // exists; repositionEditor checks for that.
        QListView::updateGeometries();
        m_owner.repositionEditor();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // F2 renames the current row, as in file managers.
        if (event->key() == Qt::Key_F2 && currentIndex().isValid()) {
            m_owner.editTitle(m_owner.m_model->snippetAt(currentIndex().row()));
            return;
        }
        // Shift+F10 is the desktops' other menu key; Qt only turns the Menu key into a menu event.
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            // The event's own position does not matter while there is a current row, as
            // contextMenuEvent then uses the row's centre. Without one, the menu is asked for at
            // the mouse pointer.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
            contextMenuEvent(&menu);
            return;
        }
        const SnippetsListView::UserSelection user(m_owner);
        QListView::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QModelIndex index = indexAt(event->pos());
        QPoint position = event->globalPos();
        // A menu key acts on the current row, wherever the pointer is.
        if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
            index = currentIndex();
            position = viewport()->mapToGlobal(visualRect(index).center());
        }
        if (JtSnippet* snippet = m_owner.m_model->snippetAt(index.row()))
            emit m_owner.contextMenuRequested(snippet, position);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QListView::focusInEvent(event);
        keepACurrentRow();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QListView::paintEvent(event);
        // An empty list with the focus shows it around itself; the rows draw their own.
        if (hasFocus() && !currentIndex().isValid()) {
            // Painting on a scroll area goes to its viewport, so the painter is opened there and
            // not on the list itself.
            QPainter painter(viewport());
            Platform::Accessibility::drawFocusFrame(painter, viewport()->rect(), palette(), false);
        }
    }
    void startDrag(Qt::DropActions) override { m_owner.startDrag(); }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // The base class is not called for drags and drops, so the hooks alone decide what is
        // accepted and the model's drop support is never asked.
        if (!m_owner.handleDrag(*event, m_owner.m_dropHooks.entered))
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!m_owner.handleDrag(*event, m_owner.m_dropHooks.moved))
            event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        m_owner.setTargeted(false);
        if (m_owner.m_dropHooks.left)
            m_owner.m_dropHooks.left();
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        const bool taken = m_owner.handleDrag(*event, m_owner.m_dropHooks.dropped);
        m_owner.setTargeted(false);
        if (!taken)
            event->ignore();
    }

public:
    // The focused list always shows where the keys act: after the current row went away (a
    // move, a deletion) the first row becomes current, without selecting it.
    void keepACurrentRow()
    {
        if (hasFocus() && !currentIndex().isValid() && model() && model()->rowCount() > 0)
            selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
        // Repaints even when no row was made current, because the frame in paintEvent depends on
        // whether there is one.
        viewport()->update();
    }

private:
    struct TitlePress {
        // Persistent, so that it follows the row if rows move between press and release, and turns
        // invalid if the row is removed.
        QPersistentModelIndex index;
        QPoint at;
    };
    SnippetsListView& m_owner;
    std::optional<TitlePress> m_titlePress;
};

// The model is built from m_services because the parameter has been moved from by then.
SnippetsListView::SnippetsListView(Services services, JtCategory* category, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_model(std::make_unique<SnippetsListItemModel>(m_services.list, category))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search snippets"));
    m_search->setClearButtonEnabled(true);
    Platform::Accessibility::nameClearButton(*m_search, tr("Clear search"));
    // Set before textChanged is connected, so that showing the stored text does not send it back
    // to the model as a new search.
    m_search->setText(m_model->searchText());
    layout->addWidget(m_search);

    m_list = new SnippetsListRows(*this, this);
    m_list->setAccessibleName(tr("Snippets"));
    m_list->setModel(m_model.get());
    m_delegate = new SnippetListItemDelegate(m_services.list.settings, m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    m_list->setMouseTracking(true);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    // Drops are aimed at the list as a whole, which the border shows, and not at a place between
    // rows.
    m_list->setDropIndicatorShown(false);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    // The view opens no editors of its own; m_editor handles all editing.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights vary (image snippets are taller); batches keep the first layout of a large
    // library short, and only visible rows are painted.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(500);
    layout->addWidget(m_list, 1);

    m_footer = new QLabel(this);
    m_footer->setAccessibleName(tr("Search results"));
    m_footer->setContentsMargins(6, 3, 6, 3);
    m_footer->setWordWrap(true);
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_footer);

    // Lies over the list outside any layout, so setTargeted gives it its size. Mouse events pass
    // through it to the rows.
    m_border = new DropBorder(m_list);
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border->hide();

    m_editor = std::make_unique<SnippetListItemEditor>(
        SnippetListItemEditModel::Services{m_services.persistence, m_services.list.settings,
                                           m_services.list.navigation, m_services.list.snippetList,
                                           m_services.beep ? m_services.beep : [] { QApplication::beep(); }},
        *m_list, *m_delegate);

    connect(m_search, &QLineEdit::textChanged, m_model.get(), &SnippetsListItemModel::setSearchText);
    connect(m_model.get(), &SnippetsListItemModel::footerTextChanged, this, &SnippetsListView::updateFooter);
    connect(m_model.get(), &SnippetsListItemModel::scrollRequested, this,
            [this](int row) { m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtTop); });
    // The selection model comes with setModel, so this has to follow it. Setting another model on
    // the list would bring a new selection model without this connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SnippetsListView::selectionFromList);
    connect(&m_services.list.navigation, &NavigationModel::selectedSnippetsChanged, this,
            &SnippetsListView::selectionFromNavigation);
    const auto reposition = [this] { repositionEditor(); };
    connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, reposition);
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, reposition);
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, reposition);
    connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, reposition);
    // Rows that come back (a search taken back, an edit undone) are shown selected again.
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this,
            &SnippetsListView::selectionFromNavigation);
    connect(m_model.get(), &QAbstractItemModel::layoutChanged, this,
            &SnippetsListView::selectionFromNavigation);
    // The cast holds because m_list was created above as a SnippetsListRows.
    auto* rows = static_cast<SnippetsListRows*>(m_list);
    const auto keepACurrentRow = [rows] { rows->keepACurrentRow(); };
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, rows, keepACurrentRow);
    connect(m_model.get(), &QAbstractItemModel::modelReset, rows, keepACurrentRow);
    connect(m_model.get(), &SnippetsListItemModel::loaded, rows, keepACurrentRow);
    connect(m_model.get(), &SnippetsListItemModel::loaded, this, [this] {
        // Emptied before the step runs, so it runs once and may itself leave a new one. Slots run
        // in the order of connection, so the list has had its chance to get a current row by now.
        if (const auto step = std::exchange(m_whenLoaded, nullptr))
            step();
    });
    connect(m_model.get(), &QAbstractItemModel::layoutChanged, rows, keepACurrentRow);
    connect(m_editor.get(), &SnippetListItemEditor::editingStarted, this, [this](const QModelIndex& index) {
        // A row being edited is the selected row.
        if (m_list->selectionModel()->isSelected(index))
            return;
        // Guarded like a user's click, so that the navigation model selects the edited snippet as
        // well.
        const UserSelection user(*this);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    });
    connect(m_editor.get(), &SnippetListItemEditor::menuRequested, this,
            &SnippetsListView::contextMenuRequested);
    // The connections report later changes only; the state at opening is fetched here.
    selectionFromNavigation();
    updateFooter();
}

SnippetsListView::~SnippetsListView()
{
    // Comes first, while the editor, the model and the list all still exist.
    commitPendingEdits();
    // The editor's fields live in the list's viewport.
    m_editor.reset();
}

QListView& SnippetsListView::listView()
{
    return *m_list;
}

void SnippetsListView::commitPendingEdits()
{
    if (m_editor)
        m_editor->commitPendingEdits();
}

void SnippetsListView::updateFooter()
{
    const QString text = m_model->footerText();
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

void SnippetsListView::setTargeted(bool targeted)
{
    // Move events call this over and over during a drag; only a change touches the border. Its
    // geometry is taken anew each time, as the list may have been resized since.
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_border->setGeometry(m_list->rect());
    m_border->setVisible(targeted);
    m_border->raise();
}

void SnippetsListView::selectionFromNavigation()
{
    if (m_syncingSelection)
        return;
    // select() below emits selectionChanged, which leads to selectionFromList; the flag makes that
    // return at once.
    m_syncingSelection = true;
    QItemSelection selection;
    int first = -1;
    // Selected snippets that are not listed are skipped and stay selected in the navigation model.
    // With rows 7, 3 and 5 listed and a fourth snippet hidden, three rows are selected and first
    // ends as 3.
    for (JtSnippet* snippet : m_services.list.navigation.selectedSnippets()) {
        const int row = m_model->rowOf(snippet);
        if (row < 0)
            continue;
        const QModelIndex index = m_model->index(row);
        selection.select(index, index);
        first = first < 0 ? row : std::min(first, row);
    }
    QItemSelectionModel* model = m_list->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current row is left alone if it is among the selected ones, so keyboard movement goes on
    // from there. NoUpdate keeps the selection just made.
    if (first >= 0 && !model->isSelected(model->currentIndex()))
        model->setCurrentIndex(m_model->index(first), QItemSelectionModel::NoUpdate);
    m_syncingSelection = false;
}

void SnippetsListView::selectionFromList()
{
    // The selection model also drops rows that the model removes; those are not the user's.
    if (m_syncingSelection || m_userSelecting == 0)
        return;
    m_syncingSelection = true;
    // The whole selection is read again instead of the signal's difference: a Ctrl-click that adds
    // row 4 to rows 1 and 2 hands over three snippets.
    QSet<JtSnippet*> selected;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        if (JtSnippet* snippet = m_model->snippetAt(index.row()))
            selected.insert(snippet);
    m_services.list.navigation.setSelectedSnippets(selected);
    m_syncingSelection = false;
}

void SnippetsListView::repositionEditor()
{
    if (m_editor) // not yet while the list is being made
        m_editor->reposition();
}

void SnippetsListView::hover(const QPoint& viewportPosition)
{
    if (!m_editor)
        return;
    const QModelIndex index = m_list->indexAt(viewportPosition);
    // Off the rows the editor keeps the row it has, but still hears of the position below.
    if (index.isValid())
        m_editor->attach(index);
    m_editor->hover(viewportPosition);
}

void SnippetsListView::editAbbreviation(JtSnippet* snippet)
{
    if (deferUntilLoaded(snippet, [this](JtSnippet* s) { editAbbreviation(s); }))
        return;
    // A snippet that a search hides, or that belongs to another entry, has no row, and the request
    // is dropped silently.
    const int row = m_model->rowOf(snippet);
    if (row < 0)
        return;
    m_list->scrollTo(m_model->index(row));
    m_editor->commitPendingEdits();
    m_list->setFocus(Qt::OtherFocusReason); // lets the fields leave their current row
    if (m_editor->attach(m_model->index(row)))
        m_editor->changeAbbreviation();
}

void SnippetsListView::editTitle(JtSnippet* snippet)
{
    startTitleEdit(snippet, std::nullopt);
}

// Answers true when the step was put off, and the caller must then return without doing anything.
// One step is held, so a later request replaces an earlier one. The step calls the same method
// again once the rows are in, and the QPointer drops it if the snippet is gone by then.
bool SnippetsListView::deferUntilLoaded(JtSnippet* snippet, const std::function<void(JtSnippet*)>& step)
{
    if (m_model->isLoaded())
        return false;
    // Asked for before the rows are in (a snippet made as the list opens): done once they are.
    m_whenLoaded = [step, target = QPointer<JtSnippet>(snippet)] {
        if (target)
            step(target);
    };
    return true;
}

// The caret is the click's position in the viewport, or empty when the edit was started by a key,
// a double click or a call from outside.
void SnippetsListView::startTitleEdit(JtSnippet* snippet, std::optional<QPoint> caret)
{
    if (deferUntilLoaded(snippet, [this, caret](JtSnippet* s) { startTitleEdit(s, caret); }))
        return;
    const int row = m_model->rowOf(snippet);
    if (row < 0)
        return;
    m_list->scrollTo(m_model->index(row));
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_editor->attach(m_model->index(row)))
        m_editor->focusTitle(caret);
}

bool SnippetsListView::handleDrag(QDropEvent& event, const std::function<bool(QDropEvent&)>& hook)
{
    // An unset hook counts as a refusal.
    const bool taken = hook && hook(event);
    // A hook that has accepted the event itself keeps the drop action it chose; otherwise the
    // proposed action is used.
    if (taken && !event.isAccepted())
        event.acceptProposedAction();
    if (taken)
        event.accept();
    // Each move decides anew, so the border goes as soon as a hook refuses, and a drop hides it
    // even when taken.
    setTargeted(taken && event.type() != QEvent::Drop);
    return taken;
}

std::unique_ptr<QMimeData> SnippetsListView::dragData() const
{
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // selectedRows promises no order. Rows picked as 5, 2, 9 are carried as 2, 5, 9, the way the
    // list shows them.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<JtSnippet*> snippets;
    QList<QUrl> files;
    for (const QModelIndex& index : std::as_const(rows)) {
        JtSnippet* snippet = m_model->snippetAt(index.row());
        if (!snippet)
            continue;
        snippets.append(snippet);
        // Outside the program the file is named after the snippet's title.
        const QUrl file = SnippetExportFile::titledFileURL(*snippet);
        // A snippet without a file still travels in the program's own format, so there may be
        // fewer URLs than snippets.
        if (!file.isEmpty())
            files.append(file);
    }
    if (snippets.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setData(SnippetDragPayload::mimeType, SnippetDragPayload::encode(snippets));
    if (!files.isEmpty())
        data->setUrls(files);
    return data;
}

void SnippetsListView::startDrag()
{
    std::unique_ptr<QMimeData> data = dragData();
    if (!data)
        return;
    auto* drag = new QDrag(m_list);
    // QDrag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    drag->setPixmap(SnippetExportFile::exportFileIcon().pixmap(32, 32));
    // Offered as a copy: the snippets stay where they are.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace Quillet
