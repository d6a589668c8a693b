#pragma once

#include "DateFormatTokenFieldModel.h"

#include <QWidget>

class QMenu;
class QToolButton;

namespace Quillet {

// The custom format as a line: chips with an example of each pattern, free text between,
// a caret. A chip's menu offers the other patterns of its group; nothing can be dropped in.
class DateFormatTokenField : public QWidget {
    Q_OBJECT
public:
    explicit DateFormatTokenField(DateFormatTokenFieldModel& model, QWidget* parent = nullptr);
    DateFormatTokenFieldModel& model() const { return m_model; }
    // The menu of the element at `index`; none for free text and unknown patterns.
    QMenu* makeTokenMenu(qsizetype index, QWidget* parent);
    // The caret position nearest to a point.
    qsizetype positionAt(const QPoint& point) const;
    // Where a chip is drawn; empty for free text.
    QRect chipRect(qsizetype index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    struct Piece {
        qsizetype index;
        QRect rect;
        bool chip;
    };
    QList<Piece> layoutPieces() const;
    // The x of a caret position.
    int caretX(qsizetype position) const;
    void popUpTokenMenu(qsizetype index, const QPoint& globalPosition);
    void refuse();

    DateFormatTokenFieldModel& m_model;
};

// The field with its add button, whose menu adds a pattern by group.
class DateFormatTokenEditor : public QWidget {
    Q_OBJECT
public:
    DateFormatTokenEditor(const JtSnippetMacroInterpreter& interpreter, CustomFormatType type,
                          QWidget* parent = nullptr);
    DateFormatTokenFieldModel& model() const { return *m_model; }
    DateFormatTokenField* field() const { return m_field; }
    QToolButton* addButton() const { return m_add; }

private:
    DateFormatTokenFieldModel* m_model;
    DateFormatTokenField* m_field;
    QToolButton* m_add;
};

} // namespace Quillet
