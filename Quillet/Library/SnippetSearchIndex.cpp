/*
 * Keeps folded copies of the snippets' titles, abbreviations and texts in memory and answers
 * searches from them. A reading of the store, on a worker when a container is given, fills the
 * entries and three corpora of NUL-ended texts; later changes go through snippetChanged, and newer
 * values sit beside the corpora until rebuildCorpora lays them out again. A search first takes in
 * a pending reading, then refreshes unsaved snippets, then rebuilds stale corpora. Key table,
 * corpora, dirty list and recent results name entries by position, so code that moves entries must
 * renew them all.
 */
#include "SnippetSearchIndex.h"

#include "Quillet/Values/EnumCases.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Platform/Store/TextComparison.h"
#include "SourceType.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <cstring>
#include <limits>
#include <string_view>

namespace Quillet {

namespace {

const QString snippetEntity = QStringLiteral("Snippet");
const QString categoryEntity = QStringLiteral("Category");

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
    // Going through double lets a stored number match whether it arrives as an integer or a
    // floating value. A string or an invalid value takes the default branch.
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

// Only the values already in memory: reading the others would fill the objects.
bool holdsTextUtf8CannotHold(const JtSnippet& snippet)
{
    for (const QStringView key : {u"title", u"abbreviation", u"plainText"}) {
        if (!snippet.holdsValue(key))
            continue;
        const QVariant value = snippet.primitiveValue(key);
        if (value.metaType().id() == QMetaType::QString && !QStringView(value.toString()).isValidUtf16())
            return true;
    }
    return false;
}

// Finds a needle in a long text with skips (Horspool): a keystroke's search passes over
// megabytes of texts. The skip table is keyed by the low byte of a character, with the
// smallest skip of the characters that share it, so it never skips a match.
class Finder {
public:
    explicit Finder(const QString& needle) : m_needle(needle)
    {
        // A low byte absent from the first n - 1 characters skips the full length. For "abcd" the
        // skips are 3 for a, 2 for b, 1 for c and 4 for the rest. The needle's last character is
        // left out of the loop because it would get a skip of 0, and find would stand still.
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
            // The character under the window's end decides both things: whether the rest is worth
            // comparing and how far the window moves on.
            const QChar c = hay[at + n - 1];
            if (c == last && std::equal(pattern, pattern + n - 1, hay + at))
                return at;
            at += m_skip[c.unicode() & 0xFF];
        }
        return -1;
    }

private:
    // Held by reference, so the needle must outlive the finder.
    const QString& m_needle;
    std::array<qsizetype, 256> m_skip;
};

} // namespace

// The worker's reading, handed over under a lock: a search before the posted step waits here.
struct SnippetSearchIndex::Reading {
    std::mutex mutex;
    std::condition_variable done;
    // Set together with the contents under the mutex. The wait tests it, so a notification sent
    // before the wait began is not missed.
    bool finished = false;
    Contents contents;
};

SnippetSearchIndex::SnippetSearchIndex(Platform::ManagedObjectContext* context,
                                       Platform::PersistentContainer* container, QObject* parent)
    : QObject(parent), m_context(context)
{
    if (!m_context)
        return;
    m_storeIdentifier = m_context->storeIdentifier();
    connect(m_context, &Platform::ManagedObjectContext::objectsDidChange, this,
            &SnippetSearchIndex::onObjectsDidChange);
    connect(m_context, &Platform::ManagedObjectContext::didSave, this, [this] {
        // Inserted snippets are compared again before each search. Once saved they get a last look
        // here and leave that round.
        refreshUnsaved();
        m_unsaved.clear();
    });
    const QList<Platform::ManagedObject*> inserted = m_context->insertedObjects();
    for (Platform::ManagedObject* object : inserted)
        if (auto* snippet = qobject_cast<JtSnippet*>(object))
            m_unsaved.insert(snippet->objectID().key(), snippet);
    // Without a container the reading happens at once, on the context itself, and the constructor
    // returns with the index filled.
    if (!container) {
        adopt(read(m_context));
        return;
    }
    // Has to come before the loop: it sets m_reading, so the snippetChanged calls there just note
    // keys, which adopt works off when the reading is in.
    readOnWorker(container);
    // What the view context holds unsaved is not in the store the worker reads.
    for (const auto& objects : {inserted, m_context->updatedObjects(), m_context->deletedObjects()})
        for (Platform::ManagedObject* object : objects)
            if (auto* snippet = qobject_cast<JtSnippet*>(object))
                snippetChanged(snippet->objectID().key(), snippet);
}

