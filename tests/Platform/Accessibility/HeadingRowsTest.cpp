/*
 * Checks how the rows of a list widget are presented to a screen reader once a predicate decides
 * which are headings. Rows come from marked strings through fill, and readRows walks the
 * accessible tree to collect roles and names. The list is filled twice under one installed
 * predicate, so the second reading shows that the rows are not remembered from the first. The
 * focus checks at the end need an active window.
 */
#include "Platform/Accessibility/HeadingRows.h"

#include <QAccessible>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int headingRole = Qt::UserRole;

// The first character is a marker and is cut from the shown text: "#Home" becomes an enabled but
// unselectable "Home", " Card" an ordinary "Card", and "-" a row with no text.
void fill(QListWidget& list, const QStringList& rows)
{
    list.clear();
    for (const QString& text : rows) {
        // Giving the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(text.mid(1), &list);
        // "#" starts a heading, "-" a separator line.
        item->setData(headingRole, text.startsWith(u'#'));
        if (text.startsWith(u'#'))
            item->setFlags(Qt::ItemIsEnabled);
        if (text.startsWith(u'-'))
            item->setFlags(Qt::NoItemFlags);
    }
}

struct Read {
    QAccessible::Role role;
    QString name;
};

// Besides collecting the rows, this checks for each that its index and parent lead back to where
// it was found.
QList<Read> readRows(QListWidget& list)
{
    QList<Read> rows;
    QAccessibleInterface* rowsNode = QAccessible::queryAccessibleInterface(&list);
    for (int i = 0; i < rowsNode->childCount(); ++i) {
        QAccessibleInterface* row = rowsNode->child(i);
        rows.append({row->role(), row->text(QAccessible::Name)});
        EXPECT_EQ(rowsNode->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), rowsNode);
    }
    return rows;
}

TEST(HeadingRows, titlesAreHeadingsAndTheRestListItemsAsTheRowsChange)
{
    QListWidget list;
    fill(list, {QStringLiteral("#Home"), QStringLiteral(" Card")});
    // Asked for before, as a screen reader may while the window is built.
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&list)->child(0)->role(), QAccessible::ListItem);
    Platform::Accessibility::readRowsAsHeadings(list, [](const QModelIndex& row) { return row.data(headingRole).toBool(); });
    // Fetched once the predicate is in place, then used across the refill below.
    QAccessibleInterface* rowsNode = QAccessible::queryAccessibleInterface(&list);
    EXPECT_EQ(rowsNode->role(), QAccessible::List);
    QList<Read> rows = readRows(list);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].role, QAccessible::Heading);
    EXPECT_EQ(rows[1].role, QAccessible::ListItem);
    EXPECT_FALSE(rowsNode->child(0)->state().disabled);
    EXPECT_FALSE(rowsNode->child(0)->state().selectable);

    // Rebuilt as the menu is on every search: the rows read are the new ones.
    fill(list, {QStringLiteral(" Loose"), QStringLiteral("#Work"), QStringLiteral(" Code"), QStringLiteral("-"),
                QStringLiteral("#Home")});
    rows = readRows(list);
    ASSERT_EQ(rows.size(), 5);
    const QList<QAccessible::Role> roles{QAccessible::ListItem, QAccessible::Heading, QAccessible::ListItem,
                                         QAccessible::Separator, QAccessible::Heading};
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].role, roles[i]) << i;
    EXPECT_EQ(rows[2].name, QStringLiteral("Code"));

    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    // The list's focus events name the row by its number, as the rows are counted here.
    list.setCurrentRow(2);
    QAccessibleInterface* current = rowsNode->focusChild();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral("Code"));
    EXPECT_TRUE(current->state().focused && current->state().selected);
    // Hit testing is the way back from a position: the centre of the row's rectangle must find the
    // same row.
    const QRect where = current->rect();
    EXPECT_EQ(rowsNode->childAt(where.center().x(), where.center().y()), current);
}

} // namespace
