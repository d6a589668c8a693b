#pragma once

#include "MacroEditorServices.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace Quillet {

class MacroListModel;
struct LabeledMacro;

// The "Labeled Macros" column: a search field over the labeled macros in their three
// sections; choosing a row edits that macro in the detail column, its menu copies the macro
// or shows one of its snippets.
class MacroListView : public QWidget {
    Q_OBJECT
public:
    explicit MacroListView(MacroEditorServices services, QWidget* parent = nullptr);

    MacroListModel& model() const { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QTreeWidget* list() const { return m_list; }
    // The menu of the row at `item`; null for a section header.
    QMenu* makeRowMenu(QTreeWidgetItem* item, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    MacroListModel* m_model;
    QLineEdit* m_search;
    QTreeWidget* m_list = nullptr;
    bool m_refreshing = false;
};

} // namespace Quillet
