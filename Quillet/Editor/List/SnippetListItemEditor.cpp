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

void setBackground(QLineEdit* field, const QColor& color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, color);
    field->setPalette(palette);
}

void setTextKeepingCursor(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    const int cursor = field->cursorPosition();
    field->setText(text);
    field->setCursorPosition(std::min(cursor, int(text.size())));
}

} // namespace

SnippetListItemEditor::SnippetListItemEditor(SnippetListItemEditModel::Services services,
                                             QAbstractItemView& view, SnippetListItemDelegate& delegate,
                                             QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_view(view), m_delegate(delegate),
      m_title(new QLineEdit(view.viewport())), m_abbreviation(new QLineEdit(view.viewport())),
      m_add(new QToolButton(view.viewport()))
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
    m_add->setFocusPolicy(Qt::NoFocus);
    for (QWidget* widget : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_abbreviation),
                            static_cast<QWidget*>(m_add)}) {
        widget->hide();
        widget->installEventFilter(this);
    }
    // Until it has focus the title field lets presses through to the row, so the row can be
    // dragged by its title; a click without a drag then opens the field (clickOnTitle).
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    view.viewport()->installEventFilter(this);
    m_title->setFont(SnippetListItemDelegate::headlineFont(view.font()));
    m_abbreviation->setFont(SnippetListItemDelegate::subheadlineFont(view.font(), true));

    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setSnippetTitle(text);
    });
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_model->submitTitle();
    });
    connect(m_abbreviation, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setAbbreviationText(text);
        reposition();
    });
    connect(m_abbreviation, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_model->submitAbbreviation();
    });
    connect(m_add, &QToolButton::clicked, this, [this] { m_abbreviation->setFocus(Qt::MouseFocusReason); });
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, [this] { refresh(); });
}

SnippetListItemEditor::~SnippetListItemEditor()
{
    commitPendingEdits();
}

bool SnippetListItemEditor::hasFocus() const
{
    return m_title->hasFocus() || m_abbreviation->hasFocus() || m_alert;
}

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
    connect(m_model.get(), &SnippetListItemEditModel::changed, this, &SnippetListItemEditor::refresh);
    connect(m_model.get(), &SnippetListItemEditModel::abbreviationFocusRequested, this, [this](bool focused) {
        refresh();
        if (focused)
            m_abbreviation->setFocus(Qt::OtherFocusReason);
    });
    m_title->show();
    m_abbreviation->show();
    refresh();
    return true;
}

void SnippetListItemEditor::detach()
{
    if (m_model)
        m_model->commitPendingEdits();
    m_model.reset();
    m_index = QPersistentModelIndex();
    m_title->hide();
    m_abbreviation->hide();
    m_add->hide();
}

void SnippetListItemEditor::focusTitle()
{
    if (!m_model)
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    m_title->selectAll();
}

void SnippetListItemEditor::changeAbbreviation()
{
    if (m_model)
        m_model->changeAbbreviation();
}

void SnippetListItemEditor::commitPendingEdits()
{
    if (m_model)
        m_model->commitPendingEdits();
}

void SnippetListItemEditor::reposition()
{
    if (!m_model)
        return;
    if (!m_index.isValid()) { // the row went away
        detach();
        return;
    }
    QStyleOptionViewItem option;
    option.initFrom(m_view.viewport());
    option.font = m_view.font();
    option.rect = m_view.visualRect(m_index);
    const SnippetListItemDelegate::TitleLine line = m_delegate.titleLine(option, m_index);
    m_title->setGeometry(line.title.adjusted(-2, -1, 0, 1));
    // The field grows to the left with its text, as the capsule does.
    const int wanted = m_abbreviation->fontMetrics().horizontalAdvance(m_abbreviation->text()) + 16;
    const int width =
        std::min(std::max(line.abbreviation.width(), wanted), std::max(40, option.rect.width() / 2));
    const QRect field(line.abbreviation.right() - width + 1, line.abbreviation.top(), width,
                      line.abbreviation.height());
    m_abbreviation->setGeometry(field);
    m_add->setGeometry(
        QRect(field.right() - field.height() + 1, field.top(), field.height(), field.height()));
    const bool visible = option.rect.intersects(m_view.viewport()->rect());
    m_title->setVisible(visible);
    // Fields are laid only over the row under the pointer or being edited: the offered form.
    m_abbreviation->setVisible(visible);
    m_add->setVisible(visible && m_model->abbreviationModel().abbreviation().isEmpty() &&
                      !m_abbreviation->hasFocus());
    m_add->raise();
}

