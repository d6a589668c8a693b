#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

namespace Quillet {

// The find bar under the snippet's text: Return finds the next match, Shift+Return the
// previous one, Escape closes the bar and gives the keyboard back to the text.
class EditorFindBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorFindBar(QTextEdit& editor, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString status() const;
    // Shows the bar with the keyboard in its field.
    void open();
    void close();
    void findNext(bool backwards = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit& m_editor;
    QLineEdit* m_field;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_done;
    QLabel* m_status;
};

} // namespace Quillet
