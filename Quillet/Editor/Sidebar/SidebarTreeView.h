#pragma once

#include <QTreeView>

namespace Quillet {

class CategoryDropDelegate;
class CategorySidebarItemView;
class JtCategory;
class SidebarListModel;

// The list of the folder sidebar: sections with their entries, one selected entry, folders
// reordered by dragging them within their section (or Alt+Up and Alt+Down), snippets and
// files dropped on entries, each row's context menu.
class SidebarTreeView : public QTreeView {
    Q_OBJECT
public:
    static inline const QString folderMimeType = QStringLiteral("application/x-quillet-sidebar-folder");

    SidebarTreeView(SidebarListModel& model, CategoryDropDelegate& drops, QWidget* parent = nullptr);

    // The menu of the entry (null: of the list itself); empty when it has none.
    QMenu* makeContextMenu(JtCategory* category, QWidget* parent);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool isSection(const QModelIndex& index) const;
    void showSelection();
    void listSelectionChanged();
    // Where a folder dragged to `position` would go; -1 outside the Folders section.
    int reorderDestination(const QPoint& position) const;
    bool isFolderReorder(const QDropEvent* event) const;
    void setReorderLine(int destination);

    SidebarListModel& m_model;
    CategoryDropDelegate& m_drops;
    CategorySidebarItemView* m_rows;
    bool m_showingSelection = false;
    int m_reorderLine = -1;
};

} // namespace Quillet
