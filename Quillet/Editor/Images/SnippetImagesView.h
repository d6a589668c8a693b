#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QFileDialog;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace Quillet {

class GridItemView;
class JtSnippet;
class SnippetImageFiles;
class SnippetImagePreviewDialog;
class SnippetImagesModel;

// What the detail column shows for an image snippet: its images in a grid whose columns follow
// the width, with a bar to enlarge, remove and add images. Image files can be dropped on it and
// chosen in the open dialog; a cell can be dragged out as a file. Keyboard: arrows move the
// selection, Space enlarges, the menu key opens the selected image's menu. Main thread.
class SnippetImagesView : public QWidget {
    Q_OBJECT
public:
    explicit SnippetImagesView(SnippetImageFiles& files, QWidget* parent = nullptr);
    ~SnippetImagesView() override;

    void setSnippet(JtSnippet* snippet);
    SnippetImagesModel& model() const { return *m_model; }
    QList<GridItemView*> cells() const { return m_cells; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildCells();
    void layoutCells();
    void showState();
    void moveSelection(int step);
    bool handleKey(QKeyEvent* event);
    void openDialog();
    void showPreview();
    void tell(const QString& message);

    SnippetImagesModel* m_model;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    QToolButton* m_enlarge;
    QLabel* m_reading;
    QPushButton* m_remove;
    QPushButton* m_add;
    QList<GridItemView*> m_cells;
    QPointer<QFileDialog> m_dialog;
    QPointer<SnippetImagePreviewDialog> m_preview;
};

} // namespace Quillet
