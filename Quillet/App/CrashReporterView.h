#pragma once

#include "CrashReporterModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Quillet {

// The window that asks, after a crash, whether to send the report, with what the user did
// before it and, if allowed, how to reach them. It closes itself with its answer: accepted
// (send, with `attachmentText`) or rejected (don't send, or Escape). Closed any other way (the
// program quitting, the window manager) it gives no answer.
class CrashReporterView : public QDialog {
    Q_OBJECT
public:
    explicit CrashReporterView(CrashReporterModel& model, QWidget* parent = nullptr);

    QString attachmentText() const { return m_attachment; }

    QPlainTextEdit* descriptionField() const { return m_description; }
    QCheckBox* contactSwitch() const { return m_contact; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* emailField() const { return m_email; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* dontSendButton() const { return m_dontSend; }
    QLabel* icon() const { return m_icon; }

    // Brings the window in front of the others, with the focus in the description.
    void present();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sendReport();
    void growIcon();

    CrashReporterModel& m_model;
    QString m_attachment;
    QLabel* m_icon;
    QPlainTextEdit* m_description;
    QCheckBox* m_contact;
    QWidget* m_contactFields;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QPushButton* m_dontSend;
    QPushButton* m_send;
};

} // namespace Quillet
