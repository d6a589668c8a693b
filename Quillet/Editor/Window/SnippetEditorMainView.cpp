/*
 * Runs the snippet editor window: a splitter with sidebar, content and detail columns, and the
 * sheets, alert and folder chooser that open over it. Signals from the navigation, sheets and
 * settings objects drive it: a change of category goes through showColumnsOf, which picks the
 * detail view and rebuilds the content column when needed. Sheets, alert and chooser open only
 * while the window is visible; requests made earlier stay in those objects and are served by
 * presentPendingState after the next show. Hiding records the geometry, commits pending edits and
 * drops the snippet list, and showing restores the place and builds the list again. Decisions
 * about columns and sizes, deletion and export are left to SnippetEditorMainModel.
 */
#include "SnippetEditorMainView.h"

#include "EditorSheetDialog.h"
#include "EditorStandInList.h"
#include "WindowCloseKeys.h"
#include "Platform/Dispatch.h"
#include "Platform/FilePanelFolder.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace Quillet {

namespace {

using ContentColumn = SnippetEditorMainModel::ContentColumn;
using DetailColumn = SnippetEditorMainModel::DetailColumn;

// The ideal widths only set the first split; the minimum widths are the limits that hold while the
// user drags the handles. The content and macro editor minimums apply only while their column
// shows something that needs them.
constexpr int sidebarMinimumWidth = 180;
constexpr int sidebarIdealWidth = 220;
constexpr int contentMinimumWidth = 280;
constexpr int contentIdealWidth = 320;
constexpr int macroEditorMinimumWidth = 400;

// A slot is a fixed splitter pane whose content can be replaced. Because the slot itself stays,
// swapping a list does not disturb the splitter's order, sizes or stretch factors.
QWidget* makeSlot(const QString& accessibleName, QWidget* parent)
{
    auto* slot = new QWidget(parent);
    slot->setAccessibleName(accessibleName);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

// A null content is normal and leaves the slot blank: showColumnsOf passes null for the empty
// column. Adding to the layout also makes the slot the parent, and so the owner, of the widget.
void fill(QWidget* slot, QWidget* content)
{
    if (content)
        slot->layout()->addWidget(content);
}

// The widgets under `root` that Tab stops at, in the window's focus chain order.
QList<QWidget*> tabStops(QWidget* root)
{
    // The focus chain is a ring through the whole window, so the walk starts at the root and ends
    // on coming back to it; widgets outside the root are passed over. A widget with a focus proxy
    // is skipped because the proxy takes the focus in its place.
    QList<QWidget*> stops;
    QWidget* widget = root;
    do {
        if ((widget == root || root->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != root);
    return stops;
}

// The screen the user works on: where the pointer is, else the first one.
QScreen* screenUnderPointer()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void chooseFolderWithDialog(QWidget* parent, std::function<void(const QString&)> chosen)
{
    // Remembered for the run, whichever editor window opens the chooser.
    static Platform::FilePanelFolder lastFolder;
    // The dialog is window modal and opened without blocking, so the answer arrives later through
    // the callback. Cancelling must answer too, with an empty folder, because presentExporter ends
    // the export only from that callback.
    auto* dialog = new QFileDialog(parent, QFileDialog::tr("Export"), lastFolder.startFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("Export"));
    // Shared by both handlers, so that a rejection after a folder was chosen does not send a
    // second, empty answer.
    auto done = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, done](const QString& folder) {
        *done = true;
        lastFolder.remember(folder);
        chosen(folder);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen, done] {
        if (!*done)
            chosen({});
    });
    dialog->open();
}

} // namespace

// The model is built from m_services, not from the parameter, which has been moved from by then.
// This needs m_services to be declared before m_model in the class.
SnippetEditorMainView::SnippetEditorMainView(Services services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)),
      m_model(m_services.navigation, m_services.persistence), m_chooseFolder(&chooseFolderWithDialog)
{
    setObjectName(QStringLiteral("Snippet-Editor"));
    setWindowTitle(tr("Snippet Editor"));
    setAccessibleName(tr("Snippet Editor"));
    QScreen* screen = screenUnderPointer();
    const auto sizes = SnippetEditorMainModel::windowSizes(screen ? screen->availableGeometry().size() : QSize());
    setMinimumSize(sizes.minimum);
    resize(sizes.first);
    // Kept so that placeBeforeShowing can tell whether the window was given another size before
    // its first show.
    m_firstSize = sizes.first;
    installCloseKeys(*this);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle stops at a column's minimum width instead of folding the column away.
    m_splitter->setChildrenCollapsible(false);
    m_sidebarSlot = makeSlot(tr("Folders"), m_splitter);
    m_sidebarSlot->setMinimumWidth(sidebarMinimumWidth);
    m_contentSlot = makeSlot(tr("Snippets"), m_splitter);
    m_detailColumn = new QStackedWidget(m_splitter);
    m_detailColumn->setAccessibleName(tr("Snippet"));
    // The selection is handed over as a callback, so the view can read the current one whenever it
    // needs it. A QSet has no defined order, so neither has the list when several snippets are
    // selected.
    m_detail = new SnippetSplitViewDetailView(
        m_services.editor, m_services.settings,
        [this] {
            const QSet<JtSnippet*> selected = m_services.navigation.selectedSnippets();
            return QList<JtSnippet*>(selected.begin(), selected.end());
        },
        m_services.copy, m_detailColumn);
    m_detailColumn->addWidget(m_detail);
    // Stands in until the parts hand over the macro editor.
    auto* macroEditor = new QLabel(tr("No macro selected"), m_detailColumn);
    macroEditor->setAlignment(Qt::AlignCenter);
    macroEditor->setEnabled(false);
    macroEditor->setAccessibleName(tr("Macro Editor"));
    m_macroEditor = macroEditor;
    m_detailColumn->addWidget(m_macroEditor);
    // Adding the columns in this order fixes their indexes as 0, 1 and 2, which the stretch
    // factors and sizes below depend on.
    m_splitter->addWidget(m_sidebarSlot);
    m_splitter->addWidget(m_contentSlot);
    m_splitter->addWidget(m_detailColumn);
    // Only the detail column takes up extra width when the window grows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    setCentralWidget(m_splitter);
    // At a width of 1100 this gives 220, 320 and 560.
    m_splitter->setSizes(
        {sidebarIdealWidth, contentIdealWidth, width() - sidebarIdealWidth - contentIdealWidth});

    // Needs all three columns in place, since setSidebar also links their tab order. The first
    // category is then shown by a direct call, because the change signals are connected only
    // afterwards.
    setSidebar(makeSidebarStandIn());
    showColumnsOf(m_services.navigation.selectedCategory());

    NavigationModel& navigation = m_services.navigation;
    connect(&navigation, &NavigationModel::selectedCategoryChanged, this,
            [this] { showColumnsOf(m_services.navigation.selectedCategory()); });
    // Only the built-in list is told to follow the selection; the cast gives null for a list from
    // a factory, which gets no call from here.
    connect(&navigation, &NavigationModel::selectedSnippetsChanged, this, [this] {
        m_detail->refresh();
        if (auto* list = qobject_cast<EditorStandInList*>(m_content))
            list->followSelection();
    });
    connect(&navigation, &NavigationModel::showCategoryDeletionAlertChanged, this,
            &SnippetEditorMainView::presentDeletionAlert);
    connect(&navigation, &NavigationModel::exportingSnippetsChanged, this,
            &SnippetEditorMainView::presentExporter);
    connect(&m_services.sheets, &SheetsModel::categoryBeingEditedChanged, this,
            &SnippetEditorMainView::presentFolderSettings);
    connect(&m_services.sheets, &SheetsModel::snippetBeingEditedChanged, this,
            &SnippetEditorMainView::presentSnippetSettings);
    // The signal comes for other preferences as well, so the key is compared before the log is
    // touched.
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == QLatin1String("JtDebugModeEnabled"))
            m_model.debugModeChanged(m_services.settings.debugModeEnabled());
    });
}

