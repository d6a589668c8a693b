#pragma once

#include "ShortcutRecorderModel.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;
class QPushButton;
class QToolButton;

namespace Quillet {

// The shortcut recorder: a button showing the shortcut; clicking it (or Space) records the next
// chord typed, Escape keeps the old one, Backspace or Delete clears it. A side button clears the
// shortcut, or ends recording while it records. A key that cannot make a shortcut beeps; a
// shortcut that cannot be used is explained in an alert, and recording goes on.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorder(ShortcutValidator validator, QWidget* parent = nullptr);

    ShortcutRecorderModel& model() { return m_model; }
    std::optional<KeyboardShortcut> value() const { return m_model.value(); }
    // The owner's value; not reported back through valueEdited.
    void setValue(const std::optional<KeyboardShortcut>& value) { m_model.setValue(value); }
    bool isRecording() const { return m_model.isRecording(); }
    void startRecording();

    QPushButton* button() const { return m_button; }
    QToolButton* sideButton() const { return m_side; }
    // The alert of the last refused shortcut while it is open.
    QMessageBox* refusalAlert() const;

signals:
    // The user recorded or cleared a shortcut; value() holds it already.
    void valueEdited(std::optional<Quillet::KeyboardShortcut> value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool recordingKeyEvent(QEvent* event);
    void showRefusal(const QString& shortcut, const QString& explanation);
    void grabWhileRecording();
    void refresh();

    ShortcutRecorderModel m_model;
    QPushButton* m_button;
    QToolButton* m_side;
    QPointer<QMessageBox> m_alert;
    bool m_hoveringEscape = false;
    bool m_grabbing = false;
};

} // namespace Quillet
