/*
 * Flattens a QAccessible tree into a list of nodes and checks each node for what a screen reader
 * would get wrong. accessibleNodes does the walking, first down from the root and then from
 * focusable widgets the first walk did not meet; one set of seen interfaces keeps the two from
 * overlapping. The other queries work on that list: accessibleProblems runs the per-node checks,
 * undescribedRows goes back to the live list behind a node, and findNamed only searches. Nodes
 * hold copied texts and states but a bare object pointer, so they must be used while the widgets
 * live.
 */
#include "AccessibleTree.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMetaEnum>
#include <QRadioButton>
#include <QSet>
#include <QWidget>

namespace QuilletTest {

namespace {

// The root is at depth 0, so at most 65 levels are recorded. The bound ends the recursion even if
// a tree hands out new interfaces without end, which the seen set could not catch.
constexpr int deepest = 64;

// Roles of the elements a user acts on; each needs a name of its own.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::Link:
    case QAccessible::HotkeyField:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role)
{
    // valueToKey returns null for a value the enum does not list, such as a custom role; the
    // number then stands in.
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// Builds one part of a path. A button named Save gives PushButton "Save"; an unnamed QLineEdit
// with object name filter and role EditableText gives EditableText <QLineEdit#filter>, so that it
// can still be found in the source.
QString step(QAccessibleInterface& node)
{
    const QString name = node.text(QAccessible::Name);
    if (!name.isEmpty())
        return roleName(node.role()) + QStringLiteral(" \"") + name + u'"';
    QObject* object = node.object();
    QString what = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item");
    if (object && !object->objectName().isEmpty())
        what += u'#' + object->objectName();
    return roleName(node.role()) + QStringLiteral(" <") + what + u'>';
}

// A menu and the items it shows are walked while it is closed.
bool walkedWhileClosed(QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    // A hidden action stays out even in a closed menu, since opening the menu would not show it
    // either.
    return qobject_cast<QMenu*>(object) || (action && action->isVisible());
}

// Records a node before its children, so the list is in depth-first order with parents ahead of
// their descendants. A node already seen is dropped along with its subtree, which keeps the path
// by which it was first reached.
void walk(QAccessibleInterface& node, const QString& above, int depth, QSet<QAccessibleInterface*>& seen,
          QList<AccessibleNode>& found)
{
    if (depth > deepest || seen.contains(&node))
        return;
    seen.insert(&node);
    const QString path = above.isEmpty() ? step(node) : above + QStringLiteral(" / ") + step(node);
    found.append({path, node.role(), node.text(QAccessible::Name), node.text(QAccessible::Description),
                  node.state(), node.object()});
    for (int i = 0; i < node.childCount(); ++i) {
        QAccessibleInterface* child = node.child(i);
        // Skipping an invisible child skips everything below it too, whatever state its
        // descendants report.
        if (!child || (child->state().invisible && !walkedWhileClosed(child->object())))
            continue;
        walk(*child, path, depth + 1, seen, found);
    }
}

// The checkable widget or action behind an element, as the program set it up.
struct Toggle {
    bool checkable = false;
    bool checked = false;
};

// Gives the truth that the reported accessible state is compared with. A null object, or one that
// is neither button nor action, yields a toggle that is not checkable.
Toggle toggleBehind(QObject* object)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return {button->isCheckable(), button->isChecked()};
    if (auto* action = qobject_cast<QAction*>(object))
        return {action->isCheckable(), action->isChecked()};
    return {};
}

// A radio button is read with the name of the group it chooses in.
bool inANamedGroup(QObject* object)
{
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(object);
    QAccessibleInterface* group = self ? self->parent() : nullptr;
    // Only the direct parent counts: a named group further up does not help, and a name of spaces
    // is no name.
    return group && group->role() == QAccessible::Grouping && !group->text(QAccessible::Name).trimmed().isEmpty();
}

// A window that says neither that it is one nor what it is for.
bool windowReadAsAFiller(const AccessibleNode& node)
{
    auto* widget = qobject_cast<QWidget*>(node.object);
    return widget && widget->isWindow() && node.role == QAccessible::Client;
}

// Rows of a list that are neither to be chosen nor unavailable are titles over the rows after
// them; read as plain rows, a screen reader offers them as one more choice.
QStringList titlesNotReadAsHeadings(const AccessibleNode& node)
{
    QStringList problems;
    auto* list = qobject_cast<QListView*>(node.object);
    if (node.role != QAccessible::List || !list || !list->model())
        return problems;
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; rows && i < rows->childCount(); ++i) {
        // The view may show another column or a subtree of its model, so the index is built from
        // both settings to match the row on display.
        const QModelIndex index = list->model()->index(i, list->modelColumn(), list->rootIndex());
        QAccessibleInterface* row = rows->child(i);
        // The flags must equal ItemIsEnabled exactly. A selectable row carries a further flag and
        // a disabled row lacks this one, so neither is taken for a title.
        if (row && index.flags() == Qt::ItemIsEnabled && row->role() != QAccessible::Heading)
            problems.append(QStringLiteral("row %1 \"%2\": a title not read as a heading")
                                .arg(i)
                                .arg(row->text(QAccessible::Name)));
    }
    return problems;
}

