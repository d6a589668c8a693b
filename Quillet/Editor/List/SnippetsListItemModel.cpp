/*
 * Lists the snippets of one category as light rows of key, sort value and image flag, and makes
 * the snippet objects only when a row is asked for one. read() fetches and sorts, on a worker if
 * there is a container; adopt() then swaps the result into m_entry, which owns the category's rows
 * in sort order, and m_byKey, the same rows by key. m_rows is the shown part and only points into
 * m_entry, so a Row must leave m_rows before it is deleted. Changes arriving while a worker reads
 * are noted by key and applied to its result. Later ones move single rows through placeSnippet(),
 * while a new search compares old and new rows in applyFilter().
 */
#include "SnippetsListItemModel.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Values/EnumCases.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetListFormatters.h"

#include <algorithm>
#include <malloc.h>

namespace Quillet {

namespace {

const QString sortOptionKey = QStringLiteral("SnippetsSortOption");
const QString ascendingKey = QStringLiteral("AscendingSnippetSortation");
// Beyond this many separate row runs one layout change is cheaper for the views.
constexpr int largestRunCount = 64;

// Fetched next to the sort value, so that read() can tell image rows, which are taller, without
// the snippet.
const QString formattedKey = QStringLiteral("formatted");

} // namespace

SnippetsListItemModel::SnippetsListItemModel(Services services, JtCategory* category, QObject* parent)
    : QAbstractListModel(parent), m_services(std::move(services)), m_category(category)
{
    // Entries other than folders mix snippets of several folders, so their rows also name the
    // folder. Without a category the predicate matches nothing.
    if (category) {
        m_showCategory = category->type() != CategoryType::Folder;
        m_entryPredicate = category->snippetsPredicate();
    } else {
        m_entryPredicate = Platform::Predicate::falsePredicate();
    }
    // The search text outlives the model in the defaults, so a new list starts filtered.
    m_searchText = m_services.defaults.stringValue(searchTextKey).value_or(QString());
    if (isSearching() && category)
        m_searchPredicate = category->searchPredicate(m_searchText);
    m_sortOption = m_services.settings.snippetsSortOption();
    m_ascending = m_services.settings.ascendingSnippetSortation();
    m_sortKey = attributeName(m_sortOption);
    if (m_services.context) {
        // The index listens first, so it is current when this model asks it.
        if (isSearching())
            m_services.index();
        // Otherwise it is made a moment after the rows are shown: it reads the library while
        // the user looks at them, and the first keystroke of a search finds it ready. Not at
        // launch: its longest steps would hold up abbreviations typed elsewhere. Not while the
        // list's own worker reads: two passing copies of the library at once cost memory.
        else if (m_services.index && !m_services.container)
            makeIndexSoon();
        connect(m_services.context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &SnippetsListItemModel::onObjectsDidChange);
        connect(m_services.context, &Platform::ManagedObjectContext::didSave, this, [this] {
            // Before the list of unsaved snippets is cleared: their latest changes may not have
            // been announced, and this is the last time they are looked at again.
            placeUnsaved();
            m_unsaved.clear();
            m_imageBytes.clear(); // changes to snippets not saved before are not announced
        });
        // Snippets inserted before this model existed and not saved yet; no later insertion notice
        // would name them.
        for (Platform::ManagedObject* object : m_services.context->insertedObjects())
            if (auto* snippet = qobject_cast<JtSnippet*>(object))
                m_unsaved.append(snippet);
    }
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == sortOptionKey || key == ascendingKey)
            sortPreferenceChanged();
    });
    connect(&m_services.snippetList, &SnippetListModel::scrollToNextSelectionChanged, this,
            &SnippetsListItemModel::serveScrollRequest);
    // Without a worker reload() fills the rows before it returns, so the list counts as loaded
    // from the start.
    m_loaded = !(m_services.container && m_services.context && m_category);
    reload();
    // A request made before the list was shown is served now, or once the rows are in.
    serveScrollRequest();
}

SnippetsListItemModel::~SnippetsListItemModel() = default;

int SnippetsListItemModel::rowHeight(bool showCategory, bool image)
{
    // A plain row in a folder is 22 high; an image row that also names its folder is 42 + 16 = 58.
    return (showCategory ? 42 : 22) + (image ? 16 : 0);
}

// Reduces a value to a text or a number, so that sorting does not unpack a QVariant for each
// comparison. Dates become milliseconds and booleans 0 or 1; an unset value leaves the key as
// constructed.
SnippetsListItemModel::SortKey SnippetsListItemModel::sortKey(const QVariant& value)
{
    SortKey key;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QString:
        key.kind = SortKey::Text;
        key.text = value.toString();
        break;
    case QMetaType::QDateTime:
        key.kind = SortKey::Number;
        key.number = double(value.toDateTime().toMSecsSinceEpoch());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        key.kind = SortKey::Number;
        key.number = value.toDouble();
        break;
    default:
        key.kind = SortKey::Other;
    }
    return key;
}