SnippetEditorMainView::~SnippetEditorMainView()
{
    // The shared editor outlives this window; it must not go down with the detail column.
    if (m_services.editor.parentWidget() && isAncestorOf(&m_services.editor))
        m_services.editor.setParent(nullptr);
}

// Reads the answer from the widget on display rather than from the selected category.
SnippetEditorMainModel::DetailColumn SnippetEditorMainView::detailColumn() const
{
    return m_detailColumn->currentWidget() == m_macroEditor ? DetailColumn::macroEditor
                                                            : DetailColumn::snippetDetail;
}

// The window takes ownership of the sidebar. Deleting the old one also takes it out of the slot's
// layout and ends its signal connections, so the new one stands alone in the slot.
void SnippetEditorMainView::setSidebar(QWidget* sidebar)
{
    delete m_sidebar;
    m_sidebar = sidebar;
    fill(m_sidebarSlot, sidebar);
    orderColumnsForTab();
}

void SnippetEditorMainView::orderColumnsForTab()
{
    // A column made later joins the focus chain at its end; Tab goes through the columns
    // from left to right.
    QWidget* previous = nullptr;
    // Each stop is linked behind the one before it, across column borders too: with A and B in the
    // sidebar and C in the content column, the calls link A to B and then B to C. The stops of a
    // column are collected before its links change, so relinking does not disturb the walk.
    for (QWidget* column : {m_sidebarSlot, m_contentSlot, static_cast<QWidget*>(m_detailColumn)})
        for (QWidget* stop : tabStops(column)) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
}

