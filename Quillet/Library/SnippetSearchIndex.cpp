#include "SnippetSearchIndex.h"

#include "Quillet/Values/EnumCases.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/TextComparison.h"
#include "SourceType.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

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

// Finds a needle in a long text with skips (Horspool): a keystroke's search passes over
// megabytes of texts. The skip table is keyed by the low byte of a character, with the
// smallest skip of the characters that share it, so it never skips a match.
class Finder {
public:
    explicit Finder(const QString& needle) : m_needle(needle)
    {
        const qsizetype n = needle.size();
        m_skip.fill(n);
        for (qsizetype i = 0; i + 1 < n; ++i)
            m_skip[needle[i].unicode() & 0xFF] = std::min(m_skip[needle[i].unicode() & 0xFF], n - 1 - i);
    }
    qsizetype find(const QString& text, qsizetype from) const
    {
        const qsizetype n = m_needle.size();
        if (n < 3) // too short for skips to pay
            return text.indexOf(m_needle, from);
        const QChar* hay = text.constData();
        const QChar* pattern = m_needle.constData();
        const QChar last = pattern[n - 1];
        for (qsizetype at = from; at + n <= text.size();) {
            const QChar c = hay[at + n - 1];
            if (c == last && std::equal(pattern, pattern + n - 1, hay + at))
                return at;
            at += m_skip[c.unicode() & 0xFF];
        }
        return -1;
    }

private:
    const QString& m_needle;
    std::array<qsizetype, 256> m_skip;
};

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
    readInSteps();
}

bool SnippetSearchIndex::isReady() const
{
    return m_readFrom >= m_entries.size() && !m_corporaStale;
}

bool SnippetSearchIndex::readSome(qsizetype count)
{
    for (; m_readFrom < m_entries.size() && count > 0; ++m_readFrom) {
        Entry& entry = m_entries[m_readFrom];
        if (!entry.present || entry.read || !entry.snippet)
            continue;
        if (refresh(entry))
            m_corporaStale = true;
        --count;
    }
    return m_readFrom >= m_entries.size();
}

// Reading a snippet's text is a query of its own, so a large library takes seconds: a few
// hundred snippets per step keep each step to a few milliseconds.
void SnippetSearchIndex::readInSteps()
{
    if (m_stepping || isReady())
        return;
    m_stepping = true;
    Platform::Dispatch::mainAfter(0, this, [this] {
        m_stepping = false;
        if (readSome(512) && m_corporaStale)
            rebuildCorpora();
        readInSteps();
    });
}

void SnippetSearchIndex::finishReading()
{
    readSome(std::numeric_limits<qsizetype>::max());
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
    m_readFrom = 0;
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
            m_entries.push_back(std::move(entry)); // read later, a few at a time
        }
    }
}

SnippetSearchIndex::~SnippetSearchIndex() = default;

QAnyStringView SnippetSearchIndex::valueOf(const Field& field, const Corpus& corpus)
{
    if (field.pending)
        return field.newer;
    if (field.wide)
        return QStringView(corpus.wide).mid(field.start, field.length);
    return QUtf8StringView(corpus.utf8.constData() + field.start, field.length);
}

bool SnippetSearchIndex::holds(const Field& field, const Corpus& corpus, const Needle& needle)
{
    if (field.missing)
        return false;
    if (field.pending)
        return field.newer.contains(needle.text);
    if (field.wide)
        return QStringView(corpus.wide).mid(field.start, field.length).contains(needle.text);
    const std::string_view bytes(corpus.utf8.constData() + field.start, std::size_t(field.length));
    if (needle.bytewise)
        return bytes.find(std::string_view(needle.utf8.constData(), std::size_t(needle.utf8.size()))) !=
               std::string_view::npos;
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).contains(needle.text);
}

