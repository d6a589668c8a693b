#include "SnippetSearchIndex.h"

#include "EnumCases.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/TextComparison.h"
#include "SourceType.h"

#include <algorithm>

namespace Quillet {

namespace {

const QString snippetEntity = QStringLiteral("Snippet");

// As the store compares texts for CONTAINS[c].
QString folded(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return QString();
    const QString text =
        Platform::TextComparison::fold(value.toString(), Platform::TextComparison::CaseInsensitive);
    return text.isNull() ? QStringLiteral("") : text; // stored, if empty: not missing
}

// "category.sourceType != 20" compares numbers only; a missing value is not 20.
bool isPublic(JtCategory* category)
{
    const QVariant source = category->primitiveValue(u"sourceType");
    switch (source.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return source.toDouble() == double(rawValue(SourceType::Public));
    default:
        return false;
    }
}

} // namespace

SnippetSearchIndex::SnippetSearchIndex(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), m_context(context)
{
    if (!m_context)
        return;
    connect(m_context, &Platform::ManagedObjectContext::objectsDidChange, this,
            &SnippetSearchIndex::onObjectsDidChange);
    connect(m_context, &Platform::ManagedObjectContext::didSave, this, [this] {
        refreshUnsaved();
        m_unsaved.clear();
    });
    for (Platform::ManagedObject* object : m_context->insertedObjects())
        m_unsaved.insert(object);
    rebuild();
}

// The entries in the library's order, which settles ties in folder title as the store does;
// the entries of snippets already known are kept.
void SnippetSearchIndex::rebuild()
{
    const auto snippets = m_context->fetch(Platform::FetchRequest(snippetEntity));
    if (!snippets) {
        Platform::Log::write(QStringLiteral("WARNING: the snippet search index cannot read the library: ") +
                             snippets.error());
        return;
    }
    std::vector<Entry> previous = std::move(m_entries);
    QHash<const Platform::ManagedObject*, qsizetype> known = std::move(m_position);
    m_entries.clear();
    m_position.clear();
    m_entries.reserve(std::size_t(snippets.value().size()));
    for (Platform::ManagedObject* object : snippets.value()) {
        auto* snippet = qobject_cast<JtSnippet*>(object);
        if (!snippet)
            continue;
        const auto it = known.constFind(snippet);
        m_position.insert(snippet, qsizetype(m_entries.size()));
        if (it != known.cend()) {
            m_entries.push_back(std::move(previous[std::size_t(*it)]));
        } else {
            Entry entry;
            entry.snippet = snippet;
            refresh(entry);
            m_entries.push_back(std::move(entry));
        }
    }
}

SnippetSearchIndex::~SnippetSearchIndex() = default;

void SnippetSearchIndex::refresh(Entry& entry) const
{
    JtSnippet* snippet = entry.snippet;
    entry.category = snippet->category();
    entry.inTrash = snippet->primitiveValue(u"deletionDate").isValid();
    entry.title = folded(snippet->primitiveValue(u"title"));
    entry.abbreviation = folded(snippet->primitiveValue(u"abbreviation"));
    entry.plainText = folded(snippet->primitiveValue(u"plainText"));
}

void SnippetSearchIndex::remove(Platform::ManagedObject* snippet)
{
    const auto it = m_position.constFind(snippet);
    if (it == m_position.cend())
        return;
    m_entries[std::size_t(*it)] = Entry{};
    m_position.erase(it);
    m_unsaved.remove(snippet);
    if (m_entries.size() > 64 && qsizetype(m_entries.size()) > 2 * m_position.size())
        compact();
}

void SnippetSearchIndex::compact()
{
    std::erase_if(m_entries, [](const Entry& e) { return e.snippet.isNull(); });
    m_position.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_position.insert(m_entries[i].snippet.data(), qsizetype(i));
}

void SnippetSearchIndex::onObjectsDidChange(const Platform::ObjectsDidChange& changes)
{
    static const QSet<QString> searched{QStringLiteral("title"), QStringLiteral("abbreviation"),
                                        QStringLiteral("plainText"), QStringLiteral("deletionDate"),
                                        QStringLiteral("category")};
    for (Platform::ManagedObject* object : changes.deleted) {
        remove(object);
        if (auto* category = qobject_cast<JtCategory*>(object)) // its snippets have no folder now
            for (Entry& entry : m_entries)
                if (entry.category == category && entry.snippet)
                    refresh(entry);
    }
    bool snippetsInserted = false;
    for (Platform::ManagedObject* object : changes.inserted) {
        if (qobject_cast<JtSnippet*>(object)) {
            m_unsaved.insert(object);
            snippetsInserted = true;
        }
    }
    if (snippetsInserted)
        rebuild();
    for (const auto& [object, keys] : changes.updated) {
        const auto it = m_position.constFind(object);
        if (it != m_position.cend() && keys.intersects(searched))
            refresh(m_entries[std::size_t(*it)]);
    }
}

void SnippetSearchIndex::refreshUnsaved()
{
    for (const Platform::ManagedObject* object : std::as_const(m_unsaved)) {
        const auto it = m_position.constFind(object);
        if (it != m_position.cend() && m_entries[std::size_t(*it)].snippet)
            refresh(m_entries[std::size_t(*it)]);
    }
}

QList<JtSnippet*> SnippetSearchIndex::search(const std::optional<QString>& text, SearchScopes scopes,
                                             JtCategory* folder, qsizetype limit)
{
    refreshUnsaved();
    const qint64 raw = scopes.rawValue;
    if (raw & ~qint64(7))
        Platform::Log::write(QStringLiteral("ERROR: #rhjgkj - ") + scopes.description());
    const bool searching = text && !text->isEmpty() && (raw & 7);
    const QString needle =
        searching ? Platform::TextComparison::fold(text->toLower(), Platform::TextComparison::CaseInsensitive)
                  : QString();
    const bool inTitle = searching && (raw & SearchScopes::title.rawValue);
    const bool inAbbreviation = searching && (raw & SearchScopes::abbreviation.rawValue);
    const bool inText = searching && (raw & SearchScopes::text.rawValue);
    const auto contains = [&](const QString& haystack) {
        return !haystack.isNull() && haystack.contains(needle);
    };

    // Whether a folder is public, once per folder and search.
    QHash<JtCategory*, bool> publicFolders;
    const auto admits = [&](JtCategory* category) {
        if (!category)
            return true;
        auto it = publicFolders.find(category);
        if (it == publicFolders.end())
            it = publicFolders.insert(category, isPublic(category));
        return !*it;
    };
    if (folder && !admits(folder))
        return {};

    std::vector<const Entry*> matches;
    for (const Entry& entry : m_entries) {
        if (entry.inTrash || !entry.snippet)
            continue;
        if (folder ? entry.category != folder : !admits(entry.category))
            continue;
        if (searching && !(inTitle && contains(entry.title)) &&
            !(inAbbreviation && contains(entry.abbreviation)) && !(inText && contains(entry.plainText)))
            continue;
        if (entry.snippet->isDeleted())
            continue;
        matches.push_back(&entry);
    }

    // By folder title, missing titles first; equal titles keep the library's order.
    QHash<JtCategory*, QVariant> titles;
    for (const Entry* entry : matches)
        if (!titles.contains(entry->category))
            titles.insert(entry->category,
                          entry->category ? entry->category->primitiveValue(u"title") : QVariant());
    const auto before = [&](const Entry* a, const Entry* b) {
        const QVariant& left = titles[a->category];
        const QVariant& right = titles[b->category];
        if (!left.isValid() || !right.isValid())
            return !left.isValid() && right.isValid();
        return QString::compare(left.toString(), right.toString()) < 0;
    };
    const std::size_t count = limit > 0 ? std::min(matches.size(), std::size_t(limit)) : matches.size();
    std::stable_sort(matches.begin(), matches.end(), before);
    QList<JtSnippet*> result;
    result.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        result.append(matches[i]->snippet.data());
    return result;
}

} // namespace Quillet