// Forgetting the shown category and column gets past the early return in showColumnsOf, so a
// snippet list already on display is replaced by one from the new factory.
void SnippetEditorMainView::setSnippetListFactory(ContentFactory factory)
{
    m_snippetListFactory = std::move(factory);
    m_shownCategory = nullptr;
    m_contentColumn = ContentColumn::empty;
    showColumnsOf(m_services.navigation.selectedCategory());
}

// Builds the plain folder list used until setSidebar brings another. The first callback fetches
// the entries anew on each call; a missing context or a failed fetch gives an empty list.
QWidget* SnippetEditorMainView::makeSidebarStandIn()
{
    auto* list = new EditorStandInList(
        tr("Folders"),
        [this] {
            QList<EditorStandInList::Entry> entries;
            Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
            if (!context)
                return entries;
            const auto found = context->fetch(JtCategory::fetchRequest());
            if (!found)
                return entries;
            QList<JtCategory*> categories;
            for (Platform::ManagedObject* object : found.value())
                if (auto* category = qobject_cast<JtCategory*>(object))
                    categories.append(category);
            // Sorts by type first and by the sort value within a type: (0, 5) comes before (1, 2).
            // Folders with equal pairs keep the order of the fetch.
            std::stable_sort(categories.begin(), categories.end(), [](JtCategory* a, JtCategory* b) {
                return std::pair(int(a->type()), a->sort()) < std::pair(int(b->type()), b->sort());
            });
            for (JtCategory* category : categories)
                entries.append({category, category->title()});
            return entries;
        },
        [this](QObject* object) { return object == m_services.navigation.selectedCategory(); },
        [this](const QList<QObject*>& chosen) {
            // An empty choice is ignored, so clearing the list's selection does not deselect the
            // category.
            if (!chosen.isEmpty())
                m_services.navigation.setSelectedCategory(qobject_cast<JtCategory*>(chosen.first()),
                                                          NavigationModel::SelectionOrigin::List);
        },
        QAbstractItemView::SingleSelection);
    // The list is the receiver, so the connection ends when setSidebar deletes it.
    connect(&m_services.navigation, &NavigationModel::selectedCategoryChanged, list,
            &EditorStandInList::followSelection);
    return list;
}

