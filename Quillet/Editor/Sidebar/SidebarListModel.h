#pragma once

#include "Quillet/Library/KeyboardShortcut.h"
#include "Quillet/Library/SourceType.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

namespace Platform {
struct ObjectsDidChange;
}

namespace Quillet {

class JtCategory;
class NavigationModel;
class PersistenceController;
class SheetsModel;

// The rows of the folder sidebar: one top-level row per section that has entries (General,
// Folders, Public, in that order), the library's entries below it in the order of their
// section, "sort" and type. Follows the library row by row, so the list keeps its selection
// and scroll position, and keeps the list's selection and the navigation model's selected
// entry in step. Main thread; no widgets.
class SidebarListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        CategoryRole = Qt::UserRole + 1, // JtCategory* (QObject*); null for section rows
        IsSectionRole,
        SymbolRole, // the symbol name of the entry's icon
        IsFolderRole,
        CountTextRole,    // the count in the locale's digits; empty for 0
        ShortcutTextRole, // a folder's keyboard shortcut; empty without one
        TargetedRole,     // drawn as drop target
    };
    enum class RowAction { AddFolder, Separator, Rename, Settings, Export, Delete, EmptyTrash };

    struct Services {
        PersistenceController& persistence;
        NavigationModel& navigation;
        SheetsModel& sheets;
        // Asks before something is lost for good; true to go on.
        std::function<bool(const QString& question, const QString& detail)> confirm;
        // The text of a folder's shortcut badge. Empty: modifier names and the key's name.
        std::function<QString(const KeyboardShortcut&)> shortcutText;
    };
    // Folders are numbered 0, 1, … in the 16-bit signed "sort" attribute.
    static constexpr qsizetype maximumFolders = 32768;

    explicit SidebarListModel(Services services, QObject* parent = nullptr);
    ~SidebarListModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The edit role of a folder row commits a rename.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    JtCategory* category(const QModelIndex& index) const;
    QModelIndex indexOf(JtCategory* category) const;
    QModelIndex sectionIndex(SourceType source) const;
    // The entries of the Folders section, in their order.
    QList<JtCategory*> folders() const;

    // The row the list shows as selected (null: none).
    JtCategory* selectedCategory() const;
    // The list's own selection; passed on to the navigation model unless a reorder runs.
    void setSelectedCategory(JtCategory* category);

    // Return in a folder's title field: stores the text as typed and selects the folder.
    void commitRename(JtCategory* category, const QString& title);

    // The usual move by offsets: `destination` counts positions before the move, the moved
    // rows keep their order. The old positions in their new order.
    static QList<int> movedOrder(int count, QList<int> rows, int destination);
    // Reorders rows of the Folders section and numbers every folder anew; nothing for rows of
    // another section. False when nothing was reordered.
    bool moveFolders(const QModelIndex& section, const QList<int>& rows, int destination);

    QList<RowAction> menuActions(JtCategory* category);
    static QString actionTitle(RowAction action);
    static QString actionSymbol(RowAction action);
    // "Permanently delete all snippets in “Trash”", with the locale's quotation marks.
    static QString emptyTrashLabel();
    // Runs a row's menu item. Rename asks the list through renameRequested.
    void perform(RowAction action, JtCategory* category);
    void addFolder();
    // Asks first, naming the count; false when the user kept the snippets or there were none.
    bool emptyTrash();

    void setTargetedCategory(JtCategory* category);

signals:
    void selectedCategoryChanged();
    void renameRequested(const QModelIndex& index);

private:
    struct Section {
        SourceType source;
        QList<QPointer<JtCategory>> rows;
    };

    static int sourcePosition(SourceType source);
    QList<Section> fetchSections() const;
    int sectionRow(SourceType source) const;
    void rebuild();
    void libraryChanged(const Platform::ObjectsDidChange& changes);
    // Forgets and redraws the counts that read any of these snippet attributes.
    void countAgain(const QSet<QString>& staleKeys);
    void observe(JtCategory* category);
    void categoryAnnounced();
    void rowsChanged(const QModelIndex& index);
    void navigationSelectionChanged();
    void exportEntrySnippets(JtCategory* category);
    QString shortcutText(JtCategory* category) const;

    Services m_services;
    QList<Section> m_sections;
    QPointer<JtCategory> m_selected;
    QPointer<JtCategory> m_targeted;
    bool m_doNotSyncSelectedCategory = false;
};

} // namespace Quillet
