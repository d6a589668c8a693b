#include "StoreExpansionLibrary.h"

#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentHistory.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSelection.h"
#include "Quillet/Macros/StringSubstring.h"

#include <QSet>
#include <algorithm>

namespace Quillet {

namespace {

bool changesAbbreviations(const QString& entity, const QSet<QString>& keys)
{
    static const QSet<QString> snippetKeys{QStringLiteral("abbreviation"), QStringLiteral("deletionDate"),
                                           QStringLiteral("category")};
    if (entity == QLatin1String("Snippet"))
        return keys.intersects(snippetKeys);
    return entity == QLatin1String("Category") && keys.contains(QStringLiteral("sourceType"));
}

// Whether the set of active abbreviations may have changed; a counted use, for one, does not
// change it, so the next key does not pay for reading them all again.
bool changesAbbreviations(const Platform::ObjectsDidChange& changes)
{
    const auto isSnippet = [](const Platform::ManagedObject* object) {
        return qobject_cast<const JtSnippet*>(object);
    };
    if (std::any_of(changes.inserted.cbegin(), changes.inserted.cend(), isSnippet) ||
        std::any_of(changes.deleted.cbegin(), changes.deleted.cend(), isSnippet))
        return true;
    return std::any_of(changes.updated.cbegin(), changes.updated.cend(), [&](const auto& update) {
        return changesAbbreviations(update.first->objectID().entityName(), update.second);
    });
}

// A save also tells of the changes made to objects before their first save, which the
// change notifications do not report one by one.
bool changesAbbreviations(const Platform::HistoryTransaction& transaction)
{
    return std::any_of(transaction.changes.cbegin(), transaction.changes.cend(),
                       [](const Platform::ObjectChange& change) {
                           if (change.changeType != Platform::ChangeType::Update)
                               return change.objectID.entityName() == QLatin1String("Snippet");
                           const QStringList& keys = change.updatedProperties;
                           return changesAbbreviations(change.objectID.entityName(),
                                                       QSet<QString>(keys.cbegin(), keys.cend()));
                       });
}

} // namespace

StoreExpansionLibrary::StoreExpansionLibrary(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), m_context(context)
{
    if (m_context)
        connect(m_context, &Platform::ManagedObjectContext::objectsDidChange, this,
                [this](const Platform::ObjectsDidChange& changes) {
                    if (changesAbbreviations(changes))
                        m_active.reset();
                });
    if (m_context)
        connect(m_context, &Platform::ManagedObjectContext::didSave, this,
                [this](const Platform::HistoryTransaction& transaction) {
                    if (changesAbbreviations(transaction))
                        m_active.reset();
                });
}

std::optional<Platform::ObjectID> StoreExpansionLibrary::activeSnippet(const QString& abbreviation)
{
    const auto& snippets = activeAbbreviations().snippets;
    const auto found = snippets.constFind(abbreviation);
    return found == snippets.cend() ? std::nullopt : std::optional(*found);
}

bool StoreExpansionLibrary::isBlocked(const QString& applicationId)
{
    return JtApp::isBlocked(applicationId, m_context);
}

bool StoreExpansionLibrary::folderAllows(const Platform::ObjectID& id, const QString& applicationId)
{
    return folderAllowsExpansion(snippet(id), applicationId);
}

std::optional<ReferencedSnippet> StoreExpansionLibrary::content(const Platform::ObjectID& id)
{
    JtSnippet* found = snippet(id);
    if (!found)
        return std::nullopt;
    return ReferencedSnippet{found->attributedStringText(), found->formatted()};
}

void StoreExpansionLibrary::incrementUseCount(const Platform::ObjectID& id)
{
    if (JtSnippet* found = snippet(id))
        found->incrementUseCount();
}

QStringList StoreExpansionLibrary::lastCharactersOfAbbreviations() { return activeAbbreviations().lastCharacters; }

const StoreExpansionLibrary::ActiveAbbreviations& StoreExpansionLibrary::activeAbbreviations()
{
    static const ActiveAbbreviations none;
    if (m_active)
        return *m_active;
    if (!m_context)
        return none;
    const auto result = m_context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"),
        Platform::Predicate::format(QStringLiteral("(abbreviation != nil) AND ") + activeSnippetsPredicateFormat())));
    if (!result) {
        // Not kept: the next key tries again.
        Platform::Log::write(Platform::Log::format(u"ERROR: #23854; Couldn't fetch Snippet. %@", {result.error()}));
        return none;
    }
    ActiveAbbreviations active;
    QSet<QString> characters;
    for (const Platform::ManagedObject* object : *result) {
        const QString abbreviation = static_cast<const JtSnippet*>(object)->abbreviation();
        const qsizetype count = characterCount(abbreviation);
        if (count == 0)
            continue;
        if (!active.snippets.contains(abbreviation))
            active.snippets.insert(abbreviation, object->objectID());
        characters.insert(substring(abbreviation, count - 1, count));
    }
    active.lastCharacters = QStringList(characters.cbegin(), characters.cend());
    m_active = std::move(active);
    return *m_active;
}

JtSnippet* StoreExpansionLibrary::snippet(const Platform::ObjectID& id) const
{
    return m_context ? qobject_cast<JtSnippet*>(m_context->existingObject(id)) : nullptr;
}

} // namespace Quillet