// As the store orders values: missing ones first, values of kinds that do not compare as
// equals.
int SnippetsListItemModel::compare(const SortKey& a, const SortKey& b)
{
    // The difference of two flags: a missing and b present gives 0 - 1 = -1, so a comes first;
    // both missing gives 0.
    if (a.kind == SortKey::Missing || b.kind == SortKey::Missing)
        return int(a.kind != SortKey::Missing) - int(b.kind != SortKey::Missing);
    if (a.kind != b.kind || a.kind == SortKey::Other)
        return 0;
    if (a.kind == SortKey::Number)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    // Case-sensitive and by code unit, not by locale: "Zebra" comes before "apple", as Z is 90 and
    // a is 97.
    return QString::compare(a.text, b.text);
}

bool SnippetsListItemModel::before(const SortKey& a, const SortKey& b, bool ascending)
{
    // Descending turns the test round instead of reversing the list. Equal keys give false either
    // way, which lets the stable sort and upper_bound() keep them in their order, and missing
    // values come last.
    const int order = compare(a, b);
    return ascending ? order < 0 : order > 0;
}

JtSnippet* SnippetsListItemModel::resolve(const Row& row) const
{
    // The object is remembered in the row even through a const reference. A failed lookup is tried
    // again at the next call. The identifier comes from reload(), which must have run before.
    if (!row.snippet && m_services.context) {
        row.snippet = qobject_cast<JtSnippet*>(m_services.context->existingObject(
            Platform::ObjectID(m_storeIdentifier, QStringLiteral("Snippet"), row.key)));
    }
    return row.snippet;
}

SnippetsListItemModel::Row* SnippetsListItemModel::rowFor(const Platform::ManagedObject* object) const
{
    return object ? rowFor(object->objectID().key()) : nullptr;
}

SnippetsListItemModel::KeyedRows::const_iterator SnippetsListItemModel::placeOf(const QUuid& key) const
{
    // Gives the key's own place or, if it is absent, the one where it has to be inserted. m_byKey
    // must therefore stay sorted by key at all times.
    return std::lower_bound(m_byKey.cbegin(), m_byKey.cend(), key,
                            [](const KeyedRow& keyed, const QUuid& k) { return keyed.key < k; });
}

SnippetsListItemModel::Row* SnippetsListItemModel::rowFor(const QUuid& key) const
{
    const auto at = placeOf(key);
    return at != m_byKey.cend() && at->key == key ? at->row : nullptr;
}

// The keys and the two values a row needs, read without making the snippets; the objects
// are made for the rows that are shown. Runs on the worker too: it touches only `context`.
SnippetsListItemModel::Read SnippetsListItemModel::read(Platform::ManagedObjectContext* context,
                                                        const Platform::Predicate& entry, const QString& orderKey,
                                                        bool ascending)
{
    Read read;
    const auto fetched =
        context->fetchValues(Platform::FetchRequest(QStringLiteral("Snippet"), entry), {orderKey, formattedKey});
    // Returns with ok unset, which adopt() answers by leaving the present rows alone. An empty
    // library is different: it is read successfully and gives no rows.
    if (!fetched) {
        Platform::Log::write(QStringLiteral("WARNING: the snippet list cannot read the library: ") +
                             fetched.error());
        return read;
    }
    const qint64 image = rawValue(SnippetType::image);
    read.rows.reserve(std::size_t(fetched.value().size()));
    for (const Platform::FetchedValues& values : fetched.value()) {
        auto row = std::make_unique<Row>();
        row->key = values.objectID.key();
        // The values come in the order they were asked for: 0 is the sort value, 1 the type.
        row->order = sortKey(values.values.value(0));
        const QVariant type = values.values.value(1);
        // An unset type would convert to 0, so it is ruled out before the numbers are compared.
        row->image = type.isValid() && type.toLongLong() == image;
        read.rows.push_back(std::move(row));
    }
    // Stable, so that equal keys keep the library's order, as a fetch sorts.
    std::stable_sort(read.rows.begin(), read.rows.end(),
                     [ascending](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) {
                         return before(a->order, b->order, ascending);
                     });
    // The raw pointers stay good when the vectors are moved or re-sorted, since each Row has its
    // own allocation.
    read.byKey.reserve(read.rows.size());
    for (const std::unique_ptr<Row>& row : read.rows)
        read.byKey.push_back(KeyedRow{row->key, row.get()});
    std::sort(read.byKey.begin(), read.byKey.end(),
              [](const KeyedRow& a, const KeyedRow& b) { return a.key < b.key; });
    read.ok = true;
    return read;
}

