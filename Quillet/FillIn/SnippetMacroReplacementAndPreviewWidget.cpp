/*
 * Builds the form once in the constructor, then updates only what the model reports as changed:
 * the answer rows, the focus, the preview text or its options. Edits go the other way, from the
 * controls straight into the macros or the model's setters. Focus travels both ways: the event
 * filter tells the model which control took it, and showFocus moves the keyboard to the control
 * the model names. The first show event asks the model for fresh answers. The scroll area's height
 * is measured again whenever the preview, its options or the widget's size change.
 */
#include "SnippetMacroReplacementAndPreviewWidget.h"

#include "OptionChooserView.h"
#include "PreviewTextView.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacro.h"
#include "SnippetCopiedView.h"
#include "SnippetMacroReplacementAndPreviewModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShortcutEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Quillet {

namespace {

using Macro = SnippetMacroReplacementAndPreviewView::Macro;
using Button = SnippetMacroReplacementAndPreviewModel::Button;

// Holds the QUuid by which eventFilter and showFocus match a control with the model's focused
// control.
const char* const controlProperty = "macroControl";
// A control without a Tab stop, reached by the underlined letter of its text.
const char* const letterProperty = "reachedByLetter";

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Macro names arrive here from makeRow; as plain text, a name like <b>x</b> shows its
    // characters instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The title without an underlined letter. It also becomes the button's accessible name and object
// name, so the object name changes with the translation.
QString buttonTitle(Button button)
{
    switch (button) {
    case Button::cancel:
        return SnippetMacroReplacementAndPreviewWidget::tr("Cancel");
    case Button::edit:
        return SnippetMacroReplacementAndPreviewWidget::tr("Edit");
    case Button::pasteNow:
        return SnippetMacroReplacementAndPreviewWidget::tr("Paste Now");
    case Button::copyAndClose:
        return SnippetMacroReplacementAndPreviewWidget::tr("Copy and Close");
    case Button::copySnippet:
        return SnippetMacroReplacementAndPreviewWidget::tr("Copy Snippet");
    }
    return {};
}

// The title on the button in the fill-in window, where the buttons take no Tab stop: Edit is
// reached by its underlined letter (Cancel has Escape, the last button Return).
QString buttonText(Button button, bool inWindow)
{
    if (inWindow && button == Button::edit)
        return SnippetMacroReplacementAndPreviewWidget::tr("&Edit");
    return buttonTitle(button);
}

// Picks the short format of the default locale that matches the parts the macro asks for. With
// neither part set, the date format is used.
QString dateFormat(const Macro::DateComponents& components)
{
    const QLocale locale;
    if (components.date && components.hourAndMinute)
        return locale.dateTimeFormat(QLocale::ShortFormat);
    if (components.hourAndMinute)
        return locale.timeFormat(QLocale::ShortFormat);
    return locale.dateFormat(QLocale::ShortFormat);
}

// The available height leaves out space reserved by the desktop, such as a taskbar. Without any
// screen 800 is assumed, which lets fitHeight go up to 533.
int screenHeight(const QWidget* widget)
{
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 800;
}

} // namespace

