/*
 * Turns the abbreviation preferences and the stored application records into what the pane shows.
 * Questions about sections and delimiters are answered from the settings on each call, with
 * nothing cached. The application list is a copy held in m_apps: reloadApps replaces it and emits
 * appsChanged, after an edit made here as well as after a change to application records in the
 * library. The selection is kept as an object ID, not as a row, so it stays on the same record
 * when the list is sorted anew.
 */
#include "AbbreviationsSettingsModel.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Workspace/DesktopEntry.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSelection.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace Quillet {

namespace {

// reloadApps lists only the App records with this type.
constexpr qint64 globalListType = 0;
// Enough to tell the user; the list of every conflict is in the snippet list.
constexpr int maximumConflictsNamed = 3;

} // namespace

AbbreviationsSettingsModel::AbbreviationsSettingsModel(SettingsController& settings,
                                                       PersistenceController& persistence, QObject* parent)
    : QObject(parent), m_settings(settings), m_persistence(persistence)
{
    // This first appsChanged goes out before anyone can connect, so an owner has to read
    // excludedApps() once by itself.
    reloadApps();
    // Without a library there is nothing to follow and the list stays empty.
    if (Platform::ManagedObjectContext* library = m_persistence.managedObjectContext())
        connect(library, &Platform::ManagedObjectContext::objectsDidChange, this,
                [this](const Platform::ObjectsDidChange& changes) {
                    // Typing in the editor changes snippets all the time; only applications matter here.
                    const auto isApp = [](const Platform::ManagedObject* object) {
                        return qobject_cast<const JtApp*>(object) != nullptr;
                    };
                    // Updates come as pairs with the object first, so they need their own test.
                    const bool touchesApps = std::any_of(changes.inserted.begin(), changes.inserted.end(), isApp)
                                             || std::any_of(changes.deleted.begin(), changes.deleted.end(), isApp)
                                             || std::any_of(changes.updated.begin(), changes.updated.end(),
                                                            [&](const auto& update) { return isApp(update.first); });
                    if (touchesApps)
                        reloadApps();
                });
}

bool AbbreviationsSettingsModel::showsTriggerSection() const
{
    return m_settings.abbreviationsEnabled();
}

bool AbbreviationsSettingsModel::showsDelimiters() const
{
    // This looks at the trigger type alone, whether or not abbreviations are enabled.
    return m_settings.abbreviationsTriggerType() == AbbreviationTriggerType::delimiterKey;
}

bool AbbreviationsSettingsModel::isDelimiterOn(DelimiterKeys key) const
{
    return m_settings.abbreviationDelimiterKey().contains(key);
}

void AbbreviationsSettingsModel::setDelimiter(DelimiterKeys key, bool on)
{
    DelimiterKeys keys = m_settings.abbreviationDelimiterKey();
    // Setting a key to the state it already has writes nothing, so no needless preference change
    // goes out.
    if (on == keys.contains(key))
        return;
    if (on)
        keys.insert(key);
    else
        keys.remove(key);
    m_settings.setAbbreviationDelimiterKey(keys);
}

QString AbbreviationsSettingsModel::quoted(const QString& text)
{
    const QLocale locale;
    // Quoting an empty string yields just the marks, which shows whether the locale has them.
    const QString begin = locale.quoteString(QString());
    // A locale without quotation marks gives nothing around the text.
    if (begin.isEmpty())
        return QLatin1Char('"') + text + QLatin1Char('"');
    return locale.quoteString(text);
}

QString AbbreviationsSettingsModel::exampleSentence(const QString& abbreviation, const QString& snippetText)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the abbreviation is
    // left as typed. Chained calls would replace it.
    return tr("Let's say you want to type %1 in order to get %2.").arg(quoted(abbreviation), quoted(snippetText));
}

QString AbbreviationsSettingsModel::delimiterWarning() const
{
    if (!showsDelimiters())
        return {};
    // An empty choice is reported first, since with no delimiter there can be no conflict to look
    // for.
    if (m_settings.abbreviationDelimiterKey().isEmpty())
        return tr("No delimiter is chosen: abbreviations do not expand until you choose at least one.");
    const QStringList conflicts = abbreviationsContainingDelimiters();
    if (conflicts.isEmpty())
        return {};
    QStringList named;
    // With five conflicts, the first three in the fetch's sort order are named and the other two
    // are left out.
    for (const QString& abbreviation : conflicts.mid(0, maximumConflictsNamed))
        named.append(quoted(abbreviation));
    return tr("These abbreviations contain a chosen delimiter and cannot be typed in full: %1.")
        .arg(named.join(QStringLiteral(", ")));
}

