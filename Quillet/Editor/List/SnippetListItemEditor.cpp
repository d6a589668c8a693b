/*
 * Lays real input widgets over one row of a list that a delegate otherwise paints, so that its
 * title and abbreviation can be edited in place. attach() binds a row to a fresh edit model; from
 * then on changes of model, settings, selection and focus go through refresh(), which fills and
 * colours the fields, then reposition(), which places and shows them, then cover(), which tells
 * the delegate what to leave unpainted. Typing travels the other way, through textEdited, which
 * setText() does not emit, so a refresh never feeds back as an edit. Keyboard focus works as a
 * lock: a focused field or an open alert keeps the editor on its row. A null m_model means that no
 * row is attached.
 */
#include "SnippetListItemEditor.h"

#include "Platform/Dispatch.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetListItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace Quillet {

namespace {

// Works on a copy of the field's palette, so roles other than Base and Text keep their colours.
void setColors(QLineEdit* field, const QColor& background, const QColor& text)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    field->setPalette(palette);
}

void setTextKeepingCursor(QLineEdit* field, const QString& text)
{
    // The model's echo of what was just typed ends here; setText() would drop the selection and
    // the undo history on each keystroke.
    if (field->text() == text)
        return;
    // A field opened with all selected (or still empty) stays so: the first key typed replaces
    // a title that arrives meanwhile (a new snippet's, taken from its text).
    const bool allSelected = field->text().isEmpty() || field->selectedText() == field->text();
    // Read before setText(), which moves the cursor to the end. It is clamped below: at 8 in
    // "Greetings", it lands at 5 when "Hello" arrives.
    const int cursor = field->cursorPosition();
    field->setText(text);
    if (allSelected)
        field->selectAll();
    else
        field->setCursorPosition(std::min(cursor, int(text.size())));
}

} // namespace

// The four widgets are children of the viewport, so their geometry shares the coordinates of
// visualRect() and the view owns them.
SnippetListItemEditor::SnippetListItemEditor(SnippetListItemEditModel::Services services,
                                             QAbstractItemView& view, SnippetListItemDelegate& delegate,
                                             QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_view(view), m_delegate(delegate),
      m_title(new QLineEdit(view.viewport())), m_abbreviation(new QLineEdit(view.viewport())),
      m_add(new QToolButton(view.viewport())), m_menu(new QToolButton(view.viewport()))
{
    m_title->setFrame(false);
    m_title->setPlaceholderText(tr("Title"));
    m_title->setAccessibleName(tr("Title"));
    m_abbreviation->setFrame(false);
    // Four spaces, as the field's placeholder: an empty capsule of the usual width.
    m_abbreviation->setPlaceholderText(QStringLiteral("    "));
    m_abbreviation->setAccessibleName(tr("Abbreviation"));
    // Else the spaces of the placeholder would be read as its description.
    m_abbreviation->setAccessibleDescription(tr("Typed in any application, it inserts the snippet"));
    m_abbreviation->setTextMargins(5, 0, 0, 1);
    m_add->setText(QStringLiteral("+"));
    m_add->setAutoRaise(true);
    m_add->setToolTip(tr("Click to add abbreviation"));
    m_add->setAccessibleName(tr("Add abbreviation"));
    // A click on the button takes no focus by itself; the handler below passes it to the
    // abbreviation field.
    m_add->setFocusPolicy(Qt::NoFocus);
    // The row's menu over its type symbol; for the keyboard the menu key opens the same menu.
    m_menu->setAutoRaise(true);
    m_menu->setAccessibleName(tr("Snippet Menu"));
    m_menu->setToolTip(tr("Snippet Menu"));
    m_menu->setFocusPolicy(Qt::NoFocus);
    // The casts give the list one element type. The filter serves the fields for focus and Escape,
    // and the menu button for Leave.
    for (QWidget* widget : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_abbreviation),
                            static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_menu)}) {
        widget->hide();
        widget->installEventFilter(this);
    }
    m_title->setFont(SnippetListItemDelegate::headlineFont(view.font()));
    m_abbreviation->setFont(SnippetListItemDelegate::subheadlineFont(view.font(), true));

    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setSnippetTitle(text);
    });
    // Return ends the edit as a click elsewhere does: leaving the field stores the title.
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_view.setFocus(Qt::OtherFocusReason);
    });
    connect(m_abbreviation, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setAbbreviationText(text);
        // Lets the capsule grow with the typed text whether or not the model announces a change.
        reposition();
    });
    // Unlike Return in the title this moves no focus: the model decides, and asks through
    // abbreviationFocusRequested, handled in attach().
    connect(m_abbreviation, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_model->submitAbbreviation();
    });
    connect(m_add, &QToolButton::clicked, this, [this] { m_abbreviation->setFocus(Qt::MouseFocusReason); });
    connect(m_menu, &QToolButton::clicked, this, [this] {
        if (JtSnippet* snippet = m_model ? m_model->snippet() : nullptr)
            emit menuRequested(snippet, m_menu->mapToGlobal(QPoint(0, m_menu->height())));
    });
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, [this] { refresh(); });
    // Read once, so the view must already have its list model: QAbstractItemView::setModel()
    // installs a new selection model.
    if (QItemSelectionModel* selection = view.selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { refresh(); });
        connect(selection, &QItemSelectionModel::currentChanged, this, [this] { updateTabStops(); });
    }
}

