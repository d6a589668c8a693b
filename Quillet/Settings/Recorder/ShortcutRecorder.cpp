/*
 * Lets the user record a shortcut by clicking a button and pressing the keys. The widget passes
 * clicks and translated key events to its model, which decides what is valid and answers with
 * signals that redraw the buttons, beep, report an edit or open an alert. An event filter on the
 * main button catches the keys before the button acts on them. The keyboard is grabbed during
 * recording, and the grab is weighed again whenever the recording state, the focus or the alert
 * changes.
 */
#include "ShortcutRecorder.h"

#include "Platform/Input/VirtualKey.h"
#include "ShortcutKeys.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace Quillet {

ShortcutRecorder::ShortcutRecorder(ShortcutValidator validator, QWidget* parent)
    : QWidget(parent), m_model(std::move(validator)), m_button(new QPushButton(this)), m_side(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_button, 1);
    layout->addWidget(m_side);
    m_button->setFocusPolicy(Qt::StrongFocus);
    // Otherwise Enter in a dialog could press this button and begin a recording.
    m_button->setAutoDefault(false);
    m_side->setAutoRaise(true);
    m_side->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_button);
    // Keys and focus go to the inner buttons, not to this widget, so it has to watch them through
    // a filter.
    m_button->installEventFilter(this);
    m_side->installEventFilter(this);
    setAccessibleName(tr("Shortcut recorder"));

    connect(m_button, &QPushButton::clicked, this, &ShortcutRecorder::startRecording);
    // The side button has two jobs: during recording it cancels and keeps the old value, otherwise
    // it deletes the value.
    connect(m_side, &QToolButton::clicked, this, [this] {
        if (m_model.isRecording())
            m_model.stopRecording();
        else
            m_model.clear();
    });
    connect(&m_model, &ShortcutRecorderModel::changed, this, &ShortcutRecorder::refresh);
    connect(&m_model, &ShortcutRecorderModel::valueEdited, this, &ShortcutRecorder::valueEdited);
    connect(&m_model, &ShortcutRecorderModel::invalidKey, this, [] { QApplication::beep(); });
    connect(&m_model, &ShortcutRecorderModel::refused, this, &ShortcutRecorder::showRefusal);
    refresh();
}

QMessageBox* ShortcutRecorder::refusalAlert() const
{
    return m_alert;
}

// The focus is taken first, since the keys are recorded through the button's events and losing the
// focus ends recording.
void ShortcutRecorder::startRecording()
{
    m_button->setFocus(Qt::OtherFocusReason);
    m_model.startRecording();
}

// Derives everything shown from the model and the hover flag, so it may be called at any time and
// in any order.
void ShortcutRecorder::refresh()
{
    const bool recording = m_model.isRecording();
    const QString title = m_model.title(m_hoveringEscape);
    m_button->setText(title);
    m_button->setToolTip(m_model.toolTip());
    m_button->setAccessibleName(recording ? title : tr("Shortcut: %1").arg(title));
    m_button->setDown(recording);
    // Hidden when there is nothing to cancel and nothing to delete.
    m_side->setVisible(recording || m_model.value().has_value());
    m_side->setText(recording ? QStringLiteral("⎋") : QStringLiteral("✕"));
    const QString sideName = recording ? (m_model.value() ? tr("Use Old Shortcut") : tr("Cancel")) : tr("Delete shortcut");
    m_side->setToolTip(sideName);
    m_side->setAccessibleName(sideName);
    grabWhileRecording();
}

// While recording, every key comes here, also chords that a window or the program grabs.
void ShortcutRecorder::grabWhileRecording()
{
    // An open alert needs the keyboard for itself, and a hidden or inactive recorder must not hold
    // keys back from other windows.
    const bool wanted = m_model.isRecording() && !m_alert && isVisible() && window()->isActiveWindow();
    // The flag pairs each grab with one release, so the keyboard is not released without a grab of
    // our own.
    if (wanted == m_grabbing)
        return;
    m_grabbing = wanted;
    if (wanted)
        m_button->grabKeyboard();
    else
        m_button->releaseKeyboard();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_side) {
        // The title depends on whether the pointer is over the side button, so entering and
        // leaving redraw the main one.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            m_hoveringEscape = event->type() == QEvent::Enter;
            refresh();
        }
        return false;
    }
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return recordingKeyEvent(event);
    case QEvent::FocusOut: {
        // Moving on ends recording; another window coming in front only lets the keyboard go
        // until the recorder has the focus again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!m_alert && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_model.stopRecording();
        grabWhileRecording();
        return false;
    }
    case QEvent::FocusIn:
        grabWhileRecording();
        return false;
    case QEvent::Hide:
        // The window closing under the alert takes the alert with it.
        if (m_alert)
            m_alert->close();
        m_model.stopRecording();
        return false;
    default:
        return false;
    }
}

// Returning true swallows the event, returning false lets the button and Qt go on with it. Outside
// recording the button keeps its normal keys.
bool ShortcutRecorder::recordingKeyEvent(QEvent* event)
{
    if (!m_model.isRecording())
        return false;
    // The cast holds because eventFilter sends just the three key event types here.
    auto* key = static_cast<QKeyEvent*>(event);
    const quint64 flags = ShortcutKeys::flagsFor(key->modifiers());
    if (ShortcutKeys::isModifierKey(key->key())) {
        m_model.modifiersChanged(flags);
        event->accept();
        return true;
    }
    const std::optional<quint16> code = ShortcutKeys::keyCodeFor(*key);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the chord before any shortcut of the window takes it, except the keys that go on.
        if (code && m_model.passesOn(*code, flags)) {
            // Tab leaves recording on at this point; when the focus then moves to another widget,
            // the FocusOut case ends it.
            if (*code != Platform::VirtualKey::Tab)
                m_model.stopRecording();
            return false;
        }
        // Accepting the override makes Qt deliver the chord as an ordinary KeyPress instead of
        // firing a shortcut. The key is recorded when that press arrives, not here.
        event->accept();
        return false;
    }
    // Releases are swallowed because a push button clicks on the release of Space, which would
    // start another recording.
    if (event->type() == QEvent::KeyRelease)
        return true;
    // A key that the table does not know cannot be stored; recording goes on so that the user can
    // try another.
    if (!code) {
        QApplication::beep();
        return true;
    }
    return m_model.keyPressed(*code, flags) == ShortcutRecorderModel::KeyAnswer::Consumed;
}

// An earlier alert is closed first. The new one is opened without blocking, so what follows it is
// handled when the alert is destroyed.
void ShortcutRecorder::showRefusal(const QString& shortcut, const QString& explanation)
{
    if (m_alert)
        m_alert->close();
    auto* alert = new QMessageBox(QMessageBox::Critical, tr("The key combination %1 cannot be used").arg(shortcut),
                                  tr("The key combination %1 cannot be used").arg(shortcut), QMessageBox::NoButton,
                                  this);
    alert->setInformativeText(explanation);
    alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAccessibleName(alert->text());
    // Set before the next call, which sees the alert and gives the keyboard up to it.
    m_alert = alert;
    grabWhileRecording();
    // Once the alert is gone the grab is weighed again, and a recording still in progress gets the
    // focus back for the next attempt.
    connect(alert, &QObject::destroyed, this, [this] {
        grabWhileRecording();
        if (m_model.isRecording())
            m_button->setFocus(Qt::OtherFocusReason);
    });
    alert->open();
}

// The title and tool tips hold translated text and key names, which may differ after a change of
// language or keyboard layout.
void ShortcutRecorder::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::KeyboardLayoutChange)
        refresh();
}

} // namespace Quillet
