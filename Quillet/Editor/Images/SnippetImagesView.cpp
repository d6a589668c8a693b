/*
 * Shows the model's pictures as a grid of cells and turns clicks, keys, drags and drops into calls
 * on the model. Nothing is drawn straight from the input: the model answers with picturesChanged,
 * which rebuilds and places the cells, or stateChanged, which refreshes the buttons, the fade, the
 * file dialog and the preview. Both windows open without blocking and report their end to the
 * model, so that its state and the open windows stay in step.
 */
#include "SnippetImagesView.h"

#include "GridItemView.h"
#include "Platform/Symbols/Symbols.h"
#include "SnippetImagePicture.h"
#include "SnippetImagePreviewDialog.h"
#include "SnippetImagesModel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// Room below the last row, so that it scrolls clear of the bar.
constexpr int bottomRoom = 100;

QString imageNameFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // Qt lists these two formats only when a plugin for them is installed; if one is, the patterns
    // come up twice and are reduced to one below.
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    patterns.removeDuplicates();
    return QCoreApplication::translate("SnippetImagesView", "Images (%1)")
        .arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

SnippetImagesView::SnippetImagesView(SnippetImageFiles& files, QWidget* parent)
    : QWidget(parent), m_model(new SnippetImagesModel(files, this))
{
    setAccessibleName(tr("Images"));
    setAcceptDrops(true);

    m_pages = new QStackedWidget(this);
    m_empty = new QLabel(tr("No image has been added yet"), m_pages);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    QFont title = m_empty->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    m_empty->setFont(title);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(m_empty);

    m_scroll = new QScrollArea(m_pages);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCells sets the size of the grid itself, with the room below the last row; a resizable
    // scroll area would override that size.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setBackgroundRole(QPalette::Base);
    // Made without a parent because setWidget takes ownership of it.
    m_grid = new QWidget;
    m_grid->setAccessibleName(tr("Image grid"));
    m_grid->setFocusPolicy(Qt::StrongFocus);
    m_grid->installEventFilter(this);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->installEventFilter(this);
    // Stays installed at full opacity for good, since showState casts the grid's effect and uses
    // it without a check.
    auto* fade = new QGraphicsOpacityEffect(m_grid);
    fade->setOpacity(1.0);
    m_grid->setGraphicsEffect(fade);
    m_pages->addWidget(m_scroll);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(bar);
    m_enlarge = new QToolButton(bar);
    m_enlarge->setText(tr("Enlarge"));
    m_enlarge->setIcon(Platform::Symbols::icon(QStringLiteral("arrow.down.left.and.arrow.up.right.circle")));
    m_enlarge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_enlarge->setToolTip(tr("Enlarge the selected image (Space)"));
    m_enlarge->setAccessibleName(tr("Enlarge"));
    m_remove = new QPushButton(tr("Remove"), bar);
    m_remove->setAccessibleName(tr("Remove"));
    m_add = new QPushButton(tr("Add"), bar);
    m_add->setAccessibleName(tr("Add"));
    m_reading = new QLabel(tr("Adding images…"), bar);
    m_reading->setForegroundRole(QPalette::PlaceholderText);
    m_reading->hide();
    row->addWidget(m_enlarge);
    row->addStretch(1);
    row->addWidget(m_reading);
    row->addWidget(m_remove);
    row->addWidget(m_add);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);
    column->addWidget(bar);

    connect(m_enlarge, &QToolButton::clicked, m_model, &SnippetImagesModel::enlargeSelected);
    connect(m_remove, &QPushButton::clicked, m_model, &SnippetImagesModel::removeSelected);
    connect(m_add, &QPushButton::clicked, m_model,
            [this] { m_model->setAddingPhotoFile(!m_model->isAddingPhotoFile()); });
    connect(m_model, &SnippetImagesModel::picturesChanged, this, &SnippetImagesView::rebuildCells);
    connect(m_model, &SnippetImagesModel::stateChanged, this, &SnippetImagesView::showState);
    connect(m_model, &SnippetImagesModel::told, this, &SnippetImagesView::tell);
    // The signals report changes only, so the empty page and the disabled buttons of the start
    // have to be set up by direct calls.
    rebuildCells();
    showState();
}