SnippetListItemEditor::~SnippetListItemEditor()
{
    commitPendingEdits();
}

// An open alert counts as focus: the field has lost the keys to it, but the row must not change
// under the refused text.
bool SnippetListItemEditor::hasFocus() const
{
    return m_title->hasFocus() || m_abbreviation->hasFocus() || m_alert;
}

// Asking again for the attached row succeeds even while a field is focused. If the new index
// carries no snippet, the old row has been given up already and the editor stays detached.
bool SnippetListItemEditor::attach(const QModelIndex& index)
{
    if (index == QModelIndex(m_index) && m_model)
        return true;
    if (hasFocus())
        return false;
    detach();
    auto* snippet = index.data(Qt::UserRole + 1).value<JtSnippet*>();
    if (!snippet)
        return false;
    m_index = index;
    m_model = std::make_unique<SnippetListItemEditModel>(m_services, snippet);
    // Both connections end with the model that sends them, so detach() need not disconnect them.
    connect(m_model.get(), &SnippetListItemEditModel::changed, this, &SnippetListItemEditor::refresh);
    connect(m_model.get(), &SnippetListItemEditModel::abbreviationFocusRequested, this, [this](bool focused) {
        // Places and shows the field first, as a hidden widget cannot take the focus at once.
        refresh();
        if (focused)
            m_abbreviation->setFocus(Qt::OtherFocusReason);
    });
    refresh();
    return true;
}

void SnippetListItemEditor::detach()
{
    // Hidden, a focused field would hand the keys on along the Tab chain (to the toolbar).
    if (m_title->hasFocus() || m_abbreviation->hasFocus())
        m_view.setFocus(Qt::OtherFocusReason);
    // The focus was given away above while m_model was still set, so that the FocusOut reached the
    // model. Now the remaining edits are stored, and only then is the model deleted.
    if (m_model)
        m_model->commitPendingEdits();
    m_model.reset();
    // Kept so that the row can be repainted at the end, once the delegate knows that nothing
    // covers it.
    const QPersistentModelIndex was = m_index;
    m_index = QPersistentModelIndex();
    m_editingTitle = false;
    m_menuShown = false;
    for (QWidget* widget : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_abbreviation),
                            static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_menu)})
        widget->hide();
    m_delegate.setCovered({});
    if (was.isValid())
        m_view.viewport()->update(m_view.visualRect(was));
}

void SnippetListItemEditor::focusTitle(std::optional<QPoint> caret)
{
    if (!m_model)
        return;
    // Must be set before refresh(): reposition() shows the title field only with this flag or with
    // focus, and the field needs its final geometry before the caret is mapped.
    m_editingTitle = true;
    refresh();
    m_title->setFocus(Qt::OtherFocusReason);
    // From viewport to field coordinates: a click at x = 120 on a field starting at x = 100 asks
    // for the character at 20.
    if (caret)
        m_title->setCursorPosition(m_title->cursorPositionAt(m_title->mapFrom(m_view.viewport(), *caret)));
    else
        m_title->selectAll();
}

void SnippetListItemEditor::changeAbbreviation()
{
    // Nothing here focuses the field; that happens in attach()'s handler when the model asks for
    // it.
    if (m_model)
        m_model->changeAbbreviation();
}

void SnippetListItemEditor::commitPendingEdits()
{
    if (m_model)
        m_model->commitPendingEdits();
}

SnippetListItemDelegate::TitleLine SnippetListItemEditor::lineOf(const QModelIndex& index) const
{
    // Builds the option by hand as for painting and asks the delegate for the layout, so fields
    // and painted text share one geometry. The font is set after initFrom(), which would leave the
    // viewport's.
    QStyleOptionViewItem option;
    option.initFrom(m_view.viewport());
    option.font = m_view.font();
    option.rect = m_view.visualRect(index);
    return m_delegate.titleLine(option, index);
}