qsizetype SnippetSearchIndex::size()
{
    waitForReading();
    // Counts present entries, not slots: a removed entry leaves a blank slot in m_entries until
    // compact.
    return m_count;
}

bool SnippetSearchIndex::isReady() const
{
    // False while a search would first have to wait for the worker or lay the corpora out anew.
    return !m_reading && !m_corporaStale;
}

// Values, not objects: at 100,000 snippets objects would cost several times the memory, and the
// worker's connection reads without holding up the main thread.
SnippetSearchIndex::Contents SnippetSearchIndex::read(Platform::ManagedObjectContext* context)
{
    Contents contents;
    // The order of these columns is the order row.values is indexed by below: 0 title, 1
    // abbreviation, 2 text, 3 deletion date, 4 category. Change both together. The function works
    // on local contents and touches no member of the index, so it can run on the worker.
    auto rows = context->fetchValues(Platform::FetchRequest(snippetEntity),
                                     {QStringLiteral("title"), QStringLiteral("abbreviation"),
                                      QStringLiteral("plainText"), QStringLiteral("deletionDate"),
                                      QStringLiteral("category")});
    if (!rows) {
        Platform::Log::write(QStringLiteral("WARNING: the snippet search index cannot read the library: ") +
                             rows.error());
        return contents;
    }
    QHash<QUuid, qint32> folders;
    // Index 0 stands for no folder, as in folderIndex. Real folders count from 1 in the order they
    // are first met.
    contents.folderKeys.push_back(QUuid());
    const std::size_t count = std::size_t(rows->size());
    // Every kept part in one block, asked for before the many small passing ones, so that
    // the worker's memory goes back to the system in one piece once they are gone.
    contents.entries.reserve(count);
    for (Corpus* corpus : {&contents.titles, &contents.abbreviations, &contents.texts}) {
        corpus->utf8Layout.starts.reserve(count);
        corpus->utf8Layout.owners.reserve(count);
    }
    // A value that is not a string leaves the field in its missing state, while an empty string is
    // present with length 0.
    const auto lay = [](Field& field, Corpus& corpus, std::size_t owner, const QVariant& value) {
        if (value.metaType().id() != QMetaType::QString)
            return;
        field.missing = false;
        place(field, corpus, owner, folded(value));
    };
    for (Platform::FetchedValues& row : rows.value()) {
        const std::size_t owner = contents.entries.size();
        Entry& entry = contents.entries.emplace_back();
        entry.key = row.objectID.key();
        entry.present = true;
        entry.inTrash = row.values.value(3).isValid();
        if (const QVariant folder = row.values.value(4); folder.isValid()) {
            auto it = folders.find(folder.toUuid());
            if (it == folders.end()) {
                it = folders.insert(folder.toUuid(), qint32(contents.folderKeys.size()));
                contents.folderKeys.push_back(folder.toUuid());
            }
            entry.folder = *it;
        }
        lay(entry.title, contents.titles, owner, row.values.value(0));
        lay(entry.abbreviation, contents.abbreviations, owner, row.values.value(1));
        lay(entry.plainText, contents.texts, owner, row.values.value(2));
        row.values.clear(); // the stored texts go as the folded ones come
    }
    // Released before the squeezes below, which may copy a whole corpus, so that both do not take
    // memory at the same time.
    rows.value() = QList<Platform::FetchedValues>();
    for (Corpus* corpus : {&contents.titles, &contents.abbreviations, &contents.texts}) {
        corpus->utf8.squeeze();
        corpus->wide.squeeze();
    }
    contents.places = placesOf(contents.entries);
    // Set at the very end: adopt takes contents without this mark for a failed reading.
    contents.read = true;
    return contents;
}

void SnippetSearchIndex::readOnWorker(Platform::PersistentContainer* container)
{
    // Shared by m_reading, the worker and the posted step, so it lives until the last of them lets
    // go.
    auto reading = std::make_shared<Reading>();
    m_reading = reading;
    const Platform::Guard guard(this);
    Platform::Dispatch::global([this, guard, container, reading] {
        Contents contents;
        // Without a context the contents stay unread but are handed over all the same; otherwise a
        // search waiting for them would never wake.
        if (std::unique_ptr<Platform::ManagedObjectContext> context = container->newBackgroundContext())
            context->performAndWait([&] { contents = read(context.get()); });
        // The worker's copies of the stored texts are gone; without this the allocator keeps
        // their pages.
        malloc_trim(0);
        {
            // The inner scope releases the lock before notify_all, so a woken search does not run
            // straight into it.
            const std::lock_guard lock(reading->mutex);
            reading->contents = std::move(contents);
            reading->finished = true;
        }
        reading->done.notify_all();
        Platform::Dispatch::mainAsync(guard, [this, reading] {
            if (m_reading == reading) // not taken in by a search already
                waitForReading();
            // Emitted also when a search has already taken the reading in.
            emit readingTakenIn();
        });
    });
}

