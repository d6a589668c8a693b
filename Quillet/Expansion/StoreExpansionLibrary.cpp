#include "StoreExpansionLibrary.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Platform/Store/PersistentHistory.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSelection.h"
#include "Quillet/Library/SourceType.h"

#include <QSet>
#include <malloc.h>
#include <memory>
#include <utility>

namespace Quillet {

namespace {

const QString snippetEntity = QStringLiteral("Snippet");
const QString categoryEntity = QStringLiteral("Category");

// The keys of a snippet on which its being found by its abbreviation depends.
bool changesAbbreviation(const QSet<QString>& keys)
{
    static const QSet<QString> snippetKeys{QStringLiteral("abbreviation"), QStringLiteral("deletionDate"),
                                           QStringLiteral("category")};
    return keys.intersects(snippetKeys);
}

bool isActive(const JtSnippet* snippet)
{
    if (snippet->deletionDate())
        return false;
    const JtCategory* folder = snippet->category();
    return !folder || folder->sourceType() != SourceType::Public;
}

void logFetchFailure(const QString& error)
{
    Platform::Log::write(Platform::Log::format(u"ERROR: #23854; Couldn't fetch Snippet. %@", {error}));
}

} // namespace

StoreExpansionLibrary::StoreExpansionLibrary(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), m_context(context)
{
    if (!m_context)
        return;
    connect(m_context, &Platform::ManagedObjectContext::objectsDidChange, this,
            &StoreExpansionLibrary::objectsDidChange);
    connect(m_context, &Platform::ManagedObjectContext::didSave, this, &StoreExpansionLibrary::didSave);
}

namespace {

// The active abbreviations of the context's store; false (and logged) when they cannot be read.
// Read as values, not objects: at 100,000 snippets objects cost several times the memory.
bool readAbbreviations(Platform::ManagedObjectContext* context, AbbreviationIndex& index)
{
    const auto result = context->fetchValues(
        Platform::FetchRequest(snippetEntity, Platform::Predicate::format(QStringLiteral("(abbreviation != nil) AND ") +
                                                                          activeSnippetsPredicateFormat())),
        {QStringLiteral("abbreviation")});
    if (!result) {
        logFetchFailure(result.error());
        return false;
    }
    for (const Platform::FetchedValues& row : *result) {
        const QVariant& value = row.values.value(0);
        // A value of the wrong type reads as none, as the snippet's own accessor has it.
        index.set(row.objectID.key(), value.typeId() == QMetaType::QString ? value.toString() : QString());
    }
    return true;
}

} // namespace

void StoreExpansionLibrary::prepare()
{
    if (m_prepared || m_reading || !m_context)
        return;
    AbbreviationIndex index;
    // Not kept on failure: the next key tries again.
    if (readAbbreviations(m_context, index))
        adopt(std::move(index));
}

void StoreExpansionLibrary::prepareInBackground(Platform::PersistentContainer* container)
{
    if (m_prepared || m_reading || !m_context || !container)
        return;
    m_reading = true;
    const Platform::Guard guard(this);
    Platform::Dispatch::global([this, guard, container] {
        auto index = std::make_shared<AbbreviationIndex>();
        bool read = false;
        if (std::unique_ptr<Platform::ManagedObjectContext> context = container->newBackgroundContext())
            context->performAndWait([&] { read = readAbbreviations(context.get(), *index); });
        // The worker's objects are gone now; without this the allocator keeps their pages.
        malloc_trim(0);
        Platform::Dispatch::mainAsync(guard, [this, index, read] {
            m_reading = false;
            if (read)
                adopt(std::move(*index));
        });
    });
}

// Changes made while the index was read on a worker may be missing from it: they are applied
// again to what it holds.
void StoreExpansionLibrary::adopt(AbbreviationIndex index)
{
    m_abbreviations = std::move(index);
    m_prepared = true;
    ++m_readings;
    const QSet<QUuid> changed = std::exchange(m_changedWhileReading, {});
    for (const QUuid& key : changed) {
        if (const JtSnippet* found = snippet(snippetID(key)))
            snippetChanged(found);
        else
            snippetGone(key);
    }
}

void StoreExpansionLibrary::snippetGone(const QUuid& key)
{
    if (m_reading)
        m_changedWhileReading.insert(key);
    else
        m_abbreviations.set(key, QString());
}

void StoreExpansionLibrary::snippetChanged(const Platform::ManagedObject* object)
{
    const auto* snippet = qobject_cast<const JtSnippet*>(object);
    if (!snippet)
        return;
    if (m_reading) {
        m_changedWhileReading.insert(snippet->objectID().key());
        return;
    }
    const bool active = !snippet->isDeleted() && isActive(snippet);
    m_abbreviations.set(snippet->objectID().key(), active ? snippet->abbreviation() : QString());
}

// Changes are seldom next to typing (a counted use, an edit); the answers are asked for again
// after any of them, rather than judging which records a rule depends on.
void StoreExpansionLibrary::forgetRules()
{
    m_blocked.clear();
    m_folderRules.clear();
}

void StoreExpansionLibrary::objectsDidChange(const Platform::ObjectsDidChange& changes)
{
    forgetRules();
    if (!m_prepared && !m_reading)
        return;
    for (const Platform::ManagedObject* object : changes.inserted)
        snippetChanged(object);
    for (const Platform::ManagedObject* object : changes.deleted) {
        const Platform::ObjectID id = object->objectID();
        if (id.entityName() == snippetEntity)
            snippetGone(id.key());
    }
    for (const auto& [object, keys] : changes.updated) {
        const Platform::ObjectID id = object->objectID();
        if (id.entityName() == snippetEntity && changesAbbreviation(keys))
            snippetChanged(object);
        else if (id.entityName() == categoryEntity && keys.contains(QStringLiteral("sourceType")))
            for (const JtSnippet* member : static_cast<const JtCategory*>(object)->snippets())
                snippetChanged(member);
    }
}

// A save also tells of the changes made to objects before their first save, which the change
// notifications do not report one by one.
void StoreExpansionLibrary::didSave(const Platform::HistoryTransaction& transaction)
{
    forgetRules();
    if (!m_prepared && !m_reading)
        return;
    for (const Platform::ObjectChange& change : transaction.changes) {
        if (change.objectID.entityName() != snippetEntity)
            continue;
        if (change.changeType == Platform::ChangeType::Delete) {
            snippetGone(change.objectID.key());
            continue;
        }
        // A save of many counted uses or marked titles costs no look-up of each snippet.
        if (change.changeType == Platform::ChangeType::Update &&
            !changesAbbreviation(
                QSet<QString>(change.updatedProperties.cbegin(), change.updatedProperties.cend())))
            continue;
        if (const JtSnippet* saved = snippet(change.objectID))
            snippetChanged(saved);
    }
}

std::optional<Platform::ObjectID> StoreExpansionLibrary::activeSnippet(QStringView abbreviation)
{
    prepare();
    // While the index is read on a worker, the store answers.
    std::optional<QUuid> holder = m_reading ? findHolder(abbreviation) : m_abbreviations.holder(abbreviation);
    if (holder && holder->isNull())
        holder = findHolder(abbreviation);
    return holder ? std::optional(snippetID(*holder)) : std::nullopt;
}

// One of the snippets that still hold an abbreviation that its first holder gave up.
std::optional<QUuid> StoreExpansionLibrary::findHolder(QStringView abbreviation)
{
    const QString text = abbreviation.toString();
    const auto found = m_context->fetch(Platform::FetchRequest(
        snippetEntity,
        Platform::Predicate::format(
            QStringLiteral("(abbreviation == %@) AND ") + activeSnippetsPredicateFormat(), {text}),
        {}, 1));
    if (!found) {
        logFetchFailure(found.error());
        return std::nullopt;
    }
    if (found->isEmpty())
        return std::nullopt;
    const QUuid key = found->first()->objectID().key();
    m_abbreviations.setHolder(abbreviation, key);
    return key;
}

bool StoreExpansionLibrary::isBlocked(const QString& applicationId)
{
    if (applicationId == JtApp::ownBundleIdentifier())
        return true;
    if (const auto known = m_blocked.constFind(applicationId); known != m_blocked.cend())
        return *known;
    const std::optional<bool> listed = JtApp::isOnExclusionList(applicationId, m_context);
    // An unreadable list blocks, and is read again at the next key.
    if (!listed)
        return true;
    m_blocked.insert(applicationId, *listed);
    return *listed;
}

bool StoreExpansionLibrary::folderAllows(const Platform::ObjectID& id, const QString& applicationId)
{
    JtSnippet* found = snippet(id);
    JtCategory* folder = found ? found->category() : nullptr;
    if (!folder)
        return true;
    if (applicationId != m_folderRulesApplication) {
        m_folderRules.clear();
        m_folderRulesApplication = applicationId;
    }
    const QUuid key = folder->objectID().key();
    if (const auto known = m_folderRules.constFind(key); known != m_folderRules.cend())
        return *known;
    const bool allows = folder->allowsExpansion(applicationId);
    m_folderRules.insert(key, allows);
    return allows;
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

QStringList StoreExpansionLibrary::lastCharactersOfAbbreviations()
{
    prepare();
    return m_abbreviations.lastCharacters();
}

qsizetype StoreExpansionLibrary::longestAbbreviation()
{
    prepare();
    return m_abbreviations.longest();
}

quint64 StoreExpansionLibrary::abbreviationsRevision()
{
    prepare();
    // A new index starts its own count again.
    return (m_readings << 40) + m_abbreviations.revision();
}

JtSnippet* StoreExpansionLibrary::snippet(const Platform::ObjectID& id) const
{
    return m_context ? qobject_cast<JtSnippet*>(m_context->existingObject(id)) : nullptr;
}

Platform::ObjectID StoreExpansionLibrary::snippetID(const QUuid& key) const
{
    return Platform::ObjectID(m_context ? m_context->storeIdentifier() : QString(), snippetEntity, key);
}

} // namespace Quillet