QWidget* SnippetEditorMainView::makeSnippetListStandIn(JtCategory* category)
{
    // The list can outlive its category; the guarded pointer then turns null and the entries come
    // back empty instead of reading a deleted object.
    QPointer<JtCategory> entry = category;
    return new EditorStandInList(
        tr("Snippets"),
        [this, entry] {
            QList<EditorStandInList::Entry> entries;
            Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
            if (!context || !entry)
                return entries;
            const auto found =
                context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"), entry->snippetsPredicate()));
            if (!found)
                return entries;
            for (Platform::ManagedObject* object : found.value())
                if (auto* snippet = qobject_cast<JtSnippet*>(object))
                    entries.append({snippet, snippet->title()});
            return entries;
        },
        [this](QObject* object) {
            return m_services.navigation.selectedSnippets().contains(qobject_cast<JtSnippet*>(object));
        },
        [this](const QList<QObject*>& chosen) {
            // Unlike in the sidebar, an empty choice is passed on and clears the snippet
            // selection.
            QSet<JtSnippet*> snippets;
            for (QObject* object : chosen)
                if (auto* snippet = qobject_cast<JtSnippet*>(object))
                    snippets.insert(snippet);
            m_services.navigation.setSelectedSnippets(snippets);
        },
        QAbstractItemView::ExtendedSelection);
}

// The detail column is set on each call, while the content column is rebuilt only when needed.
// Going from one folder to another rebuilds it, since the category differs; choosing the same
// folder again keeps the list with its state. A snippet list dropped by hideEvent leaves m_content
// null, which also forces a rebuild.
void SnippetEditorMainView::showColumnsOf(JtCategory* category)
{
    const ContentColumn column = SnippetEditorMainModel::contentColumn(category);
    const bool detailIsMacroEditor =
        SnippetEditorMainModel::detailColumn(category) == DetailColumn::macroEditor;
    m_detailColumn->setCurrentWidget(detailIsMacroEditor ? m_macroEditor : static_cast<QWidget*>(m_detail));
    // Only the macro editor imposes a minimum here; going back to the snippet detail lifts it
    // again.
    m_detailColumn->setMinimumWidth(detailIsMacroEditor ? macroEditorMinimumWidth : 0);
    // The sidebar echoes the program's own choice back: the same entry keeps its list.
    if (column == m_contentColumn && category == m_shownCategory &&
        (m_content || column == ContentColumn::empty))
        return;
    m_contentColumn = column;
    m_shownCategory = category;
    // The old list goes before the new one is made, so the slot does not hold two.
    delete m_content;
    m_content = nullptr;
    switch (column) {
    case ContentColumn::empty:
        break;
    case ContentColumn::macroList: {
        // The factory is called each time the macro list has to be rebuilt; without one, an empty
        // list takes the place.
        if (m_macroListFactory) {
            m_content = m_macroListFactory();
            break;
        }
        auto* list = new QListWidget;
        list->setAccessibleName(tr("Labeled Macros"));
        m_content = list;
        break;
    }
    case ContentColumn::snippetList:
        m_content = m_snippetListFactory ? m_snippetListFactory(category) : makeSnippetListStandIn(category);
        break;
    }
    fill(m_contentSlot, m_content);
    orderColumnsForTab();
    // An empty column gives up its minimum, so it does not hold width back from the others.
    m_contentSlot->setMinimumWidth(column == ContentColumn::empty ? 0 : contentMinimumWidth);
}

// Takes ownership of the editor and deletes the previous one. The resets at the end make
// showColumnsOf rebuild a macro list already on display with the new factory.
void SnippetEditorMainView::setLabeledMacroViews(std::function<QWidget*()> listFactory, QWidget* editor)
{
    m_macroListFactory = std::move(listFactory);
    // Must be read before the removal, because the stack switches to another page once its current
    // widget is taken out.
    const bool shown = m_detailColumn->currentWidget() == m_macroEditor;
    m_detailColumn->removeWidget(m_macroEditor);
    delete m_macroEditor;
    m_macroEditor = editor;
    m_detailColumn->addWidget(editor);
    if (shown)
        m_detailColumn->setCurrentWidget(editor);
    m_shownCategory = nullptr;
    m_contentColumn = ContentColumn::empty;
    showColumnsOf(m_services.navigation.selectedCategory());
}