void SnippetSearchIndex::waitForReading()
{
    if (!m_reading)
        return;
    // Cleared before adopt runs. With m_reading still set, the snippetChanged calls in adopt would
    // only queue their keys again and change nothing.
    const std::shared_ptr<Reading> reading = std::exchange(m_reading, nullptr);
    Contents contents;
    {
        std::unique_lock lock(reading->mutex);
        reading->done.wait(lock, [&] { return reading->finished; });
        contents = std::move(reading->contents);
    }
    adopt(std::move(contents));
}

// Takes in a reading of the library; changes made while it was read may be missing from it,
// so they are read again from the view context's objects.
void SnippetSearchIndex::adopt(Contents contents)
{
    if (!contents.read) { // logged; the index stays empty
        m_changedWhileReading.clear();
        m_changedKeys.clear();
        m_corporaStale = false;
        return;
    }
    // Both lists name entries by their position in the old m_entries and mean nothing for the new
    // one.
    m_recent.clear();
    m_dirty.clear();
    m_entries = std::move(contents.entries);
    m_places = std::move(contents.places);
    m_added.clear();
    m_count = qsizetype(m_entries.size());
    m_titles = std::move(contents.titles);
    m_abbreviations = std::move(contents.abbreviations);
    m_texts = std::move(contents.texts);
    m_folderKeys = std::move(contents.folderKeys);
    // Runs parallel to m_folderKeys. Slot 0 stays null, and so does a folder whose object cannot
    // be found; the snippets of such a folder are read again at the end.
    m_folders.assign(m_folderKeys.size(), nullptr);
    m_folderIndex.clear();
    for (std::size_t i = 1; i < m_folderKeys.size(); ++i) {
        m_folderIndex.insert(m_folderKeys[i], qint32(i));
        m_folders[i] = qobject_cast<JtCategory*>(
            m_context->existingObject(Platform::ObjectID(m_storeIdentifier, categoryEntity, m_folderKeys[i])));
    }
    m_corporaStale = false;
    // Comes after the folder tables are filled, because refresh looks folders up in them. A key
    // whose snippet is gone yields null, and snippetChanged then removes its entry.
    const QList<QUuid> changed = std::exchange(m_changedWhileReading, {});
    m_changedKeys.clear();
    for (const QUuid& key : changed)
        snippetChanged(key, snippetFor(key));
    // A value in memory can differ from the stored one even once saved: UTF-8 cannot hold a
    // lone surrogate. Such snippets are searched as they are in memory.
    for (Platform::ManagedObject* object : m_context->registeredObjects(snippetEntity))
        if (auto* snippet = qobject_cast<JtSnippet*>(object); snippet && !snippet->isFault() && holdsTextUtf8CannotHold(*snippet))
            snippetChanged(snippet->objectID().key(), snippet);
    // Snippets of a folder deleted but not saved yet: their objects say where they are now.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].present && m_entries[i].folder > 0 && !m_folders[std::size_t(m_entries[i].folder)])
            snippetChanged(m_entries[i].key, snippetFor(m_entries[i].key));
}

JtSnippet* SnippetSearchIndex::snippetFor(const QUuid& key) const
{
    auto* snippet = qobject_cast<JtSnippet*>(
        m_context->existingObject(Platform::ObjectID(m_storeIdentifier, snippetEntity, key)));
    // Null both for a key without an object and for an object no longer alive, so callers have one
    // case to test.
    return snippet && snippet->isAlive() ? snippet : nullptr;
}

qint32 SnippetSearchIndex::folderIndex(JtCategory* category)
{
    if (!category)
        return 0;
    const QUuid key = category->objectID().key();
    auto it = m_folderIndex.find(key);
    if (it == m_folderIndex.end()) {
        // The new index is the size before the two push_backs, so it fits both lists: with no
        // folder at 0 and A at 1, a new B becomes 2. Indexes are not reused, as entries hold them.
        it = m_folderIndex.insert(key, qint32(m_folderKeys.size()));
        m_folderKeys.push_back(key);
        m_folders.push_back(category);
    } else if (!m_folders[std::size_t(*it)]) {
        // The object was not found when the reading was taken in, but a snippet has now led to it.
        m_folders[std::size_t(*it)] = category;
    }
    return *it;
}