// The model is held by reference and not owned, so it must outlive the widget. The build steps run
// from top to bottom of the form, since each appends to the same layout.
SnippetMacroReplacementAndPreviewWidget::SnippetMacroReplacementAndPreviewWidget(
    SnippetMacroReplacementAndPreviewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setAccessibleName(tr("Complete your snippet"));
    auto* layout = new QVBoxLayout(this);
    buildHeader(layout);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area would otherwise be a focus stop of its own between the answers.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(m_scroll);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    // The rows have a container of their own so that rebuildRows can empty it without touching the
    // preview section below.
    m_rows = new QWidget(form);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(m_rows);
    buildPreviewSection(formLayout);
    formLayout->addStretch(1);
    m_scroll->setWidget(form);
    layout->addWidget(m_scroll, 1);

    // In no layout, so it floats over the form and placeCopyConfirmation has to position it by
    // hand.
    m_copied = new SnippetCopiedView(this);
    m_copied->hide();
    connect(m_copied, &SnippetCopiedView::clicked, &m_model,
            &SnippetMacroReplacementAndPreviewModel::hideCopyConfirmation);
    connect(&m_model, &SnippetMacroReplacementAndPreviewModel::copyConfirmationChanged, this, [this] {
        // Visibility comes first, because placeCopyConfirmation returns early while the
        // confirmation is hidden.
        m_copied->setVisible(m_model.showCopyConfirmation());
        m_copied->raise();
        placeCopyConfirmation();
    });

    buildButtonBar(layout);

    connect(&m_model, &SnippetMacroReplacementAndPreviewModel::macrosChanged, this,
            &SnippetMacroReplacementAndPreviewWidget::rebuildRows);
    connect(&m_model, &SnippetMacroReplacementAndPreviewModel::focusedMacroControlChanged, this,
            &SnippetMacroReplacementAndPreviewWidget::showFocus);
    connect(&m_model, &SnippetMacroReplacementAndPreviewModel::previewChanged, this,
            &SnippetMacroReplacementAndPreviewWidget::showPreview);
    connect(&m_model, &SnippetMacroReplacementAndPreviewModel::previewOptionsChanged, this,
            &SnippetMacroReplacementAndPreviewWidget::showPreviewOptions);
    // Signals sent before the connections above were missed, so the current state is read once by
    // hand. Both calls need the widgets made by the build steps.
    rebuildRows();
    showPreviewOptions();
}

void SnippetMacroReplacementAndPreviewWidget::buildHeader(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    if (!m_model.isBeingDisplayedWithinSnitppetEditor()) {
        auto* icon = new QLabel(this);
        const QIcon appIcon =
            QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"), QApplication::windowIcon());
        // One and a half text lines: a font height of 16 gives an icon of 24 by 24.
        const int extent = fontMetrics().height() * 3 / 2;
        if (!appIcon.isNull())
            icon->setPixmap(appIcon.pixmap(extent, extent));
        icon->setAccessibleName(tr("Quillet"));
        row->addWidget(icon);
    }
    m_title = boldLabel(tr("Complete your Quillet snippet…"), this);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    m_title->setFont(font);
    // With no minimum and an ignored size hint, the title never forces the form to stay wide. It
    // takes the width that is left, and fitTitle chooses a text for it.
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    layout->addLayout(row);
}

void SnippetMacroReplacementAndPreviewWidget::buildPreviewSection(QVBoxLayout* layout)
{
    const bool inWindow = !m_model.isBeingDisplayedWithinSnitppetEditor();
    auto* header = new QHBoxLayout;
    m_previewToggle = new QToolButton(this);
    m_previewToggle->setText(inWindow ? tr("&Preview") : tr("Preview"));
    m_previewToggle->setAccessibleName(tr("Preview"));
    m_previewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_previewToggle->setAutoRaise(true);
    QFont bold = m_previewToggle->font();
    bold.setBold(true);
    m_previewToggle->setFont(bold);
    // In the editor this is a plain heading: it cannot be checked, is not connected, and
    // showPreviewOptions tests the same flag to leave it alone.
    m_previewToggle->setCheckable(inWindow);
    if (inWindow) {
        // Tab stays among the answers; its letter reaches it.
        m_previewToggle->setFocusPolicy(Qt::NoFocus);
        keepFocusOnLetter(m_previewToggle);
        connect(m_previewToggle, &QToolButton::toggled, &m_model,
                &SnippetMacroReplacementAndPreviewModel::setPreviewExpanded);
    }
    header->addWidget(m_previewToggle);
    header->addStretch(1);
    m_allMacros = new QCheckBox(inWindow ? tr("All &macros") : tr("All macros"), this);
    m_allMacros->setToolTip(tr("Check this option to show all remaining macros in the preview."));
    m_allMacros->setAccessibleName(tr("All macros"));
    connect(m_allMacros, &QCheckBox::toggled, &m_model,
            &SnippetMacroReplacementAndPreviewModel::setShowAllMacros);
    m_clipboardContent = new QCheckBox(inWindow ? tr("&Clipboard content") : tr("Clipboard content"), this);
    m_clipboardContent->setToolTip(tr("To improve performance, hide the current clipboard content in the "
                                      "preview by unchecking this option."));
    m_clipboardContent->setAccessibleName(tr("Clipboard content"));
    connect(m_clipboardContent, &QCheckBox::toggled, &m_model,
            &SnippetMacroReplacementAndPreviewModel::setShowClipboardContent);
    for (QCheckBox* box : {m_allMacros, m_clipboardContent}) {
        // In the editor the boxes keep their usual focus policy and have no underlined letter, so
        // they need no filter.
        if (inWindow) {
            box->setFocusPolicy(Qt::NoFocus);
            keepFocusOnLetter(box);
        }
        header->addWidget(box);
    }
    layout->addLayout(header);
    m_preview = new PreviewTextView(this);
    layout->addWidget(m_preview);
}