// The detail view's own edit is committed first, then the optional hook runs. hideEvent calls this
// before it releases the snippet list.
void SnippetEditorMainView::commitPendingEdits()
{
    m_detail->coordinator().commitPendingEdit();
    if (m_commitPendingEdits)
        m_commitPendingEdits();
}

void SnippetEditorMainView::showEvent(QShowEvent* event)
{
    // The keyboard starts in the sidebar: a toolbar button taking it would act on a typed space.
    // Also when it was left on the bar (or its button went away) the last time.
    QWidget* focus = focusWidget();
    // focusWidget gives the child that last held the focus in this window, so a focus left inside
    // a column survives closing and reopening.
    const bool inColumns = focus && (m_sidebarSlot->isAncestorOf(focus) || m_contentSlot->isAncestorOf(focus) ||
                                     m_detailColumn->isAncestorOf(focus));
    if (!inColumns && m_sidebar)
        m_sidebar->setFocus(Qt::OtherFocusReason);
    // A snippet list column without a widget is the state hideEvent leaves behind. If the category
    // changed while the window was hidden, showColumnsOf has already built a list and this is
    // skipped.
    if (!m_content && m_contentColumn == ContentColumn::snippetList) {
        m_contentColumn = ContentColumn::empty;
        showColumnsOf(m_services.navigation.selectedCategory());
    }
    QMainWindow::showEvent(event);
    // The library may have changed while the window was hidden, so the built-in lists load their
    // entries again.
    if (auto* sidebar = qobject_cast<EditorStandInList*>(m_sidebar))
        sidebar->reload();
    if (auto* list = qobject_cast<EditorStandInList*>(m_content))
        list->reload();
    // Requests made while the window was closed are served now.
    Platform::Dispatch::mainAfter(0, this, [this] { presentPendingState(); });
}

// Both show() and hide() pass through here. Placing happens only on the way from hidden to
// visible, before the window appears, so it does not visibly jump.
void SnippetEditorMainView::setVisible(bool visible)
{
    if (visible && !isVisible())
        placeBeforeShowing();
    QMainWindow::setVisible(visible);
}

void SnippetEditorMainView::placeBeforeShowing()
{
    // The first show goes to the pointer's screen; later ones stay with the window's own screen.
    QScreen* target = m_placed ? screen() : screenUnderPointer();
    if (!target)
        return;
    // The frame counts too, where the window system tells it before the window shows (or
    // told it when the window last showed).
    winId();
    const QMargins frame = knownFrameMargins();
    const QRect available = target->availableGeometry();
    // The constructor's sizes ignored the frame, so they are worked out again without it. With a
    // free area of 1366 × 660 and a title bar of 30, the room is 1366 × 630 and the first size
    // becomes 1100 × 630.
    const auto sizes = SnippetEditorMainModel::windowSizes(available.marginsRemoved(frame).size());
    setMinimumSize(sizes.minimum);
    // Valid once the window has been hidden. The stored corner is that of the frame and the size
    // is that of the inside, which is what move and resize expect.
    if (m_kept.isValid()) {
        resize(m_kept.size());
        move(m_kept.topLeft());
        // Back onto the screen, should the one it was on have gone or shrunk.
        keepFrameWithin(available, frame);
        return;
    }
    if (m_placed)
        return;
    m_placed = true;
    if (size() == m_firstSize) { // not sized otherwise meanwhile: now with the frame
        resize(sizes.first);
        // Some window systems tell the frame only once the window shows.
        m_fitWhenFramed = frame.isNull() && windowHandle();
        if (m_fitWhenFramed)
            windowHandle()->installEventFilter(this);
    }
    // Centred on the screen the user works on; a window larger than its screen (sized so on
    // purpose) keeps its top-left corner on it.
    QRect outer(QPoint(), size().grownBy(frame));
    // On a free area of 1920 × 1040 at the origin, an outer size of 1100 × 670 lands at (410,
    // 185). A 2000 wide window would start at -40, and the maximum below brings it back to 0.
    outer.moveCenter(available.center());
    move(std::max(outer.left(), available.left()), std::max(outer.top(), available.top()));
}