// A new snippet goes last, as the store orders rows it has not seen before.
void SnippetSearchIndex::snippetChanged(const QUuid& key, JtSnippet* snippet)
{
    // There are no finished entries to change yet, so the key alone is noted. The list keeps the
    // order of first change, the set keeps a key from being noted twice. The object's values are
    // read later, in adopt.
    if (m_reading) {
        if (!m_changedKeys.contains(key)) {
            m_changedKeys.insert(key);
            m_changedWhileReading.append(key);
        }
        return;
    }
    if (!snippet || !snippet->isAlive()) {
        remove(key);
        return;
    }
    std::optional<std::size_t> at = entryOf(key);
    if (!at) {
        at = m_entries.size();
        // New keys go into a hash, since each insertion into the sorted m_places would shift its
        // tail. They move to m_places at the next compact.
        m_added.insert(key, qint32(*at));
        Entry& entry = m_entries.emplace_back();
        entry.key = key;
        entry.present = true;
        ++m_count;
        m_recent.clear(); // they are sized by the entries
    }
    // An unchanged snippet leaves the entry clean and the recent searches valid, so the repeated
    // looks at unsaved snippets cost little.
    if (refresh(m_entries[*at], *snippet))
        entryChanged(*at);
}

void SnippetSearchIndex::entryChanged(std::size_t entry)
{
    m_recent.clear();
    // The flag keeps an entry from being listed twice, so the size of m_dirty is a true count for
    // the limit below.
    if (!m_entries[entry].dirty) {
        m_entries[entry].dirty = true;
        m_dirty.push_back(entry);
    }
    // Dirty entries are checked one by one in a search, which pays only while they are few. With
    // 8000 entries 1024 + 1000 = 2024 of them are borne, and one more asks for a rebuild.
    if (m_dirty.size() > 1024 + m_entries.size() / 8)
        m_corporaStale = true;
}

SnippetSearchIndex::~SnippetSearchIndex() = default;

std::vector<SnippetSearchIndex::KeyPlace> SnippetSearchIndex::placesOf(const std::vector<Entry>& entries)
{
    // Sorted by key for the binary search in entryOf and the merge in matching. The entry numbers
    // are positions in the given list, so the table holds only until entries move.
    std::vector<KeyPlace> places;
    places.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].present)
            places.push_back(KeyPlace{entries[i].key, qint32(i)});
    std::sort(places.begin(), places.end(), [](const KeyPlace& a, const KeyPlace& b) { return a.key < b.key; });
    return places;
}

std::optional<std::size_t> SnippetSearchIndex::entryOf(const QUuid& key) const
{
    // Asked first: a key removed and then added again still has its old place in m_places,
    // pointing at a blank slot, while the live entry is known to m_added alone.
    if (const auto added = m_added.constFind(key); added != m_added.cend())
        return std::size_t(*added);
    const auto it = std::lower_bound(m_places.cbegin(), m_places.cend(), key,
                                     [](const KeyPlace& place, const QUuid& k) { return place.key < k; });
    if (it == m_places.cend() || it->key != key)
        return std::nullopt;
    const Entry& entry = m_entries[std::size_t(it->entry)];
    if (!entry.present || entry.key != key) // removed since
        return std::nullopt;
    return std::size_t(it->entry);
}

QAnyStringView SnippetSearchIndex::valueOf(const Field& field, const Corpus& corpus)
{
    // A newer value wins, as the corpus still has the old text at this field's place. The result
    // is a view, good until the field or the corpus changes. Missing fields are for the caller to
    // rule out.
    if (field.newer)
        return *field.newer;
    if (field.wide)
        return QStringView(corpus.wide).mid(field.start, field.length);
    return QUtf8StringView(corpus.utf8.constData() + field.start, field.length);
}

