#pragma once

#include "SnippetListItemEditModel.h"
#include "SnippetsListItemModel.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QDropEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMimeData;

namespace Quillet {

class JtCategory;
class JtSnippet;
class SnippetListItemDelegate;
class SnippetListItemEditor;

// The content column of the editor window for one library entry: the search field, the rows
// (multiple selection bound to the navigation model's selected snippets by identity), the
// search summary under them, and the inline fields of the row under the pointer. Rows are
// drag sources; drops onto the list go to the drop hooks.
class SnippetsListView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        SnippetsListItemModel::Services list;
        PersistenceController& persistence;
        std::function<void()> beep; // null: the platform's beep
    };
    // What the list does with drags over it. Each of entered, moved and dropped answers
    // whether the drag is taken there; the accent border shows while it is.
    struct DropHooks {
        std::function<bool(QDropEvent&)> entered;
        std::function<bool(QDropEvent&)> moved;
        std::function<void()> left;
        std::function<bool(QDropEvent&)> dropped;
    };

    SnippetsListView(Services services, JtCategory* category, QWidget* parent = nullptr);
    ~SnippetsListView() override;

    SnippetsListItemModel& model() { return *m_model; }
    QListView& listView();
    QLineEdit& searchField() { return *m_search; }
    QLabel& footer() { return *m_footer; }
    SnippetListItemEditor& inlineEditor() { return *m_editor; }

    void setDropHooks(DropHooks hooks) { m_dropHooks = std::move(hooks); }
    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);

    // What a drag of the selected rows carries: the snippets under our own type and, as
    // files, their exported snippet files. Null when nothing is selected.
    std::unique_ptr<QMimeData> dragData() const;

    // Stores what is typed in the inline fields; the window calls it before it closes and
    // before the program quits.
    void commitPendingEdits();

public slots:
    // "Change Abbreviation" of the row's menu: opens the row's abbreviation field, focused.
    void editAbbreviation(Quillet::JtSnippet* snippet);
    void editTitle(Quillet::JtSnippet* snippet);

signals:
    // A secondary click (or the menu key) on a row; `clicked` is that row's snippet.
    void contextMenuRequested(Quillet::JtSnippet* clicked, const QPoint& globalPosition);

private:
    friend class SnippetsListRows;
    // While it lives, selection changes of the rows are the user's and reach the navigation.
    struct UserSelection {
        explicit UserSelection(SnippetsListView& view) : m_view(view) { ++m_view.m_userSelecting; }
        ~UserSelection() { --m_view.m_userSelecting; }
        UserSelection(const UserSelection&) = delete;
        UserSelection& operator=(const UserSelection&) = delete;
        SnippetsListView& m_view;
    };
    // `caret`: where the click that opens the field lands, in the viewport; else all is selected.
    void startTitleEdit(Quillet::JtSnippet* snippet, std::optional<QPoint> caret);
    // Answers whether the list's rows are still being read; `step` then runs once they are in.
    bool deferUntilLoaded(JtSnippet* snippet, const std::function<void(JtSnippet*)>& step);
    void selectionFromNavigation();
    void selectionFromList();
    void updateFooter();
    void hover(const QPoint& viewportPosition);
    void repositionEditor();
    bool handleDrag(QDropEvent& event, const std::function<bool(QDropEvent&)>& hook);
    void startDrag();

    Services m_services;
    std::unique_ptr<SnippetsListItemModel> m_model;
    QLineEdit* m_search;
    QListView* m_list;
    QLabel* m_footer;
    QWidget* m_border;
    SnippetListItemDelegate* m_delegate;
    std::unique_ptr<SnippetListItemEditor> m_editor;
    DropHooks m_dropHooks;
    bool m_targeted = false;
    bool m_syncingSelection = false;
    int m_userSelecting = 0;
    std::function<void()> m_whenLoaded;
};

} // namespace Quillet
