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
#include <limits>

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
    m_corporaStale = true;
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
            entry.present = true;
            refresh(entry);
            m_entries.push_back(std::move(entry));
        }
    }
}

SnippetSearchIndex::~SnippetSearchIndex() = default;

QStringView SnippetSearchIndex::valueOf(const Field& field, const Corpus& corpus)
{
    if (field.pending)
        return field.newer;
    return QStringView(corpus.text).mid(field.start, field.length);
}

bool SnippetSearchIndex::update(Field& field, const Corpus& corpus, const QVariant& stored)
{
    const bool missing = stored.metaType().id() != QMetaType::QString;
    if (missing) {
        if (field.missing)
            return false;
        field = Field{};
        return true;
    }
    QString value = folded(stored);
    if (!field.missing && valueOf(field, corpus) == value)
        return false;
    field.missing = false;
    field.pending = true;
    field.newer = std::move(value);
    return true;
}

bool SnippetSearchIndex::refresh(Entry& entry)
{
    JtSnippet* snippet = entry.snippet;
    if (!snippet)
        return false;
    JtCategory* category = snippet->category();
    const bool inTrash = snippet->primitiveValue(u"deletionDate").isValid();
    bool changed = category != entry.category || inTrash != entry.inTrash;
    entry.category = category;
    entry.inTrash = inTrash;
    changed |= update(entry.title, m_titles, snippet->primitiveValue(u"title"));
    changed |= update(entry.abbreviation, m_abbreviations, snippet->primitiveValue(u"abbreviation"));
    changed |= update(entry.plainText, m_texts, snippet->primitiveValue(u"plainText"));
    return changed;
}

void SnippetSearchIndex::rebuildCorpora()
{
    QHash<JtCategory*, qint32> categoryIndex;
    m_categories.clear();
    m_categoryOfEntry.assign(m_entries.size(), 0);
    const auto build = [this](Corpus& corpus, Field Entry::*member) {
        qsizetype length = 0;
        for (const Entry& entry : m_entries)
            if (entry.present && !(entry.*member).missing)
                length += valueOf(entry.*member, corpus).size() + 1;
        Corpus laidOut;
        laidOut.text.reserve(length);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            Field& field = entry.*member;
            if (!entry.present || field.missing)
                continue;
            const QStringView value = valueOf(field, corpus);
            laidOut.starts.push_back(laidOut.text.size());
            laidOut.owners.push_back(qint32(i));
            field.start = laidOut.text.size();
            field.length = value.size();
            laidOut.text.append(value);
            laidOut.text.append(QChar(0));
            field.pending = false;
            field.newer = QString();
        }
        corpus = std::move(laidOut);
    };
    build(m_titles, &Entry::title);
    build(m_abbreviations, &Entry::abbreviation);
    build(m_texts, &Entry::plainText);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        JtCategory* category = m_entries[i].category;
        auto it = categoryIndex.find(category);
        if (it == categoryIndex.end()) {
            it = categoryIndex.insert(category, qint32(m_categories.size()));
            m_categories.push_back(category);
        }
        m_categoryOfEntry[i] = *it;
    }
    m_corporaStale = false;
}

// Marks the entries whose text holds the needle. A needle never holds the NUL that ends each
// text (the caller checks), so no match runs from one text into the next.
void SnippetSearchIndex::scan(const Corpus& corpus, const QString& needle, std::vector<quint8>& matched) const
{
    const std::size_t regions = corpus.starts.size();
    // Texts of entries that an earlier scope matched already need no look.
    const auto nextUnmatched = [&](std::size_t r) {
        while (r < regions && matched[std::size_t(corpus.owners[r])])
            ++r;
        return r;
    };
    std::size_t r = nextUnmatched(0);
    while (r < regions) {
        const qsizetype from = corpus.text.indexOf(needle, corpus.starts[r]);
        if (from < 0)
            return;
        r = std::size_t(std::upper_bound(corpus.starts.begin() + qsizetype(r), corpus.starts.end(), from) -
                        corpus.starts.begin()) -
            1;
        matched[std::size_t(corpus.owners[r])] = 1;
        r = nextUnmatched(r + 1);
    }
}

void SnippetSearchIndex::remove(Platform::ManagedObject* snippet)
{
    const auto it = m_position.constFind(snippet);
    if (it == m_position.cend())
        return;
    m_entries[std::size_t(*it)] = Entry{};
    m_position.erase(it);
    m_unsaved.remove(snippet);
    m_corporaStale = true;
    if (m_entries.size() > 64 && qsizetype(m_entries.size()) > 2 * m_position.size())
        compact();
}

void SnippetSearchIndex::compact()
{
    std::erase_if(m_entries, [](const Entry& e) { return !e.present; });
    m_corporaStale = true;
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
                if (entry.category == category && entry.snippet && refresh(entry))
                    m_corporaStale = true;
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
        if (it != m_position.cend() && keys.intersects(searched) && refresh(m_entries[std::size_t(*it)]))
            m_corporaStale = true;
    }
}