bool SnippetSearchIndex::holds(const Field& field, const Corpus& corpus, const Needle& needle)
{
    if (field.missing)
        return false;
    if (field.newer)
        return field.newer->contains(needle.text);
    if (field.wide)
        return QStringView(corpus.wide).mid(field.start, field.length).contains(needle.text);
    const std::string_view bytes(corpus.utf8.constData() + field.start, std::size_t(field.length));
    // Comparing bytes is enough: a UTF-8 needle starts with a lead byte, so a match cannot begin
    // in the middle of a character. The text itself is not decoded.
    if (needle.bytewise)
        return bytes.find(std::string_view(needle.utf8.constData(), std::size_t(needle.utf8.size()))) !=
               std::string_view::npos;
    // Reached by needles that hold a NUL or have no valid UTF-8 form, so the text is decoded and
    // compared as UTF-16.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).contains(needle.text);
}

SnippetSearchIndex::Needle SnippetSearchIndex::needleFor(const QString& typed)
{
    Needle needle;
    // Folded the same way as the stored texts; a difference between the two would lose matches.
    needle.text = Platform::TextComparison::fold(typed.toLower(), Platform::TextComparison::CaseInsensitive);
    // A needle with a NUL could match across the end of one laid-out text into the next, and one
    // with a lone surrogate has no UTF-8 form. Both are looked for text by text, and utf8 is not
    // filled for them.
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
        // The old text stays in the corpus without a field pointing to it. A scan can still hit
        // it, and the check of dirty entries in markMatches then corrects the mark.
        field = Field{};
        return true;
    }
    QString value = folded(stored);
    if (!field.missing && QAnyStringView::equal(valueOf(field, corpus), value))
        return false;
    field.missing = false;
    // Kept in a string of its own, because a text of another length cannot replace the old one
    // inside the corpus without moving those behind it. layOut brings it in.
    field.newer = std::make_unique<QString>(std::move(value));
    return true;
}

bool SnippetSearchIndex::refresh(Entry& entry, JtSnippet& snippet)
{
    const qint32 folder = folderIndex(snippet.category());
    const bool inTrash = snippet.primitiveValue(u"deletionDate").isValid();
    bool changed = folder != entry.folder || inTrash != entry.inTrash;
    entry.folder = folder;
    entry.inTrash = inTrash;
    // With |= all three updates run. A short-circuiting || would stop at the first change and
    // leave the later fields old.
    changed |= update(entry.title, m_titles, snippet.primitiveValue(u"title"));
    changed |= update(entry.abbreviation, m_abbreviations, snippet.primitiveValue(u"abbreviation"));
    changed |= update(entry.plainText, m_texts, snippet.primitiveValue(u"plainText"));
    return changed;
}

void SnippetSearchIndex::place(Field& field, Corpus& corpus, std::size_t owner, QStringView text)
{
    field.wide = !text.isValidUtf16();
    Layout& layout = field.wide ? corpus.wideLayout : corpus.utf8Layout;
    field.start = field.wide ? corpus.wide.size() : corpus.utf8.size();
    // Texts are appended one after another, so starts stays ascending. The binary search in scan
    // relies on that.
    layout.starts.push_back(field.start);
    layout.owners.push_back(qint32(owner));
    if (field.wide) {
        corpus.wide.append(text);
        corpus.wide.append(QChar(0));
    } else {
        corpus.utf8.append(text.toUtf8());
        corpus.utf8.append('\0');
    }
    // The length leaves out the NUL and counts bytes in the UTF-8 corpus, UTF-16 units in the wide
    // one. "abc" placed at 10 brings the size to 14, and 14 - 1 - 10 gives 3.
    field.length = qint32((field.wide ? corpus.wide.size() : corpus.utf8.size()) - 1 - field.start);
}

void SnippetSearchIndex::layOut(std::vector<Entry>& entries, Corpus& corpus, Field Entry::*member)
{
    Corpus laidOut;
    laidOut.utf8.reserve(corpus.utf8.size() + corpus.wide.size());
    laidOut.utf8Layout.starts.reserve(entries.size());
    laidOut.utf8Layout.owners.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        Field& field = entry.*member;
        // Texts of removed entries and values gone missing are not carried over; here the corpus
        // gives up their space.
        if (!entry.present || field.missing)
            continue;
        // The usual case: the bytes are already folded UTF-8 and are copied as they are. The view
        // is taken before field.start is overwritten, since it needs the old place.
        if (!field.newer && !field.wide) {
            const QByteArrayView value = QByteArrayView(corpus.utf8).sliced(field.start, field.length);
            field.start = laidOut.utf8.size();
            laidOut.utf8Layout.starts.push_back(field.start);
            laidOut.utf8Layout.owners.push_back(qint32(i));
            laidOut.utf8.append(value);
            laidOut.utf8.append('\0');
            continue;
        }
        // Moving it out leaves field.newer null, so valueOf and holds read the corpus from now on.
        // The local pointer keeps the text alive while place copies it.
        const std::unique_ptr<QString> newer = std::move(field.newer);
        place(field, laidOut, i,
              newer ? QStringView(*newer) : QStringView(corpus.wide).mid(field.start, field.length));
    }
    laidOut.utf8.squeeze();
    laidOut.wide.squeeze();
    // Replaced only after the loop, which reads the unchanged texts from the old corpus.
    corpus = std::move(laidOut);
}

