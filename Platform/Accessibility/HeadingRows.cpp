/*
 * Makes the rows of a list view report themselves as headings, separators or list items. The
 * predicate sits in a child object of the list, which is both the mark the factory looks for and
 * what a Row asks for its role. Rows stands for the list and makes a Row when one is first asked
 * for, keeping its registered id in a cache. The predicate has to be stored before the list's
 * interface is queried, since the factory declines a list without one.
 */
#include "HeadingRows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

namespace Platform::Accessibility {

namespace {

constexpr char headingTestName[] = "platformHeadingTest";

// Carries the list's heading test; the list owns it.
class HeadingTest final : public QObject {
public:
    HeadingTest(std::function<bool(const QModelIndex&)> test, QObject* list)
        : QObject(list), isHeading(std::move(test))
    {
        setObjectName(QLatin1String(headingTestName));
    }
    std::function<bool(const QModelIndex&)> isHeading;
};

// HeadingTest declares no Q_OBJECT, so it is found by name as a plain QObject and then narrowed
// with dynamic_cast. Looking at direct children only keeps the test of a nested list out.
HeadingTest* headingTestOf(const QListView* list)
{
    return dynamic_cast<HeadingTest*>(
        list->findChild<QObject*>(QLatin1String(headingTestName), Qt::FindDirectChildrenOnly));
}

// One row of the list; it lives as long as the list's interface or its row.
class Row final : public QAccessibleInterface {
public:
    Row(QListView* list, const QModelIndex& index) : m_list(list), m_index(index) {}

    bool isValid() const override { return m_list && m_index.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    int row() const { return isValid() ? m_index.row() : -1; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            const QVariant own = m_index.data(Qt::AccessibleTextRole);
            // An accessible text that is set but empty still counts, so a model can leave a row
            // unnamed although it displays something.
            return own.isValid() ? own.toString() : m_index.data(Qt::DisplayRole).toString();
        }
        return kind == QAccessible::Description ? m_index.data(Qt::AccessibleDescriptionRole).toString() : QString();
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::ListItem;
        // Asked before the separator check, so a row the predicate accepts stays a heading even
        // with no flags and no text.
        if (HeadingTest* test = headingTestOf(m_list); test && test->isHeading(m_index))
            return QAccessible::Heading;
        // A row that is nothing but a line between groups.
        if (m_index.flags() == Qt::NoItemFlags && text(QAccessible::Name).isEmpty())
            return QAccessible::Separator;
        return QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Qt::ItemFlags flags = m_index.flags();
        state.disabled = !(flags & Qt::ItemIsEnabled);
        // The item's flag is not enough: in a list without selection no row is offered as
        // selectable or focusable.
        if ((flags & Qt::ItemIsSelectable) && m_list->selectionMode() != QAbstractItemView::NoSelection) {
            state.selectable = true;
            state.focusable = true;
            state.selected = m_list->selectionModel() && m_list->selectionModel()->isSelected(m_index);
        }
        state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        // Hidden comes before offscreen, and a row that is partly inside the viewport counts as on
        // screen.
        if (m_list->isRowHidden(m_index.row()))
            state.invisible = true;
        else if (!m_list->viewport()->rect().intersects(m_list->visualRect(m_index)))
            state.offscreen = true;
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_list->visualRect(m_index);
        return {m_list->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

private:
    // The pointer turns null when the list is destroyed. The index turns invalid when its row is
    // removed and follows the row when others are inserted above it. Methods that read the index
    // check isValid first.
    QPointer<QListView> m_list;
    QPersistentModelIndex m_index;
};

// The list with its rows as Row interfaces, one per row while the row lasts.
class Rows final : public QAccessibleWidget {
public:
    explicit Rows(QListView* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~Rows() override
    {
        // A Row has no QObject whose end would remove its interface, so the registered ones are
        // deleted here.
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemModel* model = list()->model();
        return model ? model->rowCount(list()->rootIndex()) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        const QAbstractItemModel* model = list()->model();
        const QModelIndex at =
            model ? model->index(index, list()->modelColumn(), list()->rootIndex()) : QModelIndex();
        if (!at.isValid())
            return nullptr;
        // More cached rows than the list has means some are gone, which saves a sweep on each
        // call. With 5 cached and one row removed, 5 > 4 starts it; with 3 cached, a removed one
        // waits for a later sweep.
        if (m_rows.size() > childCount())
            forgetRowsThatAreGone();
        // Persistent indexes of the same item share their data, and the hash is taken from that,
        // so a row cached at position 3 is still found after an insertion moves it to 4.
        const QPersistentModelIndex key(at);
        // The id is resolved again each time: if the interface was deleted elsewhere, the lookup
        // gives null and a new Row replaces the entry.
        if (auto found = m_rows.constFind(key); found != m_rows.cend())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found))
                return known;
        auto* row = new Row(list(), at);
        // Registering hands the Row to Qt, so from here on it is deleted through its id, not with
        // delete.
        m_rows.insert(key, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A null child, another kind of interface, a Row of another list and a Row whose item is
        // gone all give -1.
        const auto* row = dynamic_cast<const Row*>(child);
        return row && row->parent() == this ? row->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates become viewport coordinates, the reverse of Row::rect; a point beside
        // the rows has no child.
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView* list() const { return static_cast<QListView*>(object()); }

    void forgetRowsThatAreGone() const
    {
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it.key().isValid()) {
                ++it;
                continue;
            }
            // The interface goes before its entry, which holds the only id kept for it; erase then
            // returns the next entry, so only the kept ones step on.
            QAccessible::deleteAccessibleInterface(*it);
            it = m_rows.erase(it);
        }
    }

    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_rows;
};

QAccessibleInterface* headingRowsFactory(const QString& className, QObject* object)
{
    // Answered at the most derived class, before Qt's own interface for item views.
    auto* list = qobject_cast<QListView*>(object);
    // Null for a list without a heading test leaves it to the next factory.
    if (!list || className != QLatin1String(object->metaObject()->className()) || !headingTestOf(list))
        return nullptr;
    return new Rows(list);
}

} // namespace

void readRowsAsHeadings(QListView& list, std::function<bool(const QModelIndex&)> isHeading)
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&headingRowsFactory);
        return true;
    }();
    // A later call swaps the predicate in place, and Rows already made use it the next time their
    // role is asked.
    if (HeadingTest* known = headingTestOf(&list))
        known->isHeading = std::move(isHeading);
    else
        new HeadingTest(std::move(isHeading), &list);
    // An interface made before is Qt's own: it is made again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&list);
    // A Rows made by the query itself is kept, as the test was already in place.
    if (made && !dynamic_cast<Rows*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Platform::Accessibility
