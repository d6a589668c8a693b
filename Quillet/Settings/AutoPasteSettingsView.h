#pragma once

#include "AutoPasteSettingsModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace Quillet {

class SettingsController;
class SoundManager;

// The "Auto Paste" pane: pasting or only copying a chosen snippet, the waits between its parts
// and before the clipboard comes back, and the expansion sound with a custom sound.
class AutoPasteSettingsView : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a sound file; empty when cancelled.
    using SoundFileChooser = std::function<QString(QWidget* parent)>;

    AutoPasteSettingsView(SettingsController& settings, SoundManager* sounds, SoundFileChooser chooser = {},
                          QWidget* parent = nullptr);

    AutoPasteSettingsModel& model() { return m_model; }
    QPushButton* chooseButton() const { return m_choose; }
    void chooseCustomSound();

private:
    QWidget* enableSection();
    QWidget* delaySection(QWidget* parent);
    QWidget* restoreSection(QWidget* parent);
    QWidget* soundSection(QWidget* parent);
    // A slider over a preference in seconds, in steps of 0.1 s.
    QSlider* secondsSlider(const char* name, const QString& label, std::function<double()> get,
                           std::function<void(double)> set, QWidget* parent);
    void update();

    SettingsController& m_settings;
    AutoPasteSettingsModel m_model;
    SoundFileChooser m_chooser;
    QWidget* m_full = nullptr;
    QWidget* m_copyOnly = nullptr;
    QWidget* m_restoreDelay = nullptr;
    QWidget* m_soundPicker = nullptr;
    QWidget* m_customRow = nullptr;
    QLabel* m_customName = nullptr;
    QLabel* m_customIcon = nullptr;
    QLabel* m_delayCaption = nullptr;
    QLabel* m_restoreCaption = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace Quillet