void SnippetListItemEditor::reposition()
{
    if (!m_model)
        return;
    // The persistent index follows its row through moves and turns invalid when the row is
    // removed.
    if (!m_index.isValid()) { // the row went away
        detach();
        return;
    }
    const QRect row = m_view.visualRect(m_index);
    const SnippetListItemDelegate::TitleLine line = lineOf(m_index);
    // The field's text starts where the row draws the title.
    m_title->setGeometry(line.title.adjusted(-2, -1, 0, 1));
    // The field grows to the left with its text, as the capsule does.
    const int wanted = m_abbreviation->fontMetrics().horizontalAdvance(m_abbreviation->text()) + 16;
    // At least the painted capsule, at most half the row, but the limit never falls below 40. With
    // text needing 76, a capsule of 50 and a row of 300 the width is 76; in a row of 60 it is 40.
    const int width = std::min(std::max(line.abbreviation.width(), wanted), std::max(40, row.width() / 2));
    // The right edge stays put. QRect::right() is left + width - 1, hence the + 1: a capsule from
    // 200 to 249 widened to 76 starts at 174 and still ends at 249.
    const QRect field(line.abbreviation.right() - width + 1, line.abbreviation.top(), width,
                      line.abbreviation.height());
    m_abbreviation->setGeometry(field);
    // A square at the field's right end: for a height of 18 and a right edge of 249 it starts at
    // 232.
    m_add->setGeometry(
        QRect(field.right() - field.height() + 1, field.top(), field.height(), field.height()));
    m_menu->setGeometry(line.badge);
    const bool visible = row.intersects(m_view.viewport()->rect());
    // Focus alone also keeps the title open, since cancel() clears the flag while the field is
    // still focused.
    m_title->setVisible(visible && (m_editingTitle || m_title->hasFocus()));
    m_abbreviation->setVisible(visible);
    m_add->setVisible(visible && m_model->abbreviationModel().abbreviation().isEmpty() &&
                      !m_abbreviation->hasFocus());
    // The button lies on top of the abbreviation field, its sibling, and would otherwise be hidden
    // by it.
    m_add->raise();
    m_menu->setVisible(visible && m_menuShown);
    updateTabStops();
    // Last, because it reads which widgets were just shown or hidden.
    cover();
}

void SnippetListItemEditor::updateTabStops()
{
    // The fields follow the pointer; Tab reaches them only on the current row, else Shift+Tab
    // from the text would land on (and select) whichever row the pointer last crossed.
    const bool current = m_index.isValid() && QModelIndex(m_index) == m_view.currentIndex();
    for (QLineEdit* field : {m_title, m_abbreviation})
        if (!field->hasFocus())
            field->setFocusPolicy(current ? Qt::StrongFocus : Qt::ClickFocus);
}

void SnippetListItemEditor::cover()
{
    SnippetListItemDelegate::Covered covered;
    if (m_model && m_index.isValid()) {
        covered.index = m_index;
        // isHidden() tells what reposition() decided for the widget itself; isVisible() would also
        // be false while the whole window is not shown.
        covered.title = !m_title->isHidden();
        covered.abbreviation = !m_abbreviation->isHidden();
        covered.badge = !m_menu->isHidden();
    }
    const SnippetListItemDelegate::Covered& was = m_delegate.covered();
    // reposition() runs on each keystroke, so an unchanged state must not cost a repaint.
    if (was.index == covered.index && was.title == covered.title &&
        was.abbreviation == covered.abbreviation && was.badge == covered.badge)
        return;
    // Before setCovered(), because `was` may refer to the delegate's own record, which that call
    // replaces.
    if (was.index.isValid())
        m_view.viewport()->update(m_view.visualRect(was.index));
    m_delegate.setCovered(covered);
    if (covered.index.isValid())
        m_view.viewport()->update(m_view.visualRect(covered.index));
}

void SnippetListItemEditor::hover(const QPoint& viewportPosition)
{
    // With no row attached this hides the button; lineOf() is asked only for a valid index.
    setMenuShown(m_model && m_index.isValid() && lineOf(m_index).badge.contains(viewportPosition));
}

void SnippetListItemEditor::setMenuShown(bool shown)
{
    if (shown == m_menuShown)
        return;
    // Set before reposition(), which reads it to show the button. The icon is tinted on showing,
    // in the row's text colour of that moment.
    m_menuShown = shown;
    if (shown) {
        const QPalette palette = m_view.palette();
        const bool selected = m_view.selectionModel() && m_view.selectionModel()->isSelected(m_index);
        m_menu->setIcon(SnippetListItemDelegate::tintedSymbol(QStringLiteral("ellipsis.circle"),
                                     palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                                     m_menu->iconSize(), m_view.devicePixelRatioF()));
    }
    reposition();
}