// The checks are independent, so one node can yield several problems; only the two in the last
// if/else exclude each other.
QStringList problemsOf(const AccessibleNode& node)
{
    QStringList problems;
    const QString name = node.name.trimmed();
    if (isInteractive(node.role)) {
        if (name.isEmpty())
            problems.append(QStringLiteral("no name"));
        else if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); }))
            problems.append(QStringLiteral("named by a bare symbol"));
    }
    // An empty description is accepted; one made up of whitespace alone is reported.
    if (!node.description.isEmpty() && node.description.trimmed().isEmpty())
        problems.append(QStringLiteral("blank description"));
    const Toggle toggle = toggleBehind(node.object);
    const bool looksLikeToggle = node.role == QAccessible::CheckBox || node.role == QAccessible::RadioButton;
    if (qobject_cast<QRadioButton*>(node.object) && node.role != QAccessible::RadioButton)
        problems.append(QStringLiteral("radio button shown as a check box"));
    if (node.role == QAccessible::RadioButton && !inANamedGroup(node.object))
        problems.append(QStringLiteral("radio button outside a named group"));
    if (windowReadAsAFiller(node))
        problems.append(QStringLiteral("window read as a filler"));
    problems += titlesNotReadAsHeadings(node);
    // A node with a toggle role must be checkable even if no checkable object is behind it. The
    // checked states are compared only when such an object exists and the node admits to being
    // checkable, so a missing checkable flag is reported once and not twice.
    if ((toggle.checkable || looksLikeToggle) && !node.state.checkable)
        problems.append(QStringLiteral("toggle not shown as checkable"));
    else if (toggle.checkable && bool(node.state.checked) != toggle.checked)
        problems.append(QStringLiteral("toggle hides its checked state"));
    return problems;
}

} // namespace

QList<AccessibleNode> accessibleNodes(QObject& root)
{
    QList<AccessibleNode> found;
    QSet<QAccessibleInterface*> seen;
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&root);
    if (!top)
        return found;
    // This walk must come first: it fills the set that tells the loop below which widgets are
    // still unmet, and gives them their full paths.
    walk(*top, QString(), 0, seen, found);
    // Widgets that take the keyboard but are no child in the tree (fields laid over a list's
    // rows) are met by their focus events; they are walked on their own.
    if (auto* widget = qobject_cast<QWidget*>(&root))
        for (QWidget* inside : widget->findChildren<QWidget*>())
            if (inside->isVisible() && inside->focusPolicy() != Qt::NoFocus && !inside->isWindow())
                if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(inside);
                    node && !seen.contains(node))
                    walk(*node, step(*top) + QStringLiteral(" / …"), 1, seen, found);
    return found;
}

// An empty result also comes back when root has no accessible interface, because there are then no
// nodes to check.
QStringList accessibleProblems(QObject& root)
{
    QStringList problems;
    for (const AccessibleNode& node : accessibleNodes(root))
        for (const QString& problem : problemsOf(node))
            problems.append(node.path + QStringLiteral(": ") + problem);
    return problems;
}

QStringList undescribedRows(QObject& root, const QString& listName)
{
    QStringList problems;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        // The name must match exactly, and every list that bears it is examined. If none does, the
        // result is empty, just as when all rows are described.
        if (node.name != listName || node.role != QAccessible::List)
            continue;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(node.object);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (QAccessibleInterface* row = list->child(i); row && row->text(QAccessible::Description).isEmpty())
                problems.append(QStringLiteral("%1 row %2 \"%3\": no description")
                                    .arg(listName)
                                    .arg(i)
                                    .arg(row->text(QAccessible::Name)));
    }
    return problems;
}

// Returns the first match in list order. The pointer leads into nodes, so it holds only while that
// list lives and is not changed; keep the list in a variable and do not pass a temporary if the
// result is used later.
const AccessibleNode* findNamed(const QList<AccessibleNode>& nodes, const QString& name)
{
    for (const AccessibleNode& node : nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

} // namespace QuilletTest
