/*
 * Keeps a working copy of a folder's settings while its sheet is open. load() fills the copy, the
 * setters and list edits change only the copy, and done() writes it to the folder and saves.
 * Applications are held as sorted bundle identifiers and get their names and icons when the rows
 * are asked for. The folder may be gone by the time a method runs, so it is looked up through
 * folder() each time and tested for null.
 */
#include "FolderSettingsModel.h"

#include "Platform/Log.h"
#include "Platform/Workspace/DesktopEntry.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "SnippetSettingsModel.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

// Used for the log lines only. A value outside the enumerators gives an empty string.
QString caseName(ExpansionBehavior behavior)
{
    switch (behavior) {
    case ExpansionBehavior::AllApplications: return QStringLiteral("AllApplications");
    case ExpansionBehavior::AllApplicationsWithExeption: return QStringLiteral("AllApplicationsWithExeption");
    case ExpansionBehavior::OnlyTheseApplications: return QStringLiteral("OnlyTheseApplications");
    case ExpansionBehavior::Disabled: return QStringLiteral("Disabled");
    }
    return {};
}

// Applications without an identifier are left out and repeated ones collapse: b, a, b becomes a,
// b.
QStringList bundleIDs(const QList<JtApp*>& apps)
{
    QStringList ids;
    for (JtApp* app : apps)
        if (const auto id = app->bundleID(); id && !ids.contains(*id))
            ids << *id;
    ids.sort();
    return ids;
}

// The folder's own records come first, from both lists, then the desktop entry. An application
// found in neither still gets a row, so it can be removed.
FolderSettingsModel::Application describe(const QString& bundleID, JtCategory* folder)
{
    // Only read: the sheet changes nothing before "Done".
    if (folder)
        for (JtApp* app : folder->allowedApps() + folder->blockedApps())
            if (app->bundleID() == bundleID && app->storedName())
                return {bundleID, *app->storedName(), app->icon()};
    const auto entry = Platform::DesktopEntry::find(bundleID);
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!entry)
        return {bundleID, QCoreApplication::translate("JtApp", "Unknown app - %1").arg(bundleID), generic};
    // A desktop entry names its icon by absolute path or by theme name; a name the theme lacks
    // falls back to the generic icon.
    const QIcon icon = entry->icon.startsWith(QLatin1Char('/')) ? QIcon(entry->icon)
                                                                : QIcon::fromTheme(entry->icon, generic);
    return {bundleID, entry->name.isEmpty() ? bundleID : entry->name, icon};
}

} // namespace

// The new-folder flag is copied here because disappeared() resets the shared one, and cancel()
// goes by the copy.
FolderSettingsModel::FolderSettingsModel(Services services, JtCategory* folder, QObject* parent)
    : QObject(parent), m_services(services), m_folder(folder), m_isNew(services.sheets.categoryBeingEditedIsNew())
{
}

JtCategory* FolderSettingsModel::folder() const
{
    return liveObject(m_folder);
}

void FolderSettingsModel::load()
{
    JtCategory* f = folder();
    if (!f)
        return;
    m_title = f->title();
    m_behavior = f->expansionBehavior();
    // Both halves must be present. Presence is tested, not the number, so flags of 0, as for a
    // bare F key, still make a shortcut.
    if (f->shortcutKeyCode() && f->shortcutModifierFlags())
        m_shortcut = KeyboardShortcut{*f->shortcutKeyCode(), *f->shortcutModifierFlags()};
    else
        m_shortcut.reset();
    m_blocked = bundleIDs(f->blockedApps());
    m_allowed = bundleIDs(f->allowedApps());
    emit changed();
}

void FolderSettingsModel::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void FolderSettingsModel::setExpansionBehavior(ExpansionBehavior behavior)
{
    if (behavior == m_behavior)
        return;
    m_behavior = behavior;
    emit changed();
}

void FolderSettingsModel::setShortcut(const std::optional<KeyboardShortcut>& shortcut)
{
    if (shortcut == m_shortcut)
        return;
    m_shortcut = shortcut;
    emit changed();
}

// Must name the same behaviours for which shownList() returns a list.
bool FolderSettingsModel::showsApplicationList() const
{
    return m_behavior == ExpansionBehavior::AllApplicationsWithExeption ||
           m_behavior == ExpansionBehavior::OnlyTheseApplications;
}

// Points into the member itself, so callers edit the working copy directly. The list not shown
// keeps its entries, and switching the behaviour back brings them up again.
QStringList* FolderSettingsModel::shownList()
{
    switch (m_behavior) {
    case ExpansionBehavior::AllApplicationsWithExeption: return &m_blocked;
    case ExpansionBehavior::OnlyTheseApplications: return &m_allowed;
    default: return nullptr;
    }
}

