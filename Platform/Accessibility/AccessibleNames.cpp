/*
 * Gives combo boxes and the clear buttons of line edits an accessible name. A dynamic property
 * marks a named combo box, and a factory installed once looks for that mark and answers with an
 * interface that keeps the name apart from the chosen text. Qt keeps one interface per object, so
 * naming a box also drops an interface of another type, and the next query goes through the
 * factory. The clear button needs no interface of its own: its action and tool button get the text
 * directly.
 */
#include "AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace Platform::Accessibility {

namespace {

constexpr char namedChooserProperty[] = "platformNamedChooser";

// A combo box as the stock interface shows it (its popup list, its editor when editable, the
// actions that open the list), with its own accessible name as its name.
class NamedChooser final : public QAccessibleWidget {
public:
    explicit NamedChooser(QComboBox* chooser) : QAccessibleWidget(chooser, QAccessible::ComboBox) {}

    // Here, in child and in indexOfChild the popup list is number 0 and the editor number 1, so
    // the three must change together.
    int childCount() const override { return chooser()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(chooser()->view());
        if (index == 1 && chooser()->isEditable())
            return QAccessible::queryAccessibleInterface(chooser()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == chooser()->view())
            return 0;
        if (chooser()->isEditable() && child->object() == chooser()->lineEdit())
            return 1;
        return -1;
    }
    // An editable chooser hands its focus to its editor.
    QAccessibleInterface* focusChild() const override { return chooser()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // Text typed into an editable box need not match an item, so the editor is asked rather
        // than the current item.
        const QString value = chooser()->isEditable() ? chooser()->lineEdit()->text() : chooser()->currentText();
        if (kind == QAccessible::Value)
            return value;
        const QString own = QAccessibleWidget::text(kind);
        // With the name "Font" and "Nimbus Sans" chosen, Name gives "Font" and Value "Nimbus
        // Sans"; if the base class finds no name, both give "Nimbus Sans".
        return own.isEmpty() && kind == QAccessible::Name ? value : own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = chooser()->view()->isVisible();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        state.editable = chooser()->isEditable();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Both actions toggle the popup: either one closes a list that is open.
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (chooser()->view()->isVisible())
            chooser()->hidePopup();
        else
            chooser()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* chooser() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* namedChooserFactory(const QString& className, QObject* object)
{
    auto* chooser = qobject_cast<QComboBox*>(object);
    // Qt asks with each class name up the inheritance chain, so a subclass gets here at its
    // QComboBox step. Null leaves an unmarked box to the next factory.
    if (className != QLatin1String("QComboBox") || !chooser || !chooser->property(namedChooserProperty).toBool())
        return nullptr;
    return new NamedChooser(chooser);
}

} // namespace

void nameChooser(QComboBox& chooser, const QString& name)
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&namedChooserFactory);
        return true;
    }();
    // Set before the query below, which may itself make the interface and so run the factory.
    chooser.setProperty(namedChooserProperty, true);
    chooser.setAccessibleName(name);
    // An interface made before the chooser was named is the stock one: it is made again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&chooser);
    if (made && !dynamic_cast<NamedChooser*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void nameClearButton(QLineEdit& field, const QString& name)
{
    // The action behind the button; its name is Qt's own.
    auto* clear = field.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    if (!clear)
        return;
    clear->setText(name);
    clear->setToolTip(name);
    // The action may be shown elsewhere too; only tool buttons directly inside this field are
    // renamed.
    for (QObject* shown : clear->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown); button && button->parentWidget() == &field)
            button->setAccessibleName(name);
}

} // namespace Platform::Accessibility
