#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QToolButton;

namespace Quillet {

class CategoryDropDelegate;
class JtCategory;
class JtSnippet;
class NavigationModel;
class PersistenceController;
class SheetsModel;
class SidebarListModel;
class SidebarTreeView;
class SnippetListModel;
struct KeyboardShortcut;

// The first column of the editor window: every library entry by section, the selected entry
// kept in step with the navigation model, and below the list a button that adds a folder.
class SidebarListView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PersistenceController& persistence;
        NavigationModel& navigation;
        SheetsModel& sheets;
        SnippetListModel& snippetList;
        // Asks before the Trash is emptied. Empty: a message box over this view.
        std::function<bool(const QString& question, const QString& detail)> confirm = {};
        // A folder's shortcut badge. Empty: modifier names and the key's name.
        std::function<QString(const KeyboardShortcut&)> shortcutText = {};
        // Imports one dropped file. Empty: the installed snippet importer.
        std::function<QList<JtSnippet*>(JtCategory*, const QString&)> importFile = {};
    };
    // Over the shared models.
    explicit SidebarListView(QWidget* parent = nullptr);
    explicit SidebarListView(Services services, QWidget* parent = nullptr);
    ~SidebarListView() override;

    SidebarListModel& model() { return *m_model; }
    CategoryDropDelegate& dropDelegate() { return *m_drops; }
    SidebarTreeView& list() { return *m_list; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcons();
    bool askWithMessageBox(const QString& question, const QString& detail);

    std::unique_ptr<SidebarListModel> m_model;
    std::unique_ptr<CategoryDropDelegate> m_drops;
    SidebarTreeView* m_list;
    QToolButton* m_addFolder;
};

} // namespace Quillet
