#pragma once

#include <QListWidget>
#include <QPointer>
#include <functional>

namespace Quillet {

// A plain list of library objects by title, standing in for the sidebar and the snippet list
// until their own views are installed. Clicking or moving with the keys selects.
class EditorStandInList : public QListWidget {
    Q_OBJECT
public:
    struct Entry {
        QPointer<QObject> object;
        QString title;
    };
    using Entries = std::function<QList<Entry>()>;
    using IsSelected = std::function<bool(QObject*)>;
    using Select = std::function<void(const QList<QObject*>&)>;

    EditorStandInList(const QString& accessibleName, Entries entries, IsSelected isSelected, Select select,
                      QAbstractItemView::SelectionMode mode, QWidget* parent = nullptr);

    // Reads the entries and the selection again.
    void reload();
    // Marks the selected entries again, without telling anyone.
    void followSelection();

private:
    Entries m_entries;
    IsSelected m_isSelected;
    Select m_select;
    QList<Entry> m_shown;
    bool m_following = false;
};

} // namespace Quillet