void SnippetSearchIndex::rebuildCorpora()
{
    m_recent.clear(); // they name entries by place
    // Flags and list are cleared together: a flag left set would keep entryChanged from ever
    // listing that entry again.
    for (Entry& entry : m_entries)
        entry.dirty = false;
    m_dirty.clear();
    layOut(m_entries, m_titles, &Entry::title);
    layOut(m_entries, m_abbreviations, &Entry::abbreviation);
    layOut(m_entries, m_texts, &Entry::plainText);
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
            // The text that holds the match is the last one starting at or before it. With starts
            // 0, 4 and 9 and a match at 5, upper_bound gives index 2, and one less is text 1.
            t = std::size_t(
                    std::upper_bound(layout.starts.begin() + qsizetype(t), layout.starts.end(), from) -
                    layout.starts.begin()) -
                1;
            matched[std::size_t(layout.owners[t])] = 1;
            // Goes on at a later text, so further matches within the same text cost nothing.
            t = nextUnmatched(t + 1);
        }
    };
    const char* bytes = corpus.utf8.constData();
    const std::size_t size = std::size_t(corpus.utf8.size());
    scanLayout(corpus.utf8Layout, [&](qsizetype from) -> qsizetype {
        // memmem searches from the given offset on; its pointer is turned back into an offset from
        // the start of the corpus, the unit of layout.starts.
        const void* at = memmem(bytes + from, size - std::size_t(from), needle.utf8.constData(),
                                std::size_t(needle.utf8.size()));
        return at ? static_cast<const char*>(at) - bytes : -1;
    });
    const Finder finder(needle.text);
    scanLayout(corpus.wideLayout, [&](qsizetype from) { return finder.find(corpus.wide, from); });
}

void SnippetSearchIndex::remove(const QUuid& key)
{
    m_unsaved.remove(key);
    const std::optional<std::size_t> at = entryOf(key);
    if (!at)
        return;
    // The slot stays blank instead of being erased, so the other entries keep the positions that
    // the corpora, m_places and m_added know them by.
    m_entries[*at] = Entry{}; // not present: never matched
    m_added.remove(key);
    --m_count;
    m_recent.clear();
    // Compacts when more than half of the slots are blank: of 100 entries, 50 left is still borne,
    // 49 is not. Small lists are left alone.
    if (m_entries.size() > 64 && qsizetype(m_entries.size()) > 2 * m_count)
        compact();
}

void SnippetSearchIndex::compact()
{
    std::erase_if(m_entries, [](const Entry& e) { return !e.present; });
    // Positions have shifted, so the owners in the corpora and the numbers in m_dirty are out of
    // date. Marking the corpora stale makes the next search call rebuildCorpora, which renews the
    // first and clears the second. Each field's start still fits its corpus until then.
    m_corporaStale = true;
    m_places = placesOf(m_entries);
    m_added.clear();
}

void SnippetSearchIndex::onObjectsDidChange(const Platform::ObjectsDidChange& changes)
{
    // The values refresh reads into an entry. An update touching none of them cannot change the
    // entry and is passed over.
    static const QSet<QString> searched{QStringLiteral("title"), QStringLiteral("abbreviation"),
                                        QStringLiteral("plainText"), QStringLiteral("deletionDate"),
                                        QStringLiteral("category")};
    for (Platform::ManagedObject* object : changes.deleted) {
        if (qobject_cast<JtSnippet*>(object)) {
            // A null snippet makes snippetChanged remove the entry, or note the key while a
            // reading is pending.
            snippetChanged(object->objectID().key(), nullptr);
        } else if (auto* category = qobject_cast<JtCategory*>(object)) {
            // Its snippets have no folder now. While the worker reads, the reading's own
            // check of its folders finds them.
            const auto it = m_folderIndex.constFind(category->objectID().key());
            if (m_reading || it == m_folderIndex.cend())
                continue;
            for (Entry& entry : m_entries)
                if (entry.present && entry.folder == *it)
                    snippetChanged(entry.key, snippetFor(entry.key));
        }
    }
    for (Platform::ManagedObject* object : changes.inserted)
        if (auto* snippet = qobject_cast<JtSnippet*>(object)) {
            m_unsaved.insert(snippet->objectID().key(), snippet);
            snippetChanged(snippet->objectID().key(), snippet);
        }
    for (const auto& [object, keys] : changes.updated)
        if (auto* snippet = qobject_cast<JtSnippet*>(object); snippet && keys.intersects(searched))
            snippetChanged(snippet->objectID().key(), snippet);
}

