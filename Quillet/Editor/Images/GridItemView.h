#pragma once

#include <QPoint>
#include <QWidget>

namespace Quillet {

class SnippetImagePicture;
class SnippetImagesModel;

// One cell of the image grid: the picture filling a rounded square over the accent colour,
// outlined while selected. Click selects, double click enlarges, right click selects and opens
// the cell's menu, and the image can be dragged out as a file.
class GridItemView : public QWidget {
    Q_OBJECT
public:
    GridItemView(SnippetImagesModel& model, SnippetImagePicture& picture, QWidget* parent = nullptr);

    SnippetImagePicture& picture() const { return m_picture; }
    void setSize(int size);
    int size() const { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startDrag();

    SnippetImagesModel& m_model;
    SnippetImagePicture& m_picture;
    int m_size = 0;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace Quillet