void SnippetListItemEditor::refresh()
{
    if (!m_model)
        return;
    setTextKeepingCursor(m_title, m_model->snippetTitle());
    AbbreviationSettingsModel& abbreviation = m_model->abbreviationModel();
    setTextKeepingCursor(m_abbreviation, abbreviation.abbreviation());
    const QPalette palette = m_view.palette();
    const QColor text = palette.color(QPalette::Text);
    QColor titleBackground = palette.color(QPalette::Base);
    titleBackground.setAlphaF(m_title->hasFocus() ? 0.8f : 0.0f);
    setBackground(m_title, titleBackground);
    QColor capsule = text;
    capsule.setAlphaF(m_abbreviation->hasFocus() ? 0.5f : 0.3f);
    if (abbreviation.abbreviation().isEmpty() && !m_abbreviation->hasFocus())
        capsule.setAlphaF(0.0f);
    setBackground(m_abbreviation, capsule);
    QPalette fieldPalette = m_abbreviation->palette();
    fieldPalette.setColor(QPalette::Text, abbreviation.abbreviationIsRed() ? QColor(Qt::red) : text);
    m_abbreviation->setPalette(fieldPalette);
    reposition();
    showAlertIfAsked();
}

void SnippetListItemEditor::showAlertIfAsked()
{
    if (!m_model->abbreviationModel().showAbbreviationAlert() || m_alert || m_alertPending)
        return;
    // A refusal can come from the focus leaving as the window closes; only a window still
    // shown a moment later gets the alert, else it would stand alone on the screen.
    m_alertPending = true;
    Platform::Dispatch::mainAsync(this, [this] {
        m_alertPending = false;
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
    m_alert = alert;
    connect(alert, &QMessageBox::finished, this, [this] {
        if (m_model)
            m_model->dismissAbbreviationAlert();
    });
    alert->open();
}

bool SnippetListItemEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_model)
        return false;
    if (watched == m_view.viewport()) {
        clickOnTitle(*event);
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool focused = event->type() == QEvent::FocusIn;
        // A row being edited is the selected row.
        if (focused && !m_view.selectionModel()->isSelected(m_index))
            m_view.selectionModel()->setCurrentIndex(m_index, QItemSelectionModel::ClearAndSelect);
        if (watched == m_title) {
            m_title->setAttribute(Qt::WA_TransparentForMouseEvents, !focused);
            m_model->setTitleIsFocused(focused);
        } else if (watched == m_abbreviation && !m_alert)
            m_model->setAbbreviationIsFocused(focused);
        refresh();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_view.setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

void SnippetListItemEditor::clickOnTitle(const QEvent& event)
{
    const auto type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return;
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QPoint position = mouse.position().toPoint();
    const bool onTitle = mouse.button() == Qt::LeftButton && mouse.modifiers() == Qt::NoModifier &&
                         m_title->isVisible() && !m_title->hasFocus() &&
                         m_title->geometry().contains(position);
    if (type == QEvent::MouseButtonPress) {
        m_titlePress = onTitle ? std::optional<QPoint>(position) : std::nullopt;
        m_titlePressIndex = m_index;
        return;
    }
    const std::optional<QPoint> press = std::exchange(m_titlePress, std::nullopt);
    // A press that moved past the drag distance was a drag of the row, not a click.
    if (!onTitle || !press || m_titlePressIndex != m_index ||
        (position - *press).manhattanLength() >= QApplication::startDragDistance())
        return;
    m_title->setFocus(Qt::MouseFocusReason);
    m_title->setCursorPosition(m_title->cursorPositionAt(m_title->mapFrom(m_view.viewport(), position)));
}

} // namespace Quillet
