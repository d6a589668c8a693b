#pragma once

#include <QGroupBox>

#include <functional>

class QLabel;
class QPushButton;

namespace Quillet {

class SyncSettingsModel;

// The "Sync" section of the General pane: the chosen folder, the buttons to choose one or turn
// sync off, and the state of the mirror.
class SyncSettingsView : public QGroupBox {
    Q_OBJECT
public:
    // Answers the chosen folder, or nothing when cancelled.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    // `chooser` empty: a folder dialog.
    SyncSettingsView(SyncSettingsModel& model, FolderChooser chooser = {}, QWidget* parent = nullptr);

    void chooseFolder();

private:
    void refresh();

    SyncSettingsModel& m_model;
    FolderChooser m_chooser;
    QLabel* m_folder;
    QLabel* m_state;
    QLabel* m_errors;
    QPushButton* m_turnOff;
    QPushButton* m_share;
    QLabel* m_shareMessage;
};

} // namespace Quillet
