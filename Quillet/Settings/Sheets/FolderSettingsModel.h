#pragma once

#include "Quillet/Library/ExpansionBehavior.h"
#include "Quillet/Library/KeyboardShortcut.h"

#include <QIcon>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace Quillet {

class JtCategory;
class NavigationModel;
class PersistenceController;
class SheetsModel;

// What the folder settings sheet edits: the title, the shortcut, the rule of the applications
// its abbreviations expand in and the applications the rule names. Everything, the lists of
// applications too, is held here until "Done"; "Cancel" writes nothing and removes a folder
// that was made for this sheet. Widget-free; main thread.
class FolderSettingsModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        PersistenceController& persistence;
        SheetsModel& sheets;
        NavigationModel& navigation;
    };
    struct Application {
        QString bundleID;
        QString name;
        QIcon icon;
    };

    FolderSettingsModel(Services services, JtCategory* folder, QObject* parent = nullptr);

    // The folder, while it still exists.
    JtCategory* folder() const;
    // Made by "Add Folder" for this sheet: no dates, no "Delete", and "Cancel" removes it.
    bool isNew() const { return m_isNew; }
    void load();

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    ExpansionBehavior expansionBehavior() const { return m_behavior; }
    void setExpansionBehavior(ExpansionBehavior behavior);
    std::optional<KeyboardShortcut> shortcut() const { return m_shortcut; }
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut);

    // The rule names applications (blocked ones, or the only allowed ones).
    bool showsApplicationList() const;
    // The applications of the rule shown now, by bundle identifier.
    QList<Application> applications() const;
    // Chosen application files ("org.gnome.TextEditor.desktop"); unknown ones are skipped
    // (logged). Added to the list of the rule shown now.
    void addApplications(const QStringList& fileNames);
    void removeApplication(const QString& bundleID);

    QString creationDateText(const QLocale& locale = QLocale()) const;
    std::optional<QString> modificationDateText(const QLocale& locale = QLocale()) const;

    // Writes title, rule, shortcut and application lists, then saves the library.
    void done();
    // Writes nothing; a folder made for this sheet is removed again.
    void cancel();
    // Asks the editor to delete the folder (it confirms when the folder holds snippets).
    void requestDelete();
    // The sheet went off screen.
    void disappeared();

signals:
    void changed();

private:
    QStringList* shownList();
    void writeApplications(JtCategory* folder, QStringView key, const QStringList& wanted);

    Services m_services;
    QPointer<JtCategory> m_folder;
    bool m_isNew = false;
    QString m_title;
    ExpansionBehavior m_behavior = ExpansionBehavior::AllApplications;
    std::optional<KeyboardShortcut> m_shortcut;
    QStringList m_blocked; // bundle identifiers, sorted
    QStringList m_allowed;
};

} // namespace Quillet
