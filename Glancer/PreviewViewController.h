#pragma once

#include "PreviewViewModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace Quillet {

class PreviewTextObject;

// The preview window of one snippet file: its title, its abbreviation on a button, and its
// text with every macro a token whose tool tip says what it does. A file that cannot be shown
// shows why. Escape closes the window.
class PreviewViewController : public QWidget {
    Q_OBJECT
public:
    explicit PreviewViewController(const SnippetFilePreviewReader& reader, QWidget* parent = nullptr);

    void showSnippetFile(const QString& path);
    const PreviewViewModel& model() const { return m_model; }

    QTextEdit* snippetTextView() const { return m_snippetTextView; }
    QWidget* stackView() const { return m_stackView; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QPushButton* abbreviationButton() const { return m_abbreviationButton; }
    QWidget* failureView() const { return m_failureView; }
    QLabel* failureReason() const { return m_failureReason; }

    // The tool tip of the token at a point of the text view's viewport; empty off a token.
    QString tokenToolTip(QPoint viewportPoint) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void showText();

    const SnippetFilePreviewReader& m_reader;
    PreviewViewModel m_model;
    PreviewTextObject* m_textObject;
    QWidget* m_stackView;
    QLabel* m_titleTextField;
    QPushButton* m_abbreviationButton;
    QTextEdit* m_snippetTextView;
    QWidget* m_failureView;
    QLabel* m_failureReason;
};

} // namespace Quillet