void SnippetSearchIndex::refreshUnsaved()
{
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
        snippetChanged(it.key(), it.value());
}

bool SnippetSearchIndex::holdsInScopes(std::size_t entry, const Needle& needle, qint64 raw) const
{
    const Entry& e = m_entries[entry];
    // The long text comes last, so it is looked at only when title and abbreviation have not
    // matched already.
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
    // The scans add their marks to the same list, which must come in zeroed. A mark may stem from
    // a text the entry no longer has, so the loop over m_dirty assigns its result and can take a
    // mark away.
    if (raw & SearchScopes::title.rawValue)
        scan(m_titles, needle, matched);
    if (raw & SearchScopes::abbreviation.rawValue)
        scan(m_abbreviations, needle, matched);
    if (raw & SearchScopes::text.rawValue)
        scan(m_texts, needle, matched);
    // Their laid-out texts may be older ones.
    for (const std::size_t entry : m_dirty)
        matched[entry] = holdsInScopes(entry, needle, raw);
}

// Typing one more character keeps a subset of what the shorter text matched, and taking one
// away gives a text searched a moment ago: both are answered from the recent searches, without
// a pass over every text.
void SnippetSearchIndex::markMatchesAgain(const Needle& needle, qint64 raw, std::vector<quint8>& matched)
{
    // The longest earlier needle contained in this one, as it tends to leave the fewest entries to
    // check. After "sn" and "sni", a search for "snip" looks only at what "sni" matched.
    const Recent* narrower = nullptr;
    for (const Recent& recent : m_recent) {
        // Marks found in other scopes say nothing about these.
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
        // The earlier marks fit m_entries by position, because m_recent is cleared whenever an
        // entry is added, changed or removed.
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (narrower->matched[i])
                matched[i] = holdsInScopes(i, needle, raw);
    } else {
        markMatches(needle, raw, matched);
    }
    // At most eight searches are kept, and the one stored first goes. narrower points into this
    // list and must not be used after the erase.
    if (m_recent.size() >= 8)
        m_recent.erase(m_recent.begin());
    m_recent.push_back(Recent{needle.text, raw, matched});
}

SnippetSearchIndex::Matches SnippetSearchIndex::matching(const QString& text, SearchScopes scopes)
{
    waitForReading();
    refreshUnsaved();
    if (m_corporaStale)
        rebuildCorpora();
    Matches matches;
    matches.m_context = m_context;
    matches.m_storeIdentifier = m_storeIdentifier;
    std::vector<quint8> matched(m_entries.size(), 0);
    // Other bits are dropped. With none left, or with an empty text, nothing matches.
    const qint64 raw = scopes.rawValue & 7;
    if (!text.isEmpty() && raw)
        markMatchesAgain(needleFor(text), raw, matched);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!matched[i])
            continue;
        // A blank slot also loses its mark, because m_places may still name it, and the loop below
        // would hand out a removed key.
        if (m_entries[i].present)
            matches.m_keys.append(m_entries[i].key);
        else
            matched[i] = 0;
    }
    // By key too, from the key table: a list keyed the same way merges with it in one pass.
    matches.m_sorted.reserve(std::size_t(matches.m_keys.size()));
    for (const KeyPlace& place : m_places)
        if (matched[std::size_t(place.entry)])
            matches.m_sorted.push_back(place.key);
    const auto read = matches.m_sorted.size();
    for (auto it = m_added.cbegin(); it != m_added.cend(); ++it)
        if (matched[std::size_t(*it)])
            matches.m_sorted.push_back(it.key());
    // The keys from m_places are already in order; those from m_added come in hash order. So just
    // the tail is sorted, and the two runs are merged.
    std::sort(matches.m_sorted.begin() + qsizetype(read), matches.m_sorted.end());
    std::inplace_merge(matches.m_sorted.begin(), matches.m_sorted.begin() + qsizetype(read), matches.m_sorted.end());
    return matches;
}

