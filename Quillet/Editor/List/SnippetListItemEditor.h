#pragma once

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

class SnippetListItemDelegate;

// The inline title and abbreviation fields, laid over one row of the snippet list at a time:
// the row under the pointer, or the row the user clicked or asked to edit. They stay on a row
// while one of them has keyboard focus, and follow it when the list scrolls or re-orders.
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
    void focusTitle();
    // "Change Abbreviation": the editable field, focused.
    void changeAbbreviation();
    void commitPendingEdits();
    // Keeps the fields on their row after scrolling, re-ordering or resizing.
    void reposition();

    SnippetListItemEditModel* model() const { return m_model.get(); }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void detach();
    void refresh();
    void showAlertIfAsked();
    void openAlert();
    // A press and release on the unfocused title without a drag in between focuses it.
    void clickOnTitle(const QEvent& event);

    SnippetListItemEditModel::Services m_services;
    QAbstractItemView& m_view;
    SnippetListItemDelegate& m_delegate;
    QPersistentModelIndex m_index;
    std::unique_ptr<SnippetListItemEditModel> m_model;
    QLineEdit* m_title;
    QLineEdit* m_abbreviation;
    QToolButton* m_add;
    QPointer<QMessageBox> m_alert;
    bool m_alertPending = false;
    std::optional<QPoint> m_titlePress;
    QPersistentModelIndex m_titlePressIndex;
};

} // namespace Quillet
