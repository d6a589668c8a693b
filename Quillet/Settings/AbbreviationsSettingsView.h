#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QToolButton;

namespace Quillet {

class AbbreviationExampleModel;
class AbbreviationsSettingsModel;
class PersistenceController;
class SettingsController;

// The "Abbreviations" pane: switching expansion on and off, the trigger with its delimiter
// keys, expansion at the end of a word with a typing demo, and the applications in which
// nothing expands.
class AbbreviationsSettingsView : public QWidget {
    Q_OBJECT
public:
    // Asks the user for applications; answers their desktop-file ids (empty: cancelled).
    using ApplicationChooser = std::function<QStringList(QWidget* parent)>;

    AbbreviationsSettingsView(SettingsController& settings, PersistenceController& persistence,
                              ApplicationChooser chooser = {}, QWidget* parent = nullptr);
    ~AbbreviationsSettingsView() override;

    AbbreviationsSettingsModel& model() const { return *m_model; }
    AbbreviationExampleModel& exampleModel() const { return *m_example; }
    QListWidget* appList() const { return m_apps; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }

    void chooseApps();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* enableSection();
    QWidget* triggerSection();
    QWidget* delimiterGrid(QWidget* parent);
    QWidget* exampleRow(QWidget* parent);
    QWidget* appsSection();
    void updateSections();
    void updateApps();
    void updateExample();
    void updateWarning();

    SettingsController& m_settings;
    AbbreviationsSettingsModel* m_model;
    AbbreviationExampleModel* m_example;
    ApplicationChooser m_chooser;
    QWidget* m_trigger = nullptr;
    QWidget* m_delimiterRow = nullptr;
    QWidget* m_removeTrigger = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_exampleRow = nullptr;
    QLabel* m_exampleSentence = nullptr;
    QLabel* m_exampleOutput = nullptr;
    QWidget* m_appsSection = nullptr;
    QListWidget* m_apps = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    bool m_lastWithinWord = false;
};

} // namespace Quillet
