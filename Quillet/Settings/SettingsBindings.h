#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QObject;
class QSlider;
class QWidget;

namespace Quillet {

class SettingsController;

// Controls bound straight to preferences: a control shows the stored value, is redrawn on
// every change of the preferences (wherever it was made) and stores a change at once.
namespace SettingsBindings {

void bindToggle(QAbstractButton* button, SettingsController& settings, std::function<bool()> get,
                std::function<void(bool)> set);
void bindCombo(QComboBox* combo, SettingsController& settings, std::function<int()> getIndex,
               std::function<void(int)> setIndex);
void bindSlider(QSlider* slider, SettingsController& settings, std::function<int()> get,
                std::function<void(int)> set);
// Runs `update` now and after every change of the preferences, while `owner` lives.
void follow(QObject* owner, SettingsController& settings, std::function<void()> update);

// A checkbox with an object name, for the tests and the accessibility walk.
QCheckBox* toggle(const QString& text, const char* name, QWidget* parent);

// A caption under a control: smaller, in the secondary text colour of the palette, wrapped.
QLabel* caption(const QString& text, QWidget* parent);

} // namespace SettingsBindings

} // namespace Quillet