SnippetsListItemModel::Rows SnippetsListItemModel::adopt(Read read)
{
    // A failed reading replaces nothing.
    if (!read.ok)
        return {};
    // The old rows go back to the caller, who must keep them until m_rows no longer points at
    // them.
    Rows previous = std::exchange(m_entry, std::move(read.rows));
    m_byKey = std::move(read.byKey);
    // Objects made already are carried over by key, so rows on screen need no new lookup.
    for (const std::unique_ptr<Row>& row : previous)
        if (row->snippet)
            if (Row* now = rowFor(row->key))
                now->snippet = row->snippet;
    return previous;
}

void SnippetsListItemModel::reload()
{
    if (!m_services.context || !m_category) {
        showRows({});
        return;
    }
    m_storeIdentifier = m_services.context->storeIdentifier();
    // Returns with the old rows still shown; takeIn() replaces them when the worker is done.
    if (m_services.container) {
        startReading();
        return;
    }
    // The rows shown until the new ones replace them.
    const Rows shown = adopt(read(m_services.context, m_entryPredicate, m_sortKey, m_ascending));
    // relayout() still reads keys through the old pointers in m_rows, so `shown` has to live past
    // this call.
    showRows(filtered());
}

// A reading handed from the worker to the main thread, and the search's matches once they
// have been asked for (a step of their own: with the marking they would make a long one).
struct SnippetsListItemModel::Reading {
    Read read;
    std::optional<SnippetSearchIndex::Matches> matches;
    // The text the matches belong to. The user may type between the two steps, and takeIn() then
    // searches anew.
    QString searched;
};

void SnippetsListItemModel::startReading()
{
    auto reading = std::make_shared<Reading>();
    // Also serves as a token: a later call puts its own reading here, and finishReading() drops
    // any result that is no longer the current one.
    m_reading = reading;
    m_changedWhileReading.clear();
    m_changedKeys.clear();
    // What the view context holds unsaved is not in the store the worker reads.
    for (const auto& objects : {m_services.context->insertedObjects(), m_services.context->updatedObjects(),
                                m_services.context->deletedObjects()})
        for (Platform::ManagedObject* object : objects)
            noteChange(object);
    const Platform::Guard guard(this);
    // Predicate, key and direction are copied into the task, because the main thread may change
    // the members while the worker reads.
    Platform::Dispatch::global([this, guard, reading, container = m_services.container,
                                entry = m_entryPredicate, key = m_sortKey, ascending = m_ascending] {
        // Without a context the reading stays unsuccessful but is still handed back, so the list
        // does not wait for ever.
        if (std::unique_ptr<Platform::ManagedObjectContext> context = container->newBackgroundContext())
            context->performAndWait([&] { reading->read = read(context.get(), entry, key, ascending); });
        // The fetch's passing copies are gone; without this the worker's arena keeps their pages.
        malloc_trim(0);
        Platform::Dispatch::mainAsync(guard, [this, reading] { finishReading(reading); });
    });
}

// Runs on the main thread, more than once for one reading during a search: one pass finds the
// matches and posts itself again, the next finds them present and takes the rows in. A search
// cleared in between skips straight to the end.
void SnippetsListItemModel::finishReading(const std::shared_ptr<Reading>& reading)
{
    if (m_reading != reading) // a newer reading replaced it
        return;
    const Platform::Guard guard(this);
    const auto again = [this, guard, reading] {
        Platform::Dispatch::mainAsync(guard, [this, reading] { finishReading(reading); });
    };
    if (isSearching() && m_services.index && m_category && !reading->matches) {
        SnippetSearchIndex& index = m_services.index();
        // The rows of a search come from the shared index: while it reads too, they are taken
        // in after it is done, not by waiting for it here.
        if (index.isReading()) {
            connect(&index, &SnippetSearchIndex::readingTakenIn, this, again, Qt::SingleShotConnection);
            return;
        }
        reading->matches = index.matching(m_searchText, m_services.settings.searchScopes());
        reading->searched = m_searchText;
        again();
        return;
    }
    // Reset before the rows are taken in: from here on changes apply to the rows directly and are
    // no longer just noted.
    m_reading.reset();
    takeIn(*reading);
}

