#pragma once

#include "EditorFormatModel.h"

#include <QToolBar>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QSpinBox;
class QTextEdit;
class QToolButton;

namespace Quillet {

// The format bar over a formatted snippet's text: font, size, bold, italic, underline, colour,
// alignment and lists of the selection. It shows what the selection has and applies to it.
class EditorFormatBar : public QToolBar {
    Q_OBJECT
public:
    explicit EditorFormatBar(QTextEdit& editor, QWidget* parent = nullptr);

    QAction* boldAction() const { return m_bold; }
    QAction* italicAction() const { return m_italic; }
    QAction* underlineAction() const { return m_underline; }
    // Shows the selection's state.
    void refresh();

private:
    QAction* addToggle(const QString& text, const QString& iconName, const QKeySequence& shortcut,
                       QTextCharFormat (*format)(bool));
    void merge(const QTextCharFormat& format);
    void chooseColor();

    QTextEdit& m_editor;
    QFontComboBox* m_font;
    QSpinBox* m_size;
    QAction* m_bold;
    QAction* m_italic;
    QAction* m_underline;
    QToolButton* m_color;
    QActionGroup* m_alignment;
    QComboBox* m_list;
    bool m_refreshing = false;
};

} // namespace Quillet