// The list of buttons is read once, here; the bar is not rebuilt when the model changes later.
void SnippetMacroReplacementAndPreviewWidget::buildButtonBar(QVBoxLayout* layout)
{
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* row = new QHBoxLayout;
    const QList<Button> buttons = m_model.buttons();
    // In the editor the whole bar is pushed to the right.
    if (m_model.isBeingDisplayedWithinSnitppetEditor())
        row->addStretch(1);
    for (const Button button : buttons) {
        const bool inWindow = !m_model.isBeingDisplayedWithinSnitppetEditor();
        auto* push = new QPushButton(buttonText(button, inWindow), this);
        push->setAccessibleName(buttonTitle(button));
        push->setObjectName(buttonTitle(button));
        if (inWindow) {
            push->setFocusPolicy(Qt::NoFocus);
            keepFocusOnLetter(push);
        }
        if (button == m_model.defaultButton()) {
            if (button == Button::copyAndClose) {
                QFont font = push->font();
                font.setBold(true);
                push->setFont(font);
            }
            push->setDefault(true);
            // Separates the default button from those before it. With cancel, edit and pasteNow in
            // the window, the first two sit at the left and Paste Now at the right edge; a single
            // button gets no gap.
            if (buttons.size() > 1)
                row->addStretch(1);
        }
        connect(push, &QPushButton::clicked, &m_model, [this, button] { m_model.press(button); });
        row->addWidget(push);
    }
    layout->addLayout(row);

    // The default button is asked for at each key press, not fixed when the bar is built.
    const auto confirm = [this] { m_model.press(m_model.defaultButton()); };
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this, confirm);
        // Works only while the focus is inside this form, so Return keeps its meaning in the rest
        // of an editor around it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
    // The editor gets no Escape shortcut from the form, which leaves that key to the surrounding
    // window.
    if (!m_model.isBeingDisplayedWithinSnitppetEditor()) {
        auto* escape =
            new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { m_model.press(Button::cancel); });
        escape->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

