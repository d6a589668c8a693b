/*
 * Fills a list widget from a callback and carries the selection both ways: the user's choice goes
 * out through m_select, the outside state comes in through m_isSelected. Row numbers double as
 * indexes into m_shown, and m_following mutes the outgoing side while code rewrites the list.
 */
#include "EditorStandInList.h"

namespace Quillet {

EditorStandInList::EditorStandInList(const QString& accessibleName, Entries entries, IsSelected isSelected,
                                     Select select, QAbstractItemView::SelectionMode mode, QWidget* parent)
    : QListWidget(parent), m_entries(std::move(entries)), m_isSelected(std::move(isSelected)),
      m_select(std::move(select))
{
    setAccessibleName(accessibleName);
    setSelectionMode(mode);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_following)
            return;
        QList<QObject*> chosen;
        // An object deleted since the last reload has a null pointer here and is left out of the
        // choice.
        for (int row = 0; row < count(); ++row)
            if (item(row)->isSelected() && m_shown[row].object)
                chosen.append(m_shown[row].object);
        m_select(chosen);
    });
    reload();
}

void EditorStandInList::reload()
{
    m_following = true;
    clear();
    m_shown = m_entries();
    for (const Entry& entry : m_shown)
        addItem(entry.title);
    m_following = false;
    followSelection();
}

void EditorStandInList::followSelection()
{
    m_following = true;
    for (int row = 0; row < count(); ++row) {
        const bool selected = m_shown[row].object && m_isSelected(m_shown[row].object);
        item(row)->setSelected(selected);
        // NoUpdate moves only the keyboard's current row, keeping the other marks; with several
        // selected, the last one becomes current.
        if (selected)
            setCurrentRow(row, QItemSelectionModel::NoUpdate);
    }
    m_following = false;
}

} // namespace Quillet
