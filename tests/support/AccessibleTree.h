#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;

namespace QuilletTest {

// One element of a window as assistive technology sees it through QAccessible.
struct AccessibleNode {
    // The roles and names from the root down to this element: `Window "Snippet Editor" / ...`.
    QString path;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    QObject* object = nullptr;
};

// The root and every element below it that is not invisible. Menus are walked whether they are
// open or not, so that a closed menu's items are seen as the user will see them.
QList<AccessibleNode> accessibleNodes(QObject& root);

// What a screen-reader user would miss in the tree under root, one line per element
// ("<path>: <what is wrong>"): a control without a name, or named by a bare symbol ("+", "…");
// a toggle that does not say that it is one or whether it is on, a radio button that says it is a
// check box or is outside a named group; a window read as a plain filler; a blank description; a
// list row that is a title (neither to be chosen nor unavailable) not read as a heading.
QStringList accessibleProblems(QObject& root);

// The rows of the list named `listName` under root that a screen reader reads by their name only
// ("<list> row <n> \"<name>\": no description"); rows that draw more than a title must say it.
QStringList undescribedRows(QObject& root, const QString& listName);

// The element named `name` under root; null when there is none.
const AccessibleNode* findNamed(const QList<AccessibleNode>& nodes, const QString& name);

} // namespace QuilletTest