bool SnippetEditorMainView::eventFilter(QObject* watched, QEvent* event)
{
    // Works once: the flag is cleared before fitting. An Expose event is also sent when a window
    // becomes covered or hidden, hence the check of isExposed. The event is passed on in every
    // case.
    if (m_fitWhenFramed && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_fitWhenFramed = false;
        fitFrameToScreen();
    }
    return QMainWindow::eventFilter(watched, event);
}

void SnippetEditorMainView::fitFrameToScreen()
{
    QScreen* shownOn = screen();
    if (!shownOn || !windowHandle())
        return;
    // If the frame is still unknown, the window stays as it was placed.
    const QMargins frame = knownFrameMargins();
    if (!frame.isNull())
        keepFrameWithin(shownOn->availableGeometry(), frame);
}

void SnippetEditorMainView::keepFrameWithin(const QRect& available, const QMargins& frame)
{
    const QSize room = available.marginsRemoved(frame).size();
    // The minimum has to shrink first, or the resize below could not go under the old one.
    setMinimumSize(SnippetEditorMainModel::windowSizes(room).minimum);
    resize(size().boundedTo(room));
    const QSize outer = size().grownBy(frame);
    const QPoint at = pos(); // the frame's corner
    // The far edge is exclusive, hence the added 1: for an area 1920 wide and an outer width of
    // 1100 the largest x is 820, so a window at 1500 moves to 820. The inner maximum keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    move(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
         std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
}

// A null reading does not overwrite the margins learned earlier, so the last known frame still
// counts when the window system reports none.
QMargins SnippetEditorMainView::knownFrameMargins()
{
    const QMargins now = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!now.isNull())
        m_frameMargins = now;
    return m_frameMargins;
}

void SnippetEditorMainView::hideEvent(QHideEvent* event)
{
    // Called for its side effect: the margins are stored while the window can still report them.
    knownFrameMargins();
    m_kept = QRect(pos(), size());
    commitPendingEdits();
    QMainWindow::hideEvent(event);
    // A closed window keeps no list: with a large library its rows would hold memory while
    // nothing shows them. It is made again when the window shows.
    if (!event->spontaneous() && m_content && m_contentColumn == ContentColumn::snippetList) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        m_shownCategory = nullptr;
    }
}

void SnippetEditorMainView::presentPendingState()
{
    // The call is queued by showEvent, so the window may have been hidden again by the time it
    // runs. Each step below leaves a sheet that is already open alone, so running it on every show
    // opens nothing twice.
    if (!isVisible())
        return;
    setStatisticsShown(m_statisticsShown);
    presentFolderSettings();
    presentSnippetSettings();
    presentDeletionAlert(m_services.navigation.showCategoryDeletionAlert());
    presentExporter(m_services.navigation.exportingSnippets());
}

// Brings one sheet in line with the wanted state. Closing runs the finished handler, which reports
// the dismissal just as when the user closes the sheet. A request while the window is hidden does
// nothing here and must be remembered by the caller's state.
template <typename Sheet>
void SnippetEditorMainView::presentSheet(QPointer<Sheet>& sheet, bool wanted, const std::function<Sheet*()>& make,
                                         std::function<void()> dismissed)
{
    if (!wanted) {
        if (sheet)
            sheet->close();
        return;
    }
    if (sheet || !isVisible())
        return;
    Sheet* opened = make();
    opened->setAttribute(Qt::WA_DeleteOnClose);
    sheet = opened;
    // The pointer is captured by reference, so it must be a member of this window. It is cleared
    // before the dismissal is reported, because that resets the request and its change signal can
    // lead straight back here; the sheet is then no longer found and not closed a second time.
    connect(opened, &QDialog::finished, this, [&sheet, dismissed = std::move(dismissed)] {
        sheet = nullptr;
        dismissed();
    });
    opened->open();
}