QStringList AbbreviationsSettingsModel::abbreviationsContainingDelimiters() const
{
    Platform::ManagedObjectContext* library = m_persistence.managedObjectContext();
    if (!library)
        return {};
    // Only the abbreviation column is read, not whole snippets. Snippets without an abbreviation
    // are left out by the predicate.
    const auto found = library->fetchValues(
        Platform::FetchRequest(QStringLiteral("Snippet"),
                               Platform::Predicate::format(QStringLiteral("abbreviation != nil AND ")
                                                               + activeSnippetsPredicateFormat(),
                                                           {}),
                               {{QStringLiteral("abbreviation"), true}}),
        {QStringLiteral("abbreviation")});
    // A failed fetch is logged and counts as no conflicts, so the user sees no warning from it.
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #dlmChk; Couldn't fetch Snipet. ") + found.error());
        return {};
    }
    const QSet<QChar>& delimiters = m_settings.activeAbbreviationKeyStrings();
    QStringList conflicts;
    for (const Platform::FetchedValues& row : found.value()) {
        const QString abbreviation = row.values.value(0).toString();
        // One matching character is enough: with "-" chosen, "e-mail" is a conflict and "email" is
        // not.
        if (std::any_of(abbreviation.begin(), abbreviation.end(), [&](QChar c) { return delimiters.contains(c); }))
            conflicts.append(abbreviation);
    }
    return conflicts;
}

void AbbreviationsSettingsModel::reloadApps()
{
    // The new list is built aside and replaces m_apps in one go. It stays empty without a library
    // or after a failed fetch.
    QList<ExcludedApp> apps;
    if (Platform::ManagedObjectContext* library = m_persistence.managedObjectContext()) {
        const auto found = library->fetch(Platform::FetchRequest(
            QStringLiteral("App"), Platform::Predicate::format(u"type == %d", {globalListType}),
            {{QStringLiteral("bundleID"), true}}));
        if (found) {
            for (Platform::ManagedObject* object : found.value())
                if (auto* app = qobject_cast<JtApp*>(object))
                    apps.append({app->objectID(), app->bundleID().value_or(QString()), app->name()});
        } else {
            Platform::Log::write(QStringLiteral("ERROR: #3it4fu; Couldn't fetch App. ") + found.error());
        }
    }
    m_apps = apps;
    // selectedRow() searches the new m_apps, so this check has to come after the assignment.
    // Listeners then find list and selection in agreement when appsChanged arrives.
    if (m_selected && !selectedRow())
        m_selected.reset();
    emit appsChanged();
}

void AbbreviationsSettingsModel::addApps(const QStringList& desktopFileIds)
{
    Platform::ManagedObjectContext* library = m_persistence.managedObjectContext();
    if (!library)
        return;
    for (const QString& id : desktopFileIds) {
        if (id.isEmpty())
            continue;
        JtApp* app = JtApp::fetchOrCreate(id, false, library);
        // The name of the chosen entry, so that the row reads well even once it is uninstalled.
        if (app && !app->storedName())
            if (const auto entry = Platform::DesktopEntry::find(id); entry && !entry->name.isEmpty())
                app->setName(entry->name);
    }
    reloadApps();
}

std::optional<int> AbbreviationsSettingsModel::selectedRow() const
{
    if (!m_selected)
        return std::nullopt;
    // The row is looked up on each call because a reload can move the record: selected at row 2,
    // it is found at row 3 once an earlier id is added.
    for (int row = 0; row < m_apps.size(); ++row)
        if (m_apps.at(row).objectID == *m_selected)
            return row;
    return std::nullopt;
}

void AbbreviationsSettingsModel::setSelectedRow(std::optional<int> row)
{
    // No row, a negative row and a row past the end all clear the selection.
    if (row && *row >= 0 && *row < m_apps.size())
        m_selected = m_apps.at(*row).objectID;
    else
        m_selected.reset();
}

void AbbreviationsSettingsModel::removeSelectedApp()
{
    Platform::ManagedObjectContext* library = m_persistence.managedObjectContext();
    if (!m_selected || !library)
        return;
    // The ID is copied and the selection cleared before the delete, so a reload set off by the
    // deletion already finds nothing selected.
    const Platform::ObjectID selected = *m_selected;
    m_selected.reset();
    // The record may be gone by now; then there is nothing to delete or save, and the reload below
    // brings the list up to date.
    if (Platform::ManagedObject* app = library->existingObject(selected)) {
        library->deleteObject(app);
        m_persistence.save();
    }
    reloadApps();
}

} // namespace Quillet
