#pragma once

#include "Platform/Store/ObjectID.h"
#include "Quillet/Preferences/DelimiterKeys.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Quillet {

class PersistenceController;
class SettingsController;

// The rules of the abbreviations pane: which sections show, the delimiter checkboxes, the
// warnings about the chosen delimiters and the list of applications in which nothing expands.
class AbbreviationsSettingsModel : public QObject {
    Q_OBJECT
public:
    struct ExcludedApp {
        Platform::ObjectID objectID;
        QString bundleID;
        QString name;
    };

    AbbreviationsSettingsModel(SettingsController& settings, PersistenceController& persistence,
                               QObject* parent = nullptr);

    bool showsTriggerSection() const;
    bool showsDelimiters() const;
    bool isDelimiterOn(DelimiterKeys key) const;
    void setDelimiter(DelimiterKeys key, bool on);
    // What the user should know about the chosen delimiters; empty when all is well.
    QString delimiterWarning() const;
    // "Let's say you want to type “thx” in order to get “Thank you!”."
    static QString exampleSentence(const QString& abbreviation, const QString& snippetText);
    static QString quoted(const QString& text);

    // Sorted by desktop-file id, as stored.
    const QList<ExcludedApp>& excludedApps() const { return m_apps; }
    // Adds the applications with these desktop-file ids; one already listed is not added again.
    void addApps(const QStringList& desktopFileIds);
    std::optional<int> selectedRow() const;
    void setSelectedRow(std::optional<int> row);
    bool canRemove() const { return selectedRow().has_value(); }
    // Deletes the selected record at once and clears the selection.
    void removeSelectedApp();
    // Reads the list again (the library changed); a selection whose record is gone is cleared.
    void reloadApps();

signals:
    void appsChanged();

private:
    QStringList abbreviationsContainingDelimiters() const;

    SettingsController& m_settings;
    PersistenceController& m_persistence;
    QList<ExcludedApp> m_apps;
    std::optional<Platform::ObjectID> m_selected;
};

} // namespace Quillet