bool SnippetSearchIndex::Matches::contains(const QUuid& key) const
{
    // Needs m_sorted in the same order of keys as placesOf uses. m_keys is in library order and
    // would not do.
    return std::binary_search(m_sorted.cbegin(), m_sorted.cend(), key);
}

bool SnippetSearchIndex::Matches::contains(const Platform::ManagedObject* snippet) const
{
    return snippet && contains(snippet->objectID().key());
}

QList<const Platform::ManagedObject*> SnippetSearchIndex::Matches::snippets() const
{
    QList<const Platform::ManagedObject*> out;
    if (!m_context)
        return out;
    // Objects are looked up only when asked for, in library order. A snippet that can no longer be
    // found is left out.
    for (const QUuid& key : m_keys)
        if (const Platform::ManagedObject* snippet =
                m_context->existingObject(Platform::ObjectID(m_storeIdentifier, snippetEntity, key)))
            out.append(snippet);
    return out;
}

QList<JtSnippet*> SnippetSearchIndex::search(const std::optional<QString>& text, SearchScopes scopes,
                                             JtCategory* folder, qsizetype limit)
{
    waitForReading();
    refreshUnsaved();
    const qint64 raw = scopes.rawValue;
    // The scopes are read only for a search text (an empty one too), and only then reported.
    if (text && (raw & ~qint64(7)))
        Platform::Log::write(QStringLiteral("ERROR: #rhjgkj - ") + scopes.description());
    // When this is false every entry starts out matched, and just folder, trash and limit narrow
    // the result.
    const bool searching = text && !text->isEmpty() && (raw & 7);
    const Needle needle = searching ? needleFor(*text) : Needle();
    // Tested after refreshUnsaved, which can itself make the corpora stale.
    if (m_corporaStale)
        rebuildCorpora();

    // Whether each folder admits its snippets, and its place in the order of folder titles.
    const std::size_t folders = m_folders.size();
    std::vector<quint8> admitted(folders, 0);
    std::vector<qint32> rank(folders, 0);
    {
        std::vector<std::pair<QVariant, qint32>> titles;
        titles.reserve(folders);
        for (std::size_t c = 0; c < folders; ++c) {
            JtCategory* category = m_folders[c]; // null for none, or gone
            // With a folder given, that folder alone passes, and not even it when public. Without
            // one, snippets in no folder pass as well.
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
            // The place grows only where the title differs from the one before: a missing title,
            // "A", "A" and "B" get 0, 1, 1 and 2. Slot 0, for no folder, has no title and so comes
            // first.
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
        matched[i] = matched[i] && e.present && !e.inTrash && admitted[std::size_t(e.folder)];
        if (matched[i])
            ++perPlace[std::size_t(rank[std::size_t(e.folder)])];
    }
    // Places before `last` are taken whole, `last` only as far as the limit reaches.
    const qsizetype wanted = limit > 0 ? limit : std::numeric_limits<qsizetype>::max();
    std::size_t last = perPlace.size();
    for (qsizetype sum = 0, place = 0; place < qsizetype(perPlace.size()); ++place) {
        sum += perPlace[std::size_t(place)];
        // With 3, 5 and 4 matches per place and a limit of 6, the sum reaches 8 at place 1, so
        // place 2 is not collected. If the limit is never reached, last stays at the size and all
        // places are taken.
        if (sum >= wanted) {
            last = std::size_t(place);
            break;
        }
    }
    std::vector<std::vector<std::size_t>> byPlace(std::min(last + 1, perPlace.size()));
    // Dropping the entries into their places in one pass orders them by folder title and keeps the
    // library's order within a place, with no sort of the matches.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!matched[i])
            continue;
        const std::size_t place = std::size_t(rank[std::size_t(m_entries[i].folder)]);
        // A place keeps up to `wanted` entries even if fewer would fill the result, which leaves
        // spares for snippets found to be gone below.
        if (place < byPlace.size() && qsizetype(byPlace[place].size()) < wanted)
            byPlace[place].push_back(i);
    }
    // Objects only for the snippets handed out.
    QList<JtSnippet*> result;
    // A snippet whose object is gone is passed over and does not count toward the limit.
    for (const std::vector<std::size_t>& entries : byPlace)
        for (std::size_t i = 0; i < entries.size() && result.size() < wanted; ++i)
            if (JtSnippet* snippet = snippetFor(m_entries[entries[i]].key)) // deleted, but not yet reported
                result.append(snippet);
    return result;
}

} // namespace Quillet
