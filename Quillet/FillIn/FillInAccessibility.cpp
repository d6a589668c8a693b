/*
 * Lets a widget be announced to assistive technology under a role other than its class suggests.
 * The role is stored on the widget as a dynamic property, and an accessibility factory reads it
 * back when Qt asks for the widget's interface. Buttons get an interface that also reports their
 * state and can be clicked.
 */
#include "FillInAccessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace Quillet {

namespace {

const char* const roleProperty = "quilletAccessibleRole";

// A button read by another role, with its checked state and its click as its actions.
class AnnouncedButton final : public QAccessibleWidget {
public:
    AnnouncedButton(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The base class knows only a plain widget, so the button's own state is added here.
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // Press and toggle both end in one click, which flips a checkable button; a disabled
        // button ignores them.
        if (name != pressAction() && name != toggleAction())
            QAccessibleWidget::doAction(name);
        else if (button()->isEnabled())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* announcedRoleFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    // Null for a widget without the property leaves it to Qt's other factories.
    if (!role.isValid())
        return nullptr;
    const auto announced = QAccessible::Role(role.toInt());
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return new AnnouncedButton(button, announced);
    return new QAccessibleWidget(static_cast<QWidget*>(object), announced);
}

} // namespace

void announceAs(QWidget& widget, QAccessible::Role role)
{
    // The static makes the first call install the factory, and later calls skip it.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&announcedRoleFactory);
        return true;
    }();
    widget.setProperty(roleProperty, int(role));
}

} // namespace Quillet