// Throws away all rows and makes new ones from the model. The old widgets are deleted at once, so
// no pointer to a row or its controls may be kept across macrosChanged.
void SnippetMacroReplacementAndPreviewWidget::rebuildRows()
{
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // A layout item does not own its widget, so both have to be deleted.
        delete item->widget();
        delete item;
    }
    if (!m_model.containsMacrosThatNeedToBeFilledIn()) {
        auto* note = new QLabel(tr("This snippet has no configurable macros."), m_rows);
        note->setForegroundRole(QPalette::PlaceholderText);
        m_rowsLayout->addWidget(note);
        return;
    }
    // The last Tab stop so far, carried across rows: fields a, b and c are linked as a to b, then
    // b to c.
    QWidget* previous = nullptr;
    for (Macro* macro : m_model.rows()) {
        QWidget* row = makeRow(*macro);
        m_rowsLayout->addWidget(row);
        // Shown now, not on the next pass of the event loop, so that it can take the focus.
        row->setVisible(m_rows->isVisible());
        // Tab follows the rows, whatever order the widgets were made in.
        for (QWidget* control : row->findChildren<QWidget*>()) {
            // Labels and other children without a Tab stop stay out of the chain.
            if (!(control->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
    // Deleting the old rows took the keyboard focus with them; this gives it to the new control
    // with the id the model still holds.
    showFocus();
}

// Returns a row that is a child of m_rows but not yet in its layout; rebuildRows adds it. A macro
// that is neither options nor a date gets a text field.
QWidget* SnippetMacroReplacementAndPreviewWidget::makeRow(Macro& macro)
{
    if (macro.type() == MacroType::options) {
        auto* chooser = new OptionChooserView(m_model, macro, m_rows);
        // One options macro has several controls, and each reports its own focus.
        for (QAbstractButton* item : chooser->items())
            watchFocus(item);
        return chooser;
    }
    auto* row = new QWidget(m_rows);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = boldLabel(macro.name(), row);
    layout->addWidget(label);
    layout->addStretch(1);
    if (macro.type() == MacroType::date) {
        // The stored date goes in before the signal is connected, so filling the picker does not
        // write back to the macro.
        auto* picker = new QDateTimeEdit(macro.userDate(), row);
        const Macro::DateComponents components = macro.dateComonents();
        picker->setDisplayFormat(dateFormat(components));
        // A picker that shows only a time has no day to choose from a calendar.
        picker->setCalendarPopup(components.date);
        picker->setAccessibleName(macro.name());
        label->setBuddy(picker);
        connect(picker, &QDateTimeEdit::dateTimeChanged, &macro, &Macro::setUserDate);
        layout->addWidget(picker);
        return row;
    }
    auto* field = new QLineEdit(macro.userText(), row);
    // The default text shows only as a hint while the field is empty; it is not entered as the
    // answer.
    field->setPlaceholderText(macro.defaultText().isEmpty() ? tr("Text") : macro.defaultText());
    field->setAccessibleName(macro.name());
    field->setProperty(controlProperty, macro.id());
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(field);
    // textEdited reports the user's typing only, not text set by code.
    connect(field, &QLineEdit::textEdited, &macro, &Macro::setUserText);
    watchFocus(field);
    // Spare width is shared 1 to 3 between the gap after the label and the field.
    layout->addWidget(field, 3);
    return row;
}

void SnippetMacroReplacementAndPreviewWidget::watchFocus(QWidget* control)
{
    control->installEventFilter(this);
}

void SnippetMacroReplacementAndPreviewWidget::keepFocusOnLetter(QAbstractButton* button)
{
    // The property is set on buttons only, which is what makes the cast to QAbstractButton in
    // eventFilter valid.
    button->setProperty(letterProperty, true);
    button->installEventFilter(this);
}

// Handles the two kinds of widget registered by keepFocusOnLetter and watchFocus. A letter is
// consumed here, while a focus event is only noted and still reaches its control.
bool SnippetMacroReplacementAndPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut && watched->property(letterProperty).toBool()) {
        // Qt would give the button the focus and click it a moment later; the focus stays in
        // the answer being typed, and the click comes at once.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        const QVariant id = watched->property(controlProperty);
        if (id.isValid())
            m_model.setFocusedMacroControl(id.toUuid());
    }
    return QWidget::eventFilter(watched, event);
}

void SnippetMacroReplacementAndPreviewWidget::showFocus()
{
    const std::optional<QUuid>& focused = m_model.focusedMacroControl();
    // With no control named, the keyboard focus stays where it is.
    if (!focused)
        return;
    for (QWidget* control : m_rows->findChildren<QWidget*>()) {
        if (control->property(controlProperty).toUuid() == *focused) {
            // A control that has just reported its own focus already has it, so the round trip
            // through the model ends here.
            if (!control->hasFocus())
                control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void SnippetMacroReplacementAndPreviewWidget::showPreview()
{
    // Without a text the view keeps its old content, but fitHeight hides it. The text is set first
    // because the height depends on it.
    if (const auto& text = m_model.previewSnippedText())
        m_preview->setText(*text);
    fitHeight();
}

void SnippetMacroReplacementAndPreviewWidget::showPreviewOptions()
{
    const bool expanded = m_model.isPreviewExpanded();
    if (m_previewToggle->isCheckable()) {
        // setChecked emits toggled, which would send the value just read from the model back to
        // its setter. The check boxes below are blocked for the same reason.
        const QSignalBlocker blocker(m_previewToggle);
        m_previewToggle->setChecked(expanded);
        m_previewToggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    }
    m_preview->setVisible(expanded && m_model.previewSnippedText().has_value());
    for (QCheckBox* box : {m_allMacros, m_clipboardContent}) {
        const QSignalBlocker blocker(box);
        box->setChecked(box == m_allMacros ? m_model.showAllMacros() : m_model.showClipboardContent());
    }
    m_allMacros->setVisible(m_model.offersAllMacrosToggle());
    m_clipboardContent->setVisible(m_model.offersClipboardToggle());
    fitHeight();
}

void SnippetMacroReplacementAndPreviewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A form that is hidden and shown again keeps its answers, since the refresh runs on the first
    // show only.
    if (m_shown)
        return;
    m_shown = true;
    m_model.refreshMacros();
    showPreviewOptions();
}

void SnippetMacroReplacementAndPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The title needs the new width to choose its text, and the form's height can depend on that
    // width too.
    fitTitle();
    fitHeight();
    placeCopyConfirmation();
}

void SnippetMacroReplacementAndPreviewWidget::placeCopyConfirmation()
{
    // Over the middle of the form.
    if (!m_copied->isVisible())
        return;
    // The confirmation is never larger than the visible form, even when its size hint is.
    const QSize size = m_copied->sizeHint().boundedTo(m_scroll->size());
    // Both widgets are children of this one and share its coordinates. A size of 200 by 80 around
    // the centre (150, 120) puts the top left corner at (50, 80).
    m_copied->setGeometry(
        QRect(m_scroll->geometry().center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void SnippetMacroReplacementAndPreviewWidget::fitTitle()
{
    const QString full = tr("Complete your Quillet snippet…");
    // Measures the full title, not the one on show, so the long text returns once there is room
    // again.
    const bool fits = m_title->fontMetrics().horizontalAdvance(full) <= m_title->width();
    m_title->setText(fits ? full : tr("Complete your snippet…"));
}

void SnippetMacroReplacementAndPreviewWidget::fitHeight()
{
    // Set before measuring, because the layout leaves hidden widgets out of its height.
    m_preview->setVisible(m_model.isPreviewExpanded() && m_model.previewSnippedText().has_value());
    // The form shows whole up to two thirds of the screen, and scrolls beyond.
    QWidget* form = m_scroll->widget();
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the width the
    // form will really have.
    const int width = std::max(m_scroll->viewport()->width(), form->minimumSizeHint().width());
    const int wanted = form->layout()->hasHeightForWidth() ? form->layout()->heightForWidth(width)
                                                           : form->sizeHint().height();
    // On an available height of 1080 the limit is 720: a form of 500 gets 500, one of 900 gets 720
    // and scrolls. This is only a minimum, so a taller window still gives it more.
    m_scroll->setMinimumHeight(std::min(wanted, int(screenHeight(this) / 1.5)));
    updateGeometry();
}

} // namespace Quillet