void SnippetEditorMainView::setStatisticsShown(bool shown)
{
    // Stored even when the window is hidden, so presentPendingState can open the sheet later.
    m_statisticsShown = shown;
    const bool wasOpen = m_statistics;
    presentSheet<EditorSheetDialog>(
        m_statistics, shown, [this] { return new EditorSheetDialog(tr("Statistics"), this); }, [this] {
        m_statisticsShown = false;
        emit statisticsDismissed();
    });
    if (!m_statistics)
        return;
    m_statistics->setMaximumWidth(300);
    // Content is made only for a sheet opened by this call; asking again while it is open keeps
    // the content it has.
    if (!wasOpen && m_statisticsContent)
        m_statistics->setContent(m_statisticsContent(m_statistics));
}

// The folder held by the sheets model is the request itself: non-null opens the sheet, and
// dismissing it sets null, so the next show does not open it again.
void SnippetEditorMainView::presentFolderSettings()
{
    presentSheet<FolderSettingsView>(
        m_folderSettings, m_services.sheets.categoryBeingEdited(),
        [this] {
            return new FolderSettingsView({m_services.persistence, m_services.sheets, m_services.navigation},
                                          m_services.sheets.categoryBeingEdited(), this);
        },
        [this] { m_services.sheets.setCategoryBeingEdited(nullptr); });
}

void SnippetEditorMainView::presentSnippetSettings()
{
    presentSheet<SnippetSettingsView>(
        m_snippetSettings, m_services.sheets.snippetBeingEdited(),
        [this] {
            return new SnippetSettingsView({m_services.persistence, m_services.settings, m_services.navigation,
                                            SnippetListModel::shared()},
                                           m_services.sheets.snippetBeingEdited(), this);
        },
        [this] { m_services.sheets.setSnippetBeingEdited(nullptr); });
}

void SnippetEditorMainView::presentDeletionAlert(bool show)
{
    if (!show) {
        if (m_deletionAlert)
            m_deletionAlert->close();
        return;
    }
    // The change signal and presentPendingState can both ask for the same alert, and only the
    // first opens one.
    if (m_deletionAlert || !isVisible())
        return;
    const SnippetEditorMainModel::Quotes quotes = SnippetEditorMainModel::quotes(locale());
    JtCategory* folder = m_services.navigation.categoryBeingDeleted();
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Snippet Editor"),
                                  SnippetEditorMainModel::deletionAlertTitle(folder, quotes),
                                  QMessageBox::NoButton, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setInformativeText(SnippetEditorMainModel::deletionAlertMessage(folder, quotes));
    QPushButton* remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setAccessibleName(tr("Delete"));
    QPushButton* cancel = alert->addButton(QMessageBox::Cancel);
    cancel->setAccessibleName(tr("Cancel"));
    // Deleting is never the answer a stray Return gives.
    alert->setDefaultButton(cancel);
    // Escape and closing the alert count as Cancel, so the close() above for a withdrawn request
    // deletes nothing.
    alert->setEscapeButton(cancel);
    alert->setAccessibleName(alert->text());
    // Deletion comes before the request is withdrawn, since it works on the folder still pending
    // in the navigation model. The alert pointer is cleared first, so the signal from withdrawing
    // finds no alert to close.
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        const bool confirmed = alert->clickedButton() == remove;
        m_deletionAlert = nullptr;
        if (confirmed)
            m_model.deleteFolderConfirmed();
        m_services.navigation.setShowCategoryDeletionAlert(false);
    });
    m_deletionAlert = alert;
    alert->open();
}

void SnippetEditorMainView::presentExporter(bool exporting)
{
    // A chooser already open is left alone, even when the request is withdrawn; its answer ends
    // the export.
    if (!exporting || m_exporterOpen || !isVisible())
        return;
    m_exporterOpen = true;
    // The answer comes later and the window may be gone by then, so the callback holds a guarded
    // pointer instead of this.
    QPointer<SnippetEditorMainView> self = this;
    m_chooseFolder(this, [self](const QString& folder) {
        if (!self)
            return;
        // Also called with the empty folder of a cancelled chooser, so that the export set is
        // emptied. The open flag is cleared before the request, so a new export can open the
        // chooser again.
        self->m_model.exportSnippets(folder);
        self->m_exporterOpen = false;
        self->m_services.navigation.setExportingSnippets(false);
    });
}

} // namespace Quillet