void SnippetsListItemModel::takeIn(Reading& reading)
{
    // The noted changes are dropped too, since the old rows have followed them as they came.
    if (!reading.read.ok) { // logged; the rows shown stay
        m_changedWhileReading.clear();
        m_changedKeys.clear();
        reading.read.rows.clear();
    }
    const bool alive = m_category && m_category->isAlive();
    // If the category is gone, an empty but successful reading stands in, so that adopt() really
    // clears the entry. `shown` keeps the old rows alive until showRows() has replaced the
    // pointers to them.
    const Rows shown = adopt(alive ? std::move(reading.read) : Read{{}, {}, true});
    // After adopt(), because the changes have to land in the new rows.
    const QList<JtSnippet*> changed = applyChangesMadeWhileReading();
    if (!alive) {
        showRows({});
    } else if (!isSearching()) {
        showRows(filtered());
    } else if (!reading.matches || reading.searched != m_searchText) {
        // No matches were found beforehand, or they are for an older text.
        showRows(filtered());
    } else {
        // The matches were found a step ago: what changed since is looked at again.
        const quint64 search = mark(*reading.matches);
        // The index answered before these changes were applied, so the search predicate judges
        // them here; 0 takes a mark away again.
        for (JtSnippet* snippet : changed)
            if (Row* row = rowFor(snippet))
                row->matchedIn = matchesSearch(snippet) ? search : 0;
        showRows(marked(search));
    }
    // True only for the first reading taken in; later ones skip the start-up steps. An
    // unsuccessful first reading counts as well.
    if (!std::exchange(m_loaded, true)) {
        if (!isSearching() && m_services.index)
            makeIndexSoon();
        emit loaded();
        if (!m_searchText.isEmpty())
            emit footerTextChanged();
        // A request kept by serveScrollRequest() goes back to the shared list model, whose signal
        // brings it here again now that m_loaded is set. The member is cleared first, so it is
        // served once.
        if (JtSnippet* target = liveObject(m_scrollTarget)) {
            m_scrollTarget = nullptr;
            m_services.snippetList.setScrollToNextSelection(target);
        }
    }
}

void SnippetsListItemModel::makeIndexSoon()
{
    // Asking for the index is all that is needed; the result is not used here.
    Platform::Dispatch::mainAfter(0.5, this, [this] { m_services.index(); });
}

void SnippetsListItemModel::noteChange(const Platform::ManagedObject* object)
{
    if (!qobject_cast<const JtSnippet*>(object))
        return;
    const QUuid key = object->objectID().key();
    // The set keeps the list free of duplicates: a snippet updated twice during a reading is
    // looked up once. Keys are kept instead of pointers because the object may be deleted before
    // they are used.
    if (!m_changedKeys.contains(key)) {
        m_changedKeys.insert(key);
        m_changedWhileReading.append(key);
    }
}

// Brings freshly read rows up to the present state. A snippet that is both noted and unsaved is
// placed twice and appears twice in the result; placing it again just finds its row.
QList<JtSnippet*> SnippetsListItemModel::applyChangesMadeWhileReading()
{
    QList<JtSnippet*> placed;
    const QList<QUuid> changed = std::exchange(m_changedWhileReading, {});
    m_changedKeys.clear();
    for (const QUuid& key : changed) {
        auto* snippet = qobject_cast<JtSnippet*>(m_services.context->existingObject(
            Platform::ObjectID(m_storeIdentifier, QStringLiteral("Snippet"), key)));
        if (snippet && belongsToEntry(snippet)) {
            placeInEntry(snippet);
            placed.append(snippet);
        } else if (const Row* row = rowFor(key)) {
            // Deleted since, or moved out of the entry. The row is not in m_rows yet, so no view
            // has to be told.
            removeFromEntry(row);
        }
    }
    // Deleted snippets have turned null, and belongsToEntry() dereferences what it gets.
    m_unsaved.removeAll(nullptr);
    for (const QPointer<JtSnippet>& snippet : std::as_const(m_unsaved))
        if (belongsToEntry(snippet)) {
            placeInEntry(snippet);
            placed.append(snippet);
        }
    return placed;
}

bool SnippetsListItemModel::isSearching() const
{
    // Text of spaces alone filters nothing, although footerText() still counts it as text.
    return !m_searchText.trimmed().isEmpty();
}

QList<SnippetsListItemModel::Row*> SnippetsListItemModel::filtered() const
{
    if (!isSearching()) {
        QList<Row*> rows;
        rows.reserve(qsizetype(m_entry.size()));
        for (const std::unique_ptr<Row>& row : m_entry)
            rows.append(row.get());
        return rows;
    }
    // The pointers returned belong to m_entry and last until the next adopt() or the removal of
    // their row.
    return marked(mark(m_services.index().matching(m_searchText, m_services.settings.searchScopes())));
}

// By key: the objects are made only for the rows that are shown.
quint64 SnippetsListItemModel::mark(const SnippetSearchIndex::Matches& matches) const
{
    // Each search gets its own number, so old marks need no clearing: rows marked 7 simply do not
    // count once search 8 is asked for.
    const quint64 search = ++m_searchGeneration;
    // Both in the order of their keys: one pass over the two.
    auto at = m_byKey.cbegin();
    // With rows A, C, D and matches B, C: B moves on to C without a hit, then C is marked. Neither
    // list is gone through twice, but both must be sorted the same way.
    for (const QUuid& key : matches.sortedKeys()) {
        while (at != m_byKey.cend() && at->key < key)
            ++at;
        if (at == m_byKey.cend())
            break;
        if (at->key == key)
            at->row->matchedIn = search;
    }
    return search;
}

