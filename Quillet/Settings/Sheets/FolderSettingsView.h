#pragma once

#include "FolderSettingsModel.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Quillet {

class ShortcutView;

// The folder settings sheet: title, shortcut, the applications the folder's abbreviations
// expand in, and the dates. Window-modal over the editor; "Done" writes everything, "Cancel",
// Escape and closing the window write nothing (and remove a new folder).
class FolderSettingsView : public QDialog {
    Q_OBJECT
public:
    // Shows the chooser of application files and hands the chosen file names on.
    using ApplicationChooser = std::function<void(QWidget* parent, std::function<void(const QStringList&)> chosen)>;

    FolderSettingsView(FolderSettingsModel::Services services, JtCategory* folder, QWidget* parent);
    ~FolderSettingsView() override;

    FolderSettingsModel& model() { return m_model; }
    void setApplicationChooser(ApplicationChooser chooser) { m_chooseApplications = std::move(chooser); }
    QLineEdit* titleField() const { return m_title; }
    ShortcutView* shortcutView() const { return m_shortcut; }
    QComboBox* rulePicker() const { return m_rule; }
    QListWidget* applicationList() const { return m_applications; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* doneButton() const { return m_done; }

    void done(int result) override;

private:
    void buildTitleAndShortcut(QVBoxLayout* layout);
    void buildDates(QVBoxLayout* layout);
    void buildRule(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout);
    void refresh();
    void chooseApplications();

    FolderSettingsModel m_model;
    ApplicationChooser m_chooseApplications;
    QLineEdit* m_title = nullptr;
    ShortcutView* m_shortcut = nullptr;
    QWidget* m_dates = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_modifiedCaption = nullptr;
    QLabel* m_modified = nullptr;
    QComboBox* m_rule = nullptr;
    QWidget* m_listBox = nullptr;
    QListWidget* m_applications = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_done = nullptr;
    bool m_finished = false;
};

} // namespace Quillet