QList<FolderSettingsModel::Application> FolderSettingsModel::applications() const
{
    // The cast only lets the lookup be shared; the list is just read here.
    const QStringList* shown = const_cast<FolderSettingsModel*>(this)->shownList();
    QList<Application> rows;
    if (shown)
        for (const QString& id : *shown)
            rows << describe(id, folder());
    return rows;
}

void FolderSettingsModel::addApplications(const QStringList& fileNames)
{
    QStringList* list = shownList();
    // No list belongs to this behaviour, so nothing is added. The log names the folder's stored
    // behaviour, and the working one only if the folder is gone.
    if (!list) {
        JtCategory* f = folder();
        Platform::Log::write(QStringLiteral("WARNING: #dsdgP9b ") +
                             caseName(f ? f->expansionBehavior() : m_behavior));
        return;
    }
    for (const QString& name : fileNames) {
        const std::optional<QString> id = JtApp::bundleIdentifierForAppName(name);
        // Names that yield no identifier and applications already listed are skipped.
        if (id && !list->contains(*id))
            list->append(*id);
    }
    // Restores the order that load() gives. The signal follows even if nothing was added.
    list->sort();
    emit changed();
}

void FolderSettingsModel::removeApplication(const QString& bundleID)
{
    QStringList* list = shownList();
    if (!list) {
        JtCategory* f = folder();
        Platform::Log::write(QStringLiteral("WARNING: #H3f8CHPPb ") +
                             caseName(f ? f->expansionBehavior() : m_behavior));
        return;
    }
    if (list->removeAll(bundleID) > 0)
        emit changed();
}

QString FolderSettingsModel::creationDateText(const QLocale& locale) const
{
    JtCategory* f = folder();
    return SnippetSettingsModel::dateText(f ? f->creationDate() : std::nullopt, locale);
}

std::optional<QString> FolderSettingsModel::modificationDateText(const QLocale& locale) const
{
    JtCategory* f = folder();
    // Equal dates mean there is no separate modification to show; this also covers a folder with
    // neither date.
    if (!f || f->modifiedDate() == f->creationDate())
        return std::nullopt;
    return SnippetSettingsModel::dateText(f->modifiedDate(), locale);
}

// Links the applications of the list that are not linked yet and unlinks those no longer on it;
// an application's record is shared by every folder that lists it.
void FolderSettingsModel::writeApplications(JtCategory* f, QStringView key, const QStringList& wanted)
{
    // The key must be one of the two relation names, as anything but "allowedApps" reads the
    // blocked list. The local list is a copy, so unlinking in the loop does not disturb it. With a
    // and b linked and b and c wanted, a is unlinked, b stays and c is added.
    const QList<JtApp*> linked = key == u"allowedApps" ? f->allowedApps() : f->blockedApps();
    QStringList present;
    for (JtApp* app : linked) {
        const QString id = app->bundleID().value_or(QString());
        if (wanted.contains(id))
            present << id;
        else
            f->removeFromMany(key, app);
    }
    for (const QString& id : wanted)
        if (!present.contains(id))
            if (JtApp* app = JtApp::fetchOrCreate(id, true, f->managedObjectContext()))
                f->addToMany(key, app);
}

// Both lists are written, whichever the behaviour shows, so the hidden one is kept for later. The
// save comes last and covers all the changes together.
void FolderSettingsModel::done()
{
    JtCategory* f = folder();
    if (!f)
        return;
    f->setTitle(m_title);
    f->setExpansionBehavior(m_behavior);
    f->setShortcutValue(m_shortcut);
    writeApplications(f, u"blockedApps", m_blocked);
    writeApplications(f, u"allowedApps", m_allowed);
    m_services.persistence.save();
}

// An existing folder needs no undoing, since the edits never left the working copy. A new one is
// in the library already and is handed over for deletion.
void FolderSettingsModel::cancel()
{
    if (JtCategory* f = folder(); f && m_isNew)
        m_services.navigation.setCategoryBeingDeleted(f);
}

void FolderSettingsModel::requestDelete()
{
    if (JtCategory* f = folder())
        m_services.navigation.setCategoryBeingDeleted(f);
}

// Resets the shared flag, so the next folder edited is not taken for a new one.
void FolderSettingsModel::disappeared()
{
    m_services.sheets.setCategoryBeingEditedIsNew(false);
}

} // namespace Quillet