void SnippetSearchIndex::refreshUnsaved()
{
    for (const Platform::ManagedObject* object : std::as_const(m_unsaved)) {
        const auto it = m_position.constFind(object);
        if (it != m_position.cend() && m_entries[std::size_t(*it)].snippet &&
            refresh(m_entries[std::size_t(*it)]))
            m_corporaStale = true;
    }
}

void SnippetSearchIndex::markMatches(const QString& needle, qint64 raw, std::vector<quint8>& matched) const
{
    if (needle.contains(QChar(0))) { // cannot occur in the texts' separators: look one by one
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            const auto holds = [&](const Field& f, const Corpus& c) {
                return !f.missing && valueOf(f, c).contains(needle);
            };
            matched[i] =
                ((raw & SearchScopes::title.rawValue) && holds(e.title, m_titles)) ||
                ((raw & SearchScopes::abbreviation.rawValue) && holds(e.abbreviation, m_abbreviations)) ||
                ((raw & SearchScopes::text.rawValue) && holds(e.plainText, m_texts));
        }
    } else {
        if (raw & SearchScopes::title.rawValue)
            scan(m_titles, needle, matched);
        if (raw & SearchScopes::abbreviation.rawValue)
            scan(m_abbreviations, needle, matched);
        if (raw & SearchScopes::text.rawValue)
            scan(m_texts, needle, matched);
    }
}

SnippetSearchIndex::Matches SnippetSearchIndex::matching(const QString& text, SearchScopes scopes)
{
    refreshUnsaved();
    if (m_corporaStale)
        rebuildCorpora();
    Matches matches;
    matches.m_position = m_position;
    matches.m_matched.assign(m_entries.size(), 0);
    const qint64 raw = scopes.rawValue & 7;
    if (!text.isEmpty() && raw)
        markMatches(Platform::TextComparison::fold(text.toLower(), Platform::TextComparison::CaseInsensitive),
                    raw, matches.m_matched);
    return matches;
}

bool SnippetSearchIndex::Matches::contains(const Platform::ManagedObject* snippet) const
{
    const auto it = m_position.constFind(snippet);
    return it != m_position.cend() && m_matched[std::size_t(*it)];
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
    if (m_corporaStale)
        rebuildCorpora();

    // Whether each folder admits its snippets, and its place in the order of folder titles.
    const std::size_t folders = m_categories.size();
    std::vector<quint8> admitted(folders, 0);
    std::vector<qint32> rank(folders, 0);
    {
        std::vector<std::pair<QVariant, qint32>> titles;
        titles.reserve(folders);
        for (std::size_t c = 0; c < folders; ++c) {
            JtCategory* category = m_categories[c];
            admitted[c] =
                folder ? (category == folder && !isPublic(category)) : (!category || !isPublic(category));
            titles.emplace_back(category ? category->primitiveValue(u"title") : QVariant(), qint32(c));
        }
        // Missing titles first, as the store sorts them; equal titles share a place.
        const auto before = [](const QVariant& a, const QVariant& b) {
            if (!a.isValid() || !b.isValid())
                return !a.isValid() && b.isValid();
            return QString::compare(a.toString(), b.toString()) < 0;
        };
        std::sort(titles.begin(), titles.end(),
                  [&](const auto& a, const auto& b) { return before(a.first, b.first); });
        qint32 place = 0;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (i > 0 && before(titles[i - 1].first, titles[i].first))
                ++place;
            rank[std::size_t(titles[i].second)] = place;
        }
    }

    std::vector<quint8> matched(m_entries.size(), searching ? 0 : 1);
    if (searching)
        markMatches(needle, raw, matched);

    // The first `limit` by folder-title place, the library's order within a place.
    std::vector<qsizetype> perPlace(folders + 1, 0);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        matched[i] = matched[i] && e.present && !e.inTrash && admitted[std::size_t(m_categoryOfEntry[i])];
        if (matched[i])
            ++perPlace[std::size_t(rank[std::size_t(m_categoryOfEntry[i])])];
    }
    // Places before `last` are taken whole, `last` only as far as the limit reaches.
    const qsizetype wanted = limit > 0 ? limit : std::numeric_limits<qsizetype>::max();
    std::size_t last = perPlace.size();
    for (qsizetype sum = 0, place = 0; place < qsizetype(perPlace.size()); ++place) {
        sum += perPlace[std::size_t(place)];
        if (sum >= wanted) {
            last = std::size_t(place);
            break;
        }
    }
    std::vector<QList<JtSnippet*>> byPlace(std::min(last + 1, perPlace.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!matched[i])
            continue;
        const std::size_t place = std::size_t(rank[std::size_t(m_categoryOfEntry[i])]);
        if (place >= byPlace.size() || byPlace[place].size() >= wanted)
            continue;
        JtSnippet* snippet = m_entries[i].snippet;
        if (snippet && !snippet->isDeleted()) // deleted, but not yet reported
            byPlace[place].append(snippet);
    }
    QList<JtSnippet*> result;
    for (const QList<JtSnippet*>& snippets : byPlace)
        for (JtSnippet* snippet : snippets)
            if (result.size() < wanted)
                result.append(snippet);
    return result;
}

} // namespace Quillet