SnippetSearchIndex::Needle SnippetSearchIndex::needleFor(const QString& typed)
{
    Needle needle;
    needle.text = Platform::TextComparison::fold(typed.toLower(), Platform::TextComparison::CaseInsensitive);
    needle.bytewise = !needle.text.contains(QChar(0)) && QStringView(needle.text).isValidUtf16();
    if (needle.bytewise)
        needle.utf8 = needle.text.toUtf8();
    return needle;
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
    if (!field.missing && QAnyStringView::equal(valueOf(field, corpus), value))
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
    entry.read = true;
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
    m_recent.clear(); // they name entries by place
    QHash<JtCategory*, qint32> categoryIndex;
    m_categories.clear();
    m_categoryOfEntry.assign(m_entries.size(), 0);
    const auto build = [this](Corpus& corpus, Field Entry::*member) {
        Corpus laidOut;
        laidOut.utf8.reserve(corpus.utf8.size() + corpus.wide.size());
        const auto place = [&](Field& field, auto& text, Layout& layout, std::size_t owner) {
            layout.starts.push_back(text.size());
            layout.owners.push_back(qint32(owner));
            field.start = text.size();
        };
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            Field& field = entry.*member;
            if (!entry.present || field.missing)
                continue;
            if (!field.pending && !field.wide) {
                const QByteArrayView value = QByteArrayView(corpus.utf8).sliced(field.start, field.length);
                place(field, laidOut.utf8, laidOut.utf8Layout, i);
                laidOut.utf8.append(value);
                laidOut.utf8.append('\0');
            } else if (const QStringView text = field.pending
                                                    ? QStringView(field.newer)
                                                    : QStringView(corpus.wide).mid(field.start, field.length);
                       text.isValidUtf16()) {
                place(field, laidOut.utf8, laidOut.utf8Layout, i);
                laidOut.utf8.append(text.toUtf8());
                laidOut.utf8.append('\0');
                field.wide = false;
            } else {
                place(field, laidOut.wide, laidOut.wideLayout, i);
                laidOut.wide.append(text);
                laidOut.wide.append(QChar(0));
                field.wide = true;
            }
            field.length = (field.wide ? laidOut.wide.size() : laidOut.utf8.size()) - 1 - field.start;
            field.pending = false;
            field.newer = QString();
        }
        laidOut.utf8.squeeze();
        laidOut.wide.squeeze();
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

// Marks the entries whose text holds the needle. A bytewise needle never holds the NUL that
// ends each text, so no match runs from one text into the next.
void SnippetSearchIndex::scan(const Corpus& corpus, const Needle& needle, std::vector<quint8>& matched)
{
    const auto scanLayout = [&](const Layout& layout, auto find) {
        const std::size_t texts = layout.starts.size();
        // Texts of entries that an earlier scope matched already need no look.
        const auto nextUnmatched = [&](std::size_t t) {
            while (t < texts && matched[std::size_t(layout.owners[t])])
                ++t;
            return t;
        };
        std::size_t t = nextUnmatched(0);
        while (t < texts) {
            const qsizetype from = find(layout.starts[t]);
            if (from < 0)
                return;
            t = std::size_t(
                    std::upper_bound(layout.starts.begin() + qsizetype(t), layout.starts.end(), from) -
                    layout.starts.begin()) -
                1;
            matched[std::size_t(layout.owners[t])] = 1;
            t = nextUnmatched(t + 1);
        }
    };
    const char* bytes = corpus.utf8.constData();
    const std::size_t size = std::size_t(corpus.utf8.size());
    scanLayout(corpus.utf8Layout, [&](qsizetype from) -> qsizetype {
        const void* at = memmem(bytes + from, size - std::size_t(from), needle.utf8.constData(),
                                std::size_t(needle.utf8.size()));
        return at ? static_cast<const char*>(at) - bytes : -1;
    });
    const Finder finder(needle.text);
    scanLayout(corpus.wideLayout, [&](qsizetype from) { return finder.find(corpus.wide, from); });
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
    m_readFrom = 0;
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

bool SnippetSearchIndex::holdsInScopes(std::size_t entry, const Needle& needle, qint64 raw) const
{
    const Entry& e = m_entries[entry];
    return ((raw & SearchScopes::title.rawValue) && holds(e.title, m_titles, needle)) ||
           ((raw & SearchScopes::abbreviation.rawValue) && holds(e.abbreviation, m_abbreviations, needle)) ||
           ((raw & SearchScopes::text.rawValue) && holds(e.plainText, m_texts, needle));
}

void SnippetSearchIndex::markMatches(const Needle& needle, qint64 raw, std::vector<quint8>& matched) const
{
    if (!needle.bytewise) { // not to be looked for in the laid-out texts: one by one
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            matched[i] = holdsInScopes(i, needle, raw);
        return;
    }
    if (raw & SearchScopes::title.rawValue)
        scan(m_titles, needle, matched);
    if (raw & SearchScopes::abbreviation.rawValue)
        scan(m_abbreviations, needle, matched);
    if (raw & SearchScopes::text.rawValue)
        scan(m_texts, needle, matched);
}

// Typing one more character keeps a subset of what the shorter text matched, and taking one
// away gives a text searched a moment ago: both are answered from the recent searches, without
// a pass over every text.
void SnippetSearchIndex::markMatchesAgain(const Needle& needle, qint64 raw, std::vector<quint8>& matched)
{
    const Recent* narrower = nullptr;
    for (const Recent& recent : m_recent) {
        if (recent.raw != raw || !needle.text.contains(recent.needle))
            continue;
        if (recent.needle == needle.text) {
            matched = recent.matched;
            return;
        }
        if (!narrower || recent.needle.size() > narrower->needle.size())
            narrower = &recent;
    }
    if (narrower) {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (narrower->matched[i])
                matched[i] = holdsInScopes(i, needle, raw);
    } else {
        markMatches(needle, raw, matched);
    }
    if (m_recent.size() >= 8)
        m_recent.erase(m_recent.begin());
    m_recent.push_back(Recent{needle.text, raw, matched});
}

SnippetSearchIndex::Matches SnippetSearchIndex::matching(const QString& text, SearchScopes scopes)
{
    finishReading();
    refreshUnsaved();
    if (m_corporaStale)
        rebuildCorpora();
    Matches matches;
    matches.m_position = m_position;
    matches.m_matched.assign(m_entries.size(), 0);
    const qint64 raw = scopes.rawValue & 7;
    if (!text.isEmpty() && raw)
        markMatchesAgain(needleFor(text), raw, matches.m_matched);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (matches.m_matched[i] && m_entries[i].present)
            if (const JtSnippet* snippet = m_entries[i].snippet)
                matches.m_snippets.append(snippet);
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
    finishReading();
    refreshUnsaved();
    const qint64 raw = scopes.rawValue;
    // The scopes are read only for a search text (an empty one too), and only then reported.
    if (text && (raw & ~qint64(7)))
        Platform::Log::write(QStringLiteral("ERROR: #rhjgkj - ") + scopes.description());
    const bool searching = text && !text->isEmpty() && (raw & 7);
    const Needle needle = searching ? needleFor(*text) : Needle();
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