QList<SnippetsListItemModel::Row*> SnippetsListItemModel::marked(quint64 search) const
{
    // Walking m_entry keeps the sort order, which applyFilter() relies on.
    QList<Row*> rows;
    for (const std::unique_ptr<Row>& row : m_entry)
        if (row->matchedIn == search)
            rows.append(row.get());
    return rows;
}

int SnippetsListItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

JtSnippet* SnippetsListItemModel::snippetAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? resolve(*m_rows[row]) : nullptr;
}

int SnippetsListItemModel::rowOf(const JtSnippet* snippet) const
{
    // A snippet of the entry that the search hides gives -1 as well. The shown rows are gone
    // through one by one, so this is not cheap in a long list.
    Row* row = rowFor(snippet);
    return row ? int(m_rows.indexOf(row)) : -1;
}

QList<JtSnippet*> SnippetsListItemModel::snippets() const
{
    // Makes the object of each shown row, which the other paths avoid; a row whose object cannot
    // be found adds a null.
    QList<JtSnippet*> out;
    for (const Row* row : m_rows)
        out.append(resolve(*row));
    return out;
}

Qt::ItemFlags SnippetsListItemModel::flags(const QModelIndex& index) const
{
    // Only the space outside the rows accepts drops; a row itself can be dragged but takes
    // nothing.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant SnippetsListItemModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& row = *m_rows[index.row()];
    // Laying the rows out asks every row for its height: answered without the snippet.
    if (role == RowHeightRole)
        return rowHeight(m_showCategory, row.image);
    // From here on the snippet object is made if need be. A row whose snippet is deleted but not
    // yet removed answers with nothing.
    JtSnippet* snippet = resolve(row);
    if (!snippet || !snippet->isAlive())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippet->title();
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(*snippet);
    case SnippetRole:
        return QVariant::fromValue(snippet);
    case AbbreviationRole:
        return snippet->abbreviation();
    case UseCountRole:
        return snippet->useCount();
    case TypeRole:
        return rawValue(snippet->formatted());
    case TypeSymbolRole:
        return symbolName(snippet->formatted());
    case FolderTitleRole: {
        JtCategory* folder = snippet->category();
        return folder ? folder->title() : allSnippetsTitle();
    }
    case FolderSymbolRole: {
        JtCategory* folder = snippet->category();
        return folder ? systemImage(folder->type()) : QStringLiteral("rectangle.stack");
    }
    case DeletionDateRole:
        return snippet->deletionDate().value_or(QDateTime());
    case SizeRole: {
        // Only image snippets read their archive, to measure it.
        if (snippet->formatted() != SnippetType::image)
            return QString();
        // Measured once per key, as reading the archive is costly; onObjectsDidChange() and a save
        // discard the number. Missing data counts as 0 bytes.
        auto measured = m_imageBytes.constFind(row.key);
        if (measured == m_imageBytes.cend()) {
            const std::optional<QByteArray> data = snippet->text();
            measured = m_imageBytes.insert(row.key, data ? data->size() : 0);
        }
        return SnippetListFormatters::byteCountText(*measured);
    }
    case RowHeightRole:
        return rowHeight(m_showCategory, snippet->formatted() == SnippetType::image);
    default:
        return {};
    }
}

QString SnippetsListItemModel::accessibleDescription(JtSnippet& snippet) const
{
    // What the row draws besides its title.
    QStringList parts;
    if (const QString abbreviation = snippet.abbreviation(); !abbreviation.isEmpty())
        parts.append(tr("Abbreviation %1").arg(abbreviation));
    parts.append(title(snippet.formatted()));
    // A deletion date takes the place of the folder. A live snippet used once may read: its
    // abbreviation, its type, "In Work", "Used once".
    if (const std::optional<QDateTime> deleted = snippet.deletionDate())
        parts.append(tr("Deleted: %1")
                         .arg(SnippetListFormatters::relativeDateText(*deleted, Platform::Dispatch::now())));
    else if (m_showCategory)
        parts.append(tr("In %1").arg(snippet.category() ? snippet.category()->title() : allSnippetsTitle()));
    const qint64 uses = snippet.useCount();
    if (m_services.settings.showSnippetUseCount() && uses > 0)
        parts.append(uses == 1 ? tr("Used once") : tr("Used %1 times").arg(SnippetListFormatters::countText(uses)));
    return parts.join(QStringLiteral(", "));
}

void SnippetsListItemModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    // Taken before the text changes, because clearing a search also has to filter again, to bring
    // the hidden rows back.
    const bool wasSearching = isSearching();
    m_searchText = text;
    m_services.defaults.setString(searchTextKey, text);
    // The predicate must follow the text: placeSnippet() judges changed snippets by it, and
    // without one matchesSearch() accepts them all.
    if (isSearching() && m_category)
        m_searchPredicate = m_category->searchPredicate(text);
    else
        m_searchPredicate.reset();
    // Until the rows are in, taking them in filters them.
    if (m_loaded && (wasSearching || isSearching()))
        applyFilter(filtered());
    emit footerTextChanged();
    // Snippets that left the results leave the selection, a moment later.
    Platform::Dispatch::mainAfter(0.1, this, [this] {
        // Before the rows are in, rowOf() could find nothing and the whole selection would be
        // lost.
        if (!m_loaded)
            return;
        QSet<JtSnippet*> kept;
        for (JtSnippet* snippet : m_services.navigation.selectedSnippets())
            if (rowOf(snippet) >= 0)
                kept.insert(snippet);
        m_services.navigation.setSelectedSnippets(kept);
    });
}

QString SnippetsListItemModel::footerText()
{
    // Silent until the rows are in, as the number of matches is taken from them.
    if (m_searchText.isEmpty() || !m_loaded)
        return {};
    return SnippetListFormatters::searchSummary(m_rows.size(), m_searchText,
                                                m_category ? m_category->title() : QString());
}

// Turns the shown rows into `rows` with few, precise notices, so that views keep selection and
// scroll position where they can. Both lists must be parts of m_entry in its order; if they are
// not, or differ in too many places, relayout() does the work.
void SnippetsListItemModel::applyFilter(const QList<Row*>& rows)
{
    // Both lists keep the order of the entry's snippets: one walk finds the runs.
    struct Run {
        bool insert;
        int first;
        QList<Row*> rows;
    };
    QList<Run> runs;
    qsizetype oldAt = 0, newAt = 0;
    int at = 0;
    // From A B D to A C D E, in an entry A B C D E: B starts a removal at 1, C an insertion at 1,
    // D is kept and E starts an insertion at 3. Applied in turn this gives A D, then A C D, then A
    // C D E.
    for (const std::unique_ptr<Row>& entry : m_entry) {
        Row* row = entry.get();
        const bool inOld = oldAt < m_rows.size() && m_rows[oldAt] == row;
        const bool inNew = newAt < rows.size() && rows[newAt] == row;
        oldAt += inOld;
        newAt += inNew;
        // Shown before and after, the row counts as one place; shown in neither, it counts as
        // none.
        if (inOld == inNew) {
            at += inOld;
            continue;
        }
        // An insertion run grows at its end; a removal run stays where it began.
        const bool continues = !runs.isEmpty() && runs.last().insert == inNew &&
                               runs.last().first + (inNew ? int(runs.last().rows.size()) : 0) == at;
        if (!continues)
            runs.append(Run{inNew, at, {}});
        runs.last().rows.append(row);
        if (inNew)
            ++at;
        if (runs.size() > largestRunCount)
            break;
    }
    // Rows left over in either list mean that the walk stopped early or that a list was out of the
    // entry's order, so the runs cannot be used.
    if (runs.size() > largestRunCount || oldAt != m_rows.size() || newAt != rows.size()) {
        relayout(rows);
        return;
    }
    // Runs are found front to back with rows counted as after the earlier runs, so they apply
    // in the same order.
    for (const Run& run : std::as_const(runs)) {
        const int last = run.first + int(run.rows.size()) - 1;
        if (run.insert) {
            beginInsertRows({}, run.first, last);
            // One hole for the run: a search cleared puts back tens of thousands of rows.
            m_rows.insert(run.first, run.rows.size(), nullptr);
            // The empty places must be filled before endInsertRows(), after which views ask for
            // their data.
            std::copy(run.rows.cbegin(), run.rows.cend(), m_rows.begin() + run.first);
            endInsertRows();
        } else {
            beginRemoveRows({}, run.first, last);
            m_rows.remove(run.first, run.rows.size());
            endRemoveRows();
        }
    }
}

// Into an empty list the rows are inserted, so that the views restore the selection in them.
void SnippetsListItemModel::showRows(const QList<Row*>& rows)
{
    if (!m_rows.isEmpty()) {
        relayout(rows);
        return;
    }
    if (rows.isEmpty())
        return;
beginInsertRows({}, 0, int(rows.size()) - 1);
    m_rows = rows;
    endInsertRows();
}