SnippetImagesView::~SnippetImagesView() = default;

void SnippetImagesView::setSnippet(JtSnippet* snippet)
{
    m_model->setSnippet(snippet);
}

// Brings the cells in line with the model's pictures: a cell whose picture is still listed is
// reused, a missing one is created and the rest are deleted. The result has the same order as the
// pictures, which moveSelection relies on when it looks up a cell by index.
void SnippetImagesView::rebuildCells()
{
    // Cells follow their image objects, so that a cell keeps its picture when others move.
    QList<GridItemView*> cells;
    for (auto* picture : m_model->pictures()) {
        GridItemView* cell = nullptr;
        for (auto* each : m_cells)
            if (&each->picture() == picture)
                cell = each;
        if (!cell) {
            cell = new GridItemView(*m_model, *picture, m_grid);
            // A child widget added to a parent that is already visible stays hidden until it is
            // shown explicitly.
            cell->show();
        }
        cells.append(cell);
    }
    // Safe to delete at once only because the model keeps dropped pictures alive until
    // picturesChanged has been handled, so a cell does not outlive the picture it refers to.
    for (auto* cell : m_cells)
        if (!cells.contains(cell))
            delete cell;
    m_cells = cells;
    // All cells are named anew, since one removal shifts the positions and the total of the
    // others.
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setAccessibleName(tr("Image %1 of %2").arg(i + 1).arg(m_cells.size()));
    m_pages->setCurrentWidget(m_cells.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
    layoutCells();
}

// Places the cells row by row on a square pitch. With a width of 650 there are 3 columns, a pitch
// of about 216.7 and cells of 196; the fifth cell is in row 1, column 1, and lands at 226, 226.
// Five cells make 2 rows and a grid height of 433 + 100.
void SnippetImagesView::layoutCells()
{
    const int width = m_scroll->viewport()->width();
    // Has to come first: the column count and cell size read below are worked out from this width.
    m_model->setWidth(width);
    const int columns = m_model->numberOfColumns();
    const double pitch = double(width) / columns;
    const int size = int(m_model->cellSize());
    const double inset = SnippetImagesModel::cellInset / 2;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int rowIndex = i / columns;
        const int columnIndex = i % columns;
        m_cells[i]->setSize(size);
        m_cells[i]->move(int(columnIndex * pitch + inset), int(rowIndex * pitch + inset));
    }
    // Division rounded up: 5 cells in 3 columns give (5 + 2) / 3 = 2 rows, and no cells give 0.
    const int rows = (int(m_cells.size()) + columns - 1) / columns;
    m_grid->resize(width, int(rows * pitch) + bottomRoom);
}

// Runs on each stateChanged, whatever the cause, so every step must stand being repeated. The
// pointers to the dialog and the preview are checked to keep a second window from opening while
// one exists; they turn null by themselves when the window is deleted.
void SnippetImagesView::showState()
{
    const bool selected = m_model->hasSelection();
    m_enlarge->setEnabled(selected);
    m_remove->setEnabled(selected);
    m_reading->setVisible(m_model->isReading());
    static_cast<QGraphicsOpacityEffect*>(m_grid->graphicsEffect())
        ->setOpacity(m_model->isTargeted() ? 0.66 : 1.0);
    if (m_model->isAddingPhotoFile() && !m_dialog)
        openDialog();
    if (!m_model->quickLookPath().isEmpty() && !m_preview)
        showPreview();
    // Closing emits finished, which calls dismissPreview; the path is already empty then, so that
    // call returns without another signal.
    if (m_model->quickLookPath().isEmpty() && m_preview)
        m_preview->close();
}

