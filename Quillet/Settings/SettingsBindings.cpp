/*
 * Ties widgets to stored preferences in both directions. follow() carries the stored value to the
 * widget, at once and after each change, while the widget's own signal carries the user's change
 * to the setter. Signal blockers around the updates keep one direction from setting off the other.
 */
#include "SettingsBindings.h"

#include "Quillet/Preferences/SettingsController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace Quillet::SettingsBindings {

void follow(QObject* owner, SettingsController& settings, std::function<void()> update)
{
    // Called before the function is moved into the connection, so the control is right on return.
    // The name of the changed preference is ignored: a change of any of them updates the control.
    update();
    QObject::connect(&settings, &SettingsController::preferenceChanged, owner,
                     [update = std::move(update)](const QString&) { update(); });
}

void bindToggle(QAbstractButton* button, SettingsController& settings, std::function<bool()> get,
                std::function<void(bool)> set)
{
    button->setCheckable(true);
    follow(button, settings, [button, get] {
        const QSignalBlocker quiet(button);
        button->setChecked(get());
    });
    QObject::connect(button, &QAbstractButton::toggled, button, [button, get, set = std::move(set)](bool on) {
        set(on);
        // A setter may refuse (auto-paste without keyboard access): show what is stored.
        const QSignalBlocker quiet(button);
        button->setChecked(get());
    });
}

void bindCombo(QComboBox* combo, SettingsController& settings, std::function<int()> getIndex,
               std::function<void(int)> setIndex)
{
    follow(combo, settings, [combo, getIndex] {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(getIndex());
    });
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [setIndex = std::move(setIndex)](int index) {
        // Qt reports -1 when the combo box loses its selection, which is no choice to store.
        if (index >= 0)
            setIndex(index);
    });
}

void bindSlider(QSlider* slider, SettingsController& settings, std::function<int()> get,
                std::function<void(int)> set)
{
    // A slider clamps to its range, so set the range before binding: with the default 0 to 99, a
    // stored 150 would show as 99.
    follow(slider, settings, [slider, get] {
        const QSignalBlocker quiet(slider);
        slider->setValue(get());
    });
    QObject::connect(slider, &QSlider::valueChanged, slider, [set = std::move(set)](int value) { set(value); });
}

QCheckBox* toggle(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

} // namespace Quillet::SettingsBindings
