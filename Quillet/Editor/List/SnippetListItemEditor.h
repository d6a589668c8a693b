#pragma once

#include "SnippetListItemDelegate.h"
#include "SnippetListItemEditModel.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>

class QAbstractItemView;
class QLineEdit;
class QMessageBox;
class QToolButton;

namespace Quillet {

class JtSnippet;

// The inline fields of one snippet list row at a time: the abbreviation field and the menu
// button over the type symbol on the row under the pointer, the title field only while the
// title is being edited. They stay on a row while one of them has keyboard focus, and follow it
// when the list scrolls or re-orders. What a field shows the row does not paint beneath it.
class SnippetListItemEditor : public QObject {
    Q_OBJECT
public:
    SnippetListItemEditor(SnippetListItemEditModel::Services services, QAbstractItemView& view,
                          SnippetListItemDelegate& delegate, QObject* parent = nullptr);
    ~SnippetListItemEditor() override;

    // Moves the fields to the row; refused while a field of another row has focus.
    bool attach(const QModelIndex& index);
    QModelIndex index() const { return m_index; }
    bool hasFocus() const;
    // Opens the title field; `caret` (in the viewport) places the cursor, else all is selected.
    void focusTitle(std::optional<QPoint> caret = std::nullopt);
    // "Change Abbreviation": the editable field, focused.
    void changeAbbreviation();
    void commitPendingEdits();
    // Keeps the fields on their row after scrolling, re-ordering or resizing.
    void reposition();
    // The pointer in the viewport: the menu button shows while it is over the type symbol.
    void hover(const QPoint& viewportPosition);
    // Where the parts of a row's first line lie in the viewport.
    SnippetListItemDelegate::TitleLine lineOf(const QModelIndex& index) const;

    SnippetListItemEditModel* model() const { return m_model.get(); }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }
    QToolButton* menuButton() const { return m_menu; }

signals:
    // A field gained focus: its row should be the selected one.
    void editingStarted(const QModelIndex& index);
    // The menu button was clicked: the row's menu, at `globalPosition`.
    void menuRequested(Quillet::JtSnippet* snippet, const QPoint& globalPosition);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void detach();
    void refresh();
    void showAlertIfAsked();
    void openAlert();
    void focusChanged(QObject* field, bool focused, Qt::FocusReason reason);
    // Escape: the field shows the stored value again and gives the focus back to the list.
    void cancel(QObject* field);
    void setMenuShown(bool shown);
    void updateTabStops();
    // Tells the delegate which parts of the row the fields show.
    void cover();

    SnippetListItemEditModel::Services m_services;
    QAbstractItemView& m_view;
    SnippetListItemDelegate& m_delegate;
    QPersistentModelIndex m_index;
    std::unique_ptr<SnippetListItemEditModel> m_model;
    QLineEdit* m_title;
    QLineEdit* m_abbreviation;
    QToolButton* m_add;
    QToolButton* m_menu;
    bool m_menuShown = false;
    bool m_editingTitle = false;
    QPointer<QMessageBox> m_alert;
    bool m_alertPending = false;
};

} // namespace Quillet