bool SnippetImagesView::eventFilter(QObject* watched, QEvent* event)
{
    // The column count depends on the viewport, whose width can also change when the vertical
    // scroll bar comes or goes. The event is passed on afterwards.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutCells();
    if (watched == m_grid && event->type() == QEvent::MouseButtonPress)
        m_model->clearSelection(); // a press beside the cells
    // Before the scroll area, which would take the arrows for scrolling.
    if (watched == m_grid && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Steps are clamped to the list, not wrapped. With 5 pictures in 3 columns, Down from index 3 aims
// at 6 and stops at 4, and Up from index 1 aims at -2 and stops at 0. With no selection, any step
// selects the first picture.
void SnippetImagesView::moveSelection(int step)
{
    const auto& pictures = m_model->pictures();
    if (pictures.isEmpty())
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        if (m_model->isSelected(pictures[i]->snippetImage()))
            index = i;
    const qsizetype next = index < 0 ? 0 : std::clamp<qsizetype>(index + step, 0, pictures.size() - 1);
    m_model->select(pictures[next]->snippetImage());
    m_scroll->ensureWidgetVisible(m_cells.value(next));
}

// Returns true when the key was used, which makes eventFilter stop it there; on false the event
// goes on to its usual handling.
bool SnippetImagesView::handleKey(QKeyEvent* event)
{
    const int columns = m_model->numberOfColumns();
    switch (event->key()) {
    case Qt::Key_Left:
        moveSelection(-1);
        return true;
    case Qt::Key_Right:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-columns);
        return true;
    case Qt::Key_Down:
        moveSelection(columns);
        return true;
    case Qt::Key_Space:
        if (event->modifiers() != Qt::NoModifier || !m_model->hasSelection())
            return false;
        m_model->enlargeSelected();
        return true;
    case Qt::Key_Menu:
        for (auto* cell : m_cells)
            if (m_model->isSelected(cell->picture().snippetImage())) {
                // The key has no pointer position, so the menu is placed at the centre of the
                // cell. The event can live on the stack because sendEvent delivers it before
                // returning.
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, cell->rect().center(),
                                       cell->mapToGlobal(cell->rect().center()));
                QCoreApplication::sendEvent(cell, &menu);
                return true;
            }
        return false;
    default:
        return false;
    }
}

void SnippetImagesView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Add"), this, [this] { m_model->setAddingPhotoFile(!m_model->isAddingPhotoFile()); });
    menu.exec(event->globalPos());
}

// A drag from another program has no source widget here; the cast then gives null, which is not
// among the cells, so its files are accepted.
void SnippetImagesView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only files, and never an image of this grid dragged back onto it.
    if (!event->mimeData()->hasUrls() || m_cells.contains(qobject_cast<GridItemView*>(event->source()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_model->setTargeted(true);
}

void SnippetImagesView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_model->setTargeted(false);
    event->accept();
}

void SnippetImagesView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the fade has to be ended here too.
    m_model->setTargeted(false);
    event->acceptProposedAction();
    m_model->addDroppedFiles(event->mimeData()->urls());
}

void SnippetImagesView::openDialog()
{
    m_dialog = new QFileDialog(this, tr("Add Images"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFiles);
    m_dialog->setNameFilter(imageNameFilter());
    connect(m_dialog, &QFileDialog::filesSelected, m_model, &SnippetImagesModel::addChosenFiles);
    // Emitted on cancelling as well as on choosing. If the flag stayed set, the next click on Add
    // would only switch it off.
    connect(m_dialog, &QFileDialog::finished, m_model, [this] { m_model->setAddingPhotoFile(false); });
    m_dialog->open();
}

void SnippetImagesView::showPreview()
{
    m_preview = new SnippetImagePreviewDialog(m_model->quickLookPath(), this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // Clears the path when the user closes the preview, as showState would otherwise open it again
    // on a later state change.
    connect(m_preview, &QDialog::finished, m_model, &SnippetImagesModel::dismissPreview);
    m_preview->open();
}

void SnippetImagesView::tell(const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Some files were not added"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Does not block, so images can go on arriving while the message is up.
    box->open();
}

} // namespace Quillet
