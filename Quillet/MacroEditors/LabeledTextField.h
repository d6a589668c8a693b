#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace Quillet {

// A text field that grows downwards with its text (`grows`), or stays one line high, with a
// prompt shown while it is empty. The caller's label stands beside it in the form.
class LabeledTextField : public QWidget {
    Q_OBJECT
public:
    LabeledTextField(const QString& accessibleName, const QString& prompt, bool grows, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The widget that takes the keyboard.
    QWidget* input() const;

signals:
    // The user changed the text.
    void textEdited(const QString& text);

private:
    void fitHeight();

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

} // namespace Quillet