void SnippetListItemEditor::refresh()
{
    if (!m_model)
        return;
    setTextKeepingCursor(m_title, m_model->snippetTitle());
    AbbreviationSettingsModel& abbreviation = m_model->abbreviationModel();
    setTextKeepingCursor(m_abbreviation, abbreviation.abbreviation());
    const QPalette palette = m_view.palette();
    // Unfocused fields read as the row's own text: on a selected row in its highlighted colour.
    const bool selected = m_view.selectionModel() && m_view.selectionModel()->isSelected(m_index);
    const QColor rowText = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor titleBackground = palette.color(QPalette::Base);
    // Without focus the background is fully transparent, so the row's selection colour shows
    // through.
    titleBackground.setAlphaF(m_title->hasFocus() ? 0.8f : 0.0f);
    setColors(m_title, titleBackground, m_title->hasFocus() ? palette.color(QPalette::Text) : rowText);
    const bool editing = m_abbreviation->hasFocus();
    // While editing the capsule lies on the field's own background, so that the text reads
    // on the selection's colour too.
    const SnippetListItemDelegate::CapsuleColors colors = SnippetListItemDelegate::capsuleColors(
        palette, QPalette::Normal, selected && !editing, editing ? 0.5 : 0.3);
    QColor capsule = colors.fill;
    // An empty abbreviation has no visible capsule until it is edited; only the plus button shows.
    if (abbreviation.abbreviation().isEmpty() && !editing)
        capsule.setAlphaF(0.0f);
    const QColor abbreviationText = abbreviation.abbreviationIsRed() ? QColor(Qt::red) : colors.text;
    setColors(m_abbreviation, capsule, abbreviationText);
    reposition();
    showAlertIfAsked();
}

void SnippetListItemEditor::showAlertIfAsked()
{
    // refresh() may run many times before the deferred step below does; the pending flag lets one
    // refusal open one alert.
    if (!m_model->abbreviationModel().showAbbreviationAlert() || m_alert || m_alertPending)
        return;
    // A refusal can come from the focus leaving as the window closes; only a window still
    // shown a moment later gets the alert, else it would stand alone on the screen.
    m_alertPending = true;
    Platform::Dispatch::mainAsync(this, [this] {
        m_alertPending = false;
        // Everything is asked again: by now the row may be detached or the refusal settled.
        if (!m_model || m_alert || !m_model->abbreviationModel().showAbbreviationAlert())
            return;
        if (!m_view.window()->isVisible()) {
            m_model->discardRefusedAbbreviation();
            return;
        }
        openAlert();
    });
}

void SnippetListItemEditor::openAlert()
{
    AbbreviationSettingsModel& abbreviation = m_model->abbreviationModel();
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Abbreviation Error"),
                                  abbreviation.abbreviationErrorMessage().value_or(QString()),
                                  QMessageBox::NoButton, m_view.window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->addButton(tr("Ok"), QMessageBox::AcceptRole);
    // Set before open(), which takes the focus from the field: focusChanged() must see the alert,
    // or it would report the end of the edit. The box deletes itself on closing, and the pointer
    // then turns null and releases the row.
    m_alert = alert;
    connect(alert, &QMessageBox::finished, this, [this] {
        if (m_model)
            m_model->dismissAbbreviationAlert();
    });
    // Returns at once; the answer arrives through finished.
    alert->open();
}

bool SnippetListItemEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_model)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Qt has already moved the focus when these events arrive, so hasFocus() gives the new
        // state in the refresh that follows.
        if (watched == m_title || watched == m_abbreviation)
            focusChanged(watched, event->type() == QEvent::FocusIn,
                         static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            (watched == m_title || watched == m_abbreviation)) {
            cancel(watched);
            // Consumed, so Escape does not go on to the field or its parents.
            return true;
        }
        break;
    case QEvent::Leave:
        // Hides the button as soon as the pointer leaves it, without waiting for the next hover().
        if (watched == m_menu)
            setMenuShown(false);
        break;
    default:
        break;
    }
    return false;
}

void SnippetListItemEditor::focusChanged(QObject* field, bool focused, Qt::FocusReason reason)
{
    if (focused)
        emit editingStarted(m_index);
    if (field == m_title) {
        // The model hears of each focus change, but switching windows leaves m_editingTitle set,
        // so reposition() keeps the title field open for the return.
        m_model->setTitleIsFocused(focused);
        // The field closes when the edit ends; it stays while another window has the keys.
        if (!focused && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_editingTitle = false;
    } else if (!m_alert) {
        // Skipped while the alert is open, as losing the keys to it does not end the edit.
        m_model->setAbbreviationIsFocused(focused);
    }
    refresh();
}

void SnippetListItemEditor::cancel(QObject* field)
{
    // The edit is cancelled and the fields refreshed before the focus moves, because the FocusOut
    // caused by setFocus() reaches the model like the end of any other edit.
    if (field == m_title)
        m_model->cancelTitleEdit();
    else
        m_model->cancelAbbreviationEdit();
    m_editingTitle = false;
    refresh();
    m_view.setFocus(Qt::ShortcutFocusReason);
}

} // namespace Quillet
