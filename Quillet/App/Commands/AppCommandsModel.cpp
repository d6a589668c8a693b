/*
 * Works out what the menu items show and carries out their commands. The navigation model, the
 * settings and the update model signal a change, changed() passes it on, and the reader calls
 * state() for a fresh snapshot. Commands write to the shared navigation, sheets and settings
 * models or call the persistence controller, and do not update any item themselves. Exports are
 * handed over in two steps, first the set of snippets and then the flag. The export menu lists are
 * the one cached part and are filled only by loadExportMenuLists().
 */
#include "AppCommandsModel.h"

#include "CheckForUpdatesViewModel.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/JtUser.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>

namespace Quillet {

using Platform::FetchRequest;
using Platform::Predicate;

AppCommandsModel::AppCommandsModel(Services services, QObject* parent) : QObject(parent), m_services(services)
{
    connect(&m_services.navigation, &NavigationModel::selectedSnippetsChanged, this, &AppCommandsModel::changed);
    connect(&m_services.navigation, &NavigationModel::selectedCategoryChanged, this, &AppCommandsModel::changed);
    // A snippet's type can change while it stays selected.
    connect(&m_services.navigation, &NavigationModel::selectedSnippetUpdated, this, &AppCommandsModel::changed);
    // Of the preferences, state() reads only debug mode, so changes to other keys would cause
    // needless refreshes.
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == QLatin1String("JtDebugModeEnabled"))
            emit changed();
    });
    if (m_services.updates)
        connect(m_services.updates, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this,
                &AppCommandsModel::changed);
}

AppCommandsModel::State AppCommandsModel::state() const
{
    State state;
    const QSet<JtSnippet*> selected = m_services.navigation.selectedSnippets();
    JtSnippet* first = m_services.navigation.firstSelectedSnippet();
    // Plain text stands in when nothing is selected; the lines that use the type test `first` as
    // well, so an empty selection offers neither macros nor formatting.
    const SnippetType type = first ? first->formatted() : SnippetType::plainText;
    state.snippetSettingsPresent = first != nullptr;
    JtCategory* category = m_services.navigation.selectedCategory();
    state.folderSettingsPresent = category && category->type() == CategoryType::Folder;
    state.insertMacroOffered = first && type != SnippetType::image;
    state.formattingPresent = first && type == SnippetType::formatted;
    state.statisticsEnabled = userHasSavedTime();
    state.checkForUpdatesEnabled = m_services.updates && m_services.updates->canCheckForUpdates();
    state.exportSelectedEnabled = !selected.isEmpty();
    // None or one selected keeps the general title; three selected give "3 snippets".
    state.exportSelectedTitle = selected.size() < 2
                                    ? tr("Selected snippets")
                                    : tr("%1 snippets").arg(QString::number(selected.size()));
    state.debugModeOn = m_services.settings.debugModeEnabled();
    return state;
}

// Reads the statistics record without making one: showing a menu must not change the library.
bool AppCommandsModel::userHasSavedTime() const
{
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context)
        return false;
    // A failed fetch, no record and a record with 0 saved minutes have the same result: the
    // Statistics item is disabled.
    const auto found = context->fetch(FetchRequest(QStringLiteral("User"), {}, {}, 1));
    if (!found)
        return false;
    const QList<JtUser*> users = objectsOfClass<JtUser>(found.value());
    return !users.isEmpty() && users.first()->savedMinutes() > 0;
}

void AppCommandsModel::addFolder() { m_services.persistence.addFolder({}); }

void AppCommandsModel::duplicate()
{
    m_services.persistence.duplicateSnippets(m_services.navigation.selectedSnippets());
}

void AppCommandsModel::openSnippetSettings()
{
    if (JtSnippet* first = m_services.navigation.firstSelectedSnippet())
        m_services.sheets.setSnippetBeingEdited(first);
}

void AppCommandsModel::openFolderSettings()
{
    // Tests the type again because the command can be called without going through an item that
    // state() has hidden.
    JtCategory* category = m_services.navigation.selectedCategory();
    if (category && category->type() == CategoryType::Folder)
        m_services.sheets.setCategoryBeingEdited(category);
}

void AppCommandsModel::setShowStatistics(bool show)
{
    if (m_showStatistics)
        m_showStatistics(show);
}

void AppCommandsModel::setDebugMode(bool on)
{
    // The date goes first, so that whatever reacts to the flag finds the new start time. With an
    // old date, the expiry at the next launch would switch the mode off again at once.
    if (on)
        m_services.settings.setDebugEnabledDate(QDateTime::currentDateTimeUtc());
    m_services.settings.setDebugModeEnabled(on);
}

void AppCommandsModel::exportSelectedSnippets()
{
    const QSet<JtSnippet*> selected = m_services.navigation.selectedSnippets();
    if (selected.isEmpty())
        return;
    // The set is in place before the flag is raised, so an exporter that opens on the flag finds
    // its snippets.
    m_services.navigation.setSnippetsToExport(selected);
    m_services.navigation.setExportingSnippets(true);
}

bool AppCommandsModel::exportFolderSnippets(JtCategory* entry)
{
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!entry || !context)
        return false;
    const auto found = context->fetch(FetchRequest(QStringLiteral("Snippet"), entry->snippetsPredicate()));
    if (!found) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #ugkilkzT; Couldn't fetch Category. %@", {found.error()}));
        return false;
    }
    const QList<JtSnippet*> snippets = objectsOfClass<JtSnippet>(found.value());
    if (snippets.isEmpty())
        return false;
    // Reached only once the fetch has given at least one snippet, so a false return leaves the
    // earlier export state untouched.
    m_services.navigation.setSnippetsToExport(QSet<JtSnippet*>(snippets.begin(), snippets.end()));
    m_services.navigation.setExportingSnippets(true);
    return true;
}

void AppCommandsModel::loadExportMenuLists()
{
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context)
        return;
    FetchRequest request(QStringLiteral("Category"),
                         Predicate::format(u"type != %d AND type != %d",
                                           {rawValue(CategoryType::Folder), rawValue(CategoryType::Macros)}),
                         JtCategory::sortDescriptors());
    // Each list is replaced only when its own fetch succeeds, so one can be new while the other is
    // from an earlier call.
    if (const auto found = context->fetch(request))
        m_categories = objectsOfClass<JtCategory>(found.value());
    else
        Platform::Log::write(Platform::Log::format(u"ERROR: #lgggukfz; Couldn't fetch Category. %@", {found.error()}));
    // The same request goes out again with its predicate swapped, which keeps the entity and the
    // sort order equal for both sections.
    request.predicate = Predicate::format(u"type = %d", {rawValue(CategoryType::Folder)});
    if (const auto found = context->fetch(request))
        m_folders = objectsOfClass<JtCategory>(found.value());
    else
        Platform::Log::write(Platform::Log::format(u"ERROR: #ziukjzG; Couldn't fetch Category. %@", {found.error()}));
}

} // namespace Quillet