void SnippetsListItemModel::relayout(const QList<Row*>& rows)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Views keep selection and current row as persistent indexes, which are bare row numbers. They
    // are translated through the keys, as the Row objects themselves may be new ones.
    const QModelIndexList before = persistentIndexList();
    QList<QUuid> keys;
    keys.reserve(before.size());
    for (const QModelIndex& index : before)
        keys.append(index.row() < m_rows.size() ? m_rows[index.row()]->key : QUuid());
    m_rows = rows;
    QHash<QUuid, int> place;
    // The table of places is built only if some index needs it.
    if (!before.isEmpty()) {
        place.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            place.insert(rows[i]->key, i);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QUuid& key : std::as_const(keys)) {
        // A selected row 4 whose key now stands at 1 becomes row 1; a key that is gone gives an
        // invalid index. `after` must match `before` entry by entry.
        const int row = place.value(key, -1);
        after.append(row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SnippetsListItemModel::removeSnippet(const Platform::ManagedObject* object)
{
    Row* row = rowFor(object);
    if (!row)
        return;
    // The view's row goes first, while the Row still exists; removeFromEntry() deletes it. For a
    // row hidden by the search the index is -1 and dropRow() does nothing.
    dropRow(int(m_rows.indexOf(row)));
    removeFromEntry(row);
}

void SnippetsListItemModel::removeFromEntry(const Row* row)
{
    // Before the erase below, which deletes the Row whose key is read here.
    if (const auto at = placeOf(row->key); at != m_byKey.cend() && at->row == row)
        m_byKey.erase(at);
    std::erase_if(m_entry, [row](const std::unique_ptr<Row>& r) { return r.get() == row; });
}

void SnippetsListItemModel::dropRow(int row)
{
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    endRemoveRows();
}

// Puts a new or changed snippet where it belongs now: in or out of the rows, and at the
// place of its sort key.
void SnippetsListItemModel::placeSnippet(JtSnippet* snippet)
{
    if (!snippet->isAlive() || !belongsToEntry(snippet)) {
        removeSnippet(snippet);
        return;
    }
    Row* row = placeInEntry(snippet);
    // May be -1: the snippet is new, or the search has hidden it so far.
    const int at = int(m_rows.indexOf(row));
    // It stays in m_entry, so that it can come back when the search changes.
    if (!matchesSearch(snippet)) {
        dropRow(at);
        return;
    }
    // The row already carries its new sort value at its old place, which would upset the binary
    // search. Without it, `target` is also the final position.
    QList<Row*> others = m_rows;
    if (at >= 0)
        others.remove(at);
    const int target = int(
        std::upper_bound(others.begin(), others.end(), row->order,
                         [this](const SortKey& key, const Row* other) { return before(key, other->order); }) -
        others.begin());
    if (at < 0) {
        beginInsertRows({}, target, target);
        m_rows.insert(target, row);
        endInsertRows();
    } else if (target != at) {
        // beginMoveRows() counts the destination with the row still in place, QList::move() with
        // it taken out. Moving 2 to 5 therefore announces 6, while moving 5 to 2 announces 2.
        beginMoveRows({}, at, at, {}, target > at ? target + 1 : target);
        m_rows.move(at, target);
        endMoveRows();
    } else {
        emit dataChanged(index(at), index(at));
    }
}

SnippetsListItemModel::Row* SnippetsListItemModel::placeInEntry(JtSnippet* snippet)
{
    Row* row = rowFor(snippet);
    if (!row) {
        auto made = std::make_unique<Row>();
        made->key = snippet->objectID().key();
        row = made.get();
        // Inserted at its sorted place at once; in m_entry the new row goes to the end first and
        // is moved further down.
        m_byKey.insert(placeOf(row->key), KeyedRow{row->key, row});
        m_entry.push_back(std::move(made));
    }
    row->snippet = snippet;
    row->order = sortKey(snippet->primitiveValue(m_sortKey));
    row->image = snippet->formatted() == SnippetType::image;
    // Its place among the others, after its equals.
    const auto self =
        std::find_if(m_entry.begin(), m_entry.end(), [row](const auto& r) { return r.get() == row; });
    // Moving the pointer out leaves a null in the vector, which has to be erased before
    // upper_bound() dereferences the others.
    std::unique_ptr<Row> owned = std::move(*self);
    m_entry.erase(self);
    const auto place = std::upper_bound(
        m_entry.begin(), m_entry.end(), row->order,
        [this](const SortKey& key, const std::unique_ptr<Row>& other) { return before(key, other->order); });
    m_entry.insert(place, std::move(owned));
    return row;
}

void SnippetsListItemModel::sortPreferenceChanged()
{
    const SnippetSortOption option = m_services.settings.snippetsSortOption();
    const bool ascending = m_services.settings.ascendingSnippetSortation();
    // A notice that leaves both settings as they were does not read the library again.
    if (option != m_sortOption || ascending != m_ascending) {
        m_sortOption = option;
        m_ascending = ascending;
        m_sortKey = attributeName(option);
        reload();
    }
    // The selection stays in view after the new order, once the list has settled.
    Platform::Dispatch::mainAfter(0.251, this, [this] {
        m_services.snippetList.setScrollToNextSelection(m_services.navigation.firstSelectedSnippet());
    });
}

void SnippetsListItemModel::serveScrollRequest()
{
    JtSnippet* snippet = m_services.snippetList.scrollToNextSelection();
    if (!snippet)
        return;
    // The request is taken off the shared list model and kept here; takeIn() hands it back.
    if (!m_loaded) { // served once the rows are in
        m_scrollTarget = snippet;
        m_services.snippetList.setScrollToNextSelection(nullptr);
        return;
    }
    // The snippet may be deleted during the delay; the lookup then gets null, answers -1 and
    // nothing scrolls.
    QPointer<JtSnippet> target(snippet);
    Platform::Dispatch::mainAfter(0.1, this, [this, target] {
        const int row = rowOf(liveObject(target));
        if (row >= 0)
            emit scrollRequested(row);
    });
    m_services.snippetList.setScrollToNextSelection(nullptr);
}

bool SnippetsListItemModel::belongsToEntry(JtSnippet* snippet) const
{
    // The order matters: a deleted snippet is turned down before the predicate reads its
    // attributes.
    return snippet->isAlive() && m_entryPredicate.evaluate(*snippet);
}

bool SnippetsListItemModel::matchesSearch(JtSnippet* snippet) const
{
    return !m_searchPredicate || m_searchPredicate->evaluate(*snippet);
}

void SnippetsListItemModel::onObjectsDidChange(const Platform::ObjectsDidChange& changes)
{
    // Keys that can change whether a snippet is listed, or where.
    static const QSet<QString> placing{
        QStringLiteral("title"),        QStringLiteral("abbreviation"), QStringLiteral("plainText"),
        QStringLiteral("deletionDate"), QStringLiteral("category"),     QStringLiteral("formatted"),
        QStringLiteral("useCount"),     QStringLiteral("creationDate"), QStringLiteral("modifiedDate")};
    // Done before any early return, so that a measured size never outlives the change or deletion
    // of its snippet.
    for (const auto& [object, keys] : changes.updated)
        m_imageBytes.remove(object->objectID().key());
    for (Platform::ManagedObject* object : changes.deleted)
        m_imageBytes.remove(object->objectID().key());
    // The worker may have read the store before or after these changes, so they are noted for its
    // result. If rows are shown, the code below applies them there as well.
    if (m_reading) {
        for (const auto& objects : {changes.deleted, changes.inserted})
            for (Platform::ManagedObject* object : objects)
                noteChange(object);
        for (const auto& [object, keys] : changes.updated)
            noteChange(object);
        if (!m_loaded) { // nothing shown to follow
            // Remembered even now: applyChangesMadeWhileReading() places them once the rows are
            // in.
            for (Platform::ManagedObject* object : changes.inserted)
                if (auto* snippet = qobject_cast<JtSnippet*>(object))
                    m_unsaved.append(snippet);
            return;
        }
    }
    const qsizetype countBefore = m_rows.size();
    for (Platform::ManagedObject* object : changes.deleted) {
        removeSnippet(object);
        // Hides all rows but leaves m_entry as it is.
        if (object == m_category.data()) // the entry itself went: nothing to show
            applyFilter({});
    }
    for (Platform::ManagedObject* object : changes.inserted)
        if (auto* snippet = qobject_cast<JtSnippet*>(object)) {
            m_unsaved.append(snippet);
            placeSnippet(snippet);
        }
    for (const auto& [object, keys] : changes.updated) {
        auto* snippet = qobject_cast<JtSnippet*>(object);
        if (!snippet)
            continue;
        // Other attributes cannot move the row, so announcing new data for it is enough, and only
        // if the search shows it.
        if (keys.intersects(placing)) {
            placeSnippet(snippet);
        } else if (Row* row = rowFor(snippet)) {
            if (const int at = int(m_rows.indexOf(row)); at >= 0)
                emit dataChanged(index(at), index(at));
        }
    }
    // Changes to unsaved snippets are not announced one by one, so all of them are placed again at
    // each notice.
    placeUnsaved();
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

void SnippetsListItemModel::placeUnsaved()
{
    // Placing needs the finished rows; until then the snippets wait in m_unsaved.
    if (!m_loaded)
        return;
    const qsizetype countBefore = m_rows.size();
    // Snippets deleted in the meantime have turned null, and placeSnippet() needs a real object.
    m_unsaved.removeAll(nullptr);
    for (const QPointer<JtSnippet>& snippet : std::as_const(m_unsaved))
        placeSnippet(snippet);
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

} // namespace Quillet
