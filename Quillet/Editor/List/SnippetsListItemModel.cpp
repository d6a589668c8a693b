#include "SnippetsListItemModel.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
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

namespace Quillet {

namespace {

const QString sortOptionKey = QStringLiteral("SnippetsSortOption");
const QString ascendingKey = QStringLiteral("AscendingSnippetSortation");
// Beyond this many separate row runs one layout change is cheaper for the views.
constexpr int largestRunCount = 64;

const QString formattedKey = QStringLiteral("formatted");

} // namespace

SnippetsListItemModel::SnippetsListItemModel(Services services, JtCategory* category, QObject* parent)
    : QAbstractListModel(parent), m_services(std::move(services)), m_category(category)
{
    if (category) {
        m_showCategory = category->type() != CategoryType::Folder;
        m_entryPredicate = category->snippetsPredicate();
    } else {
        m_entryPredicate = Platform::Predicate::falsePredicate();
    }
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
        // Otherwise it is made a moment after the list is shown: it reads the library between
        // events while the user looks at the rows, and the first keystroke of a search finds it
        // ready. Not at launch: its longest steps would hold up abbreviations typed elsewhere.
        else if (m_services.index)
            Platform::Dispatch::mainAfter(0.5, this, [this] { m_services.index(); });
        connect(m_services.context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &SnippetsListItemModel::onObjectsDidChange);
        connect(m_services.context, &Platform::ManagedObjectContext::didSave, this, [this] {
            placeUnsaved();
            m_unsaved.clear();
        });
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
    load();
    m_rows = filtered();
    // A request made before the list was shown is served now.
    serveScrollRequest();
}

SnippetsListItemModel::~SnippetsListItemModel() = default;

int SnippetsListItemModel::rowHeight(bool showCategory, bool image)
{
    return (showCategory ? 42 : 22) + (image ? 16 : 0);
}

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
    if (a.kind == SortKey::Missing || b.kind == SortKey::Missing)
        return int(a.kind != SortKey::Missing) - int(b.kind != SortKey::Missing);
    if (a.kind != b.kind || a.kind == SortKey::Other)
        return 0;
    if (a.kind == SortKey::Number)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    return QString::compare(a.text, b.text);
}

bool SnippetsListItemModel::before(const SortKey& a, const SortKey& b) const
{
    const int order = compare(a, b);
    return m_ascending ? order < 0 : order > 0;
}

JtSnippet* SnippetsListItemModel::resolve(const Row& row) const
{
    if (!row.snippet && m_services.context) {
        row.snippet = qobject_cast<JtSnippet*>(m_services.context->existingObject(
            Platform::ObjectID(m_storeIdentifier, QStringLiteral("Snippet"), row.key)));
    }
    return row.snippet;
}

SnippetsListItemModel::Row* SnippetsListItemModel::rowFor(const Platform::ManagedObject* object) const
{
    return object ? m_byKey.value(object->objectID().key()) : nullptr;
}

// The keys and the two values a row needs, read without making the snippets; the objects
// are made for the rows that are shown.
SnippetsListItemModel::Rows SnippetsListItemModel::load()
{
    Rows previous = std::move(m_entry);
    m_entry.clear();
    m_byKey.clear();
    if (!m_services.context || !m_category)
        return previous;
    m_storeIdentifier = m_services.context->storeIdentifier();
    const auto fetched = m_services.context->fetchValues(
        Platform::FetchRequest(QStringLiteral("Snippet"), m_entryPredicate), {m_sortKey, formattedKey});
    if (!fetched) {
        Platform::Log::write(QStringLiteral("WARNING: the snippet list cannot read the library: ") +
                             fetched.error());
        return previous;
    }
    QHash<QUuid, QPointer<JtSnippet>> known;
    for (const std::unique_ptr<Row>& row : previous)
        if (row->snippet)
            known.insert(row->key, row->snippet);
    const qint64 image = rawValue(SnippetType::image);
    m_entry.reserve(std::size_t(fetched.value().size()));
    for (const Platform::FetchedValues& values : fetched.value()) {
        auto row = std::make_unique<Row>();
        row->key = values.objectID.key();
        row->order = sortKey(values.values.value(0));
        const QVariant type = values.values.value(1);
        row->image = type.isValid() && type.toLongLong() == image;
        row->snippet = known.value(row->key);
        m_entry.push_back(std::move(row));
    }
    // Stable, so that equal keys keep the library's order, as a fetch sorts.
    std::stable_sort(m_entry.begin(), m_entry.end(),
                     [this](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) {
                         return before(a->order, b->order);
                     });
    m_byKey.reserve(qsizetype(m_entry.size()));
    for (const std::unique_ptr<Row>& row : m_entry)
        m_byKey.insert(row->key, row.get());
    return previous;
}

bool SnippetsListItemModel::isSearching() const
{
    return !m_searchText.trimmed().isEmpty();
}

QList<SnippetsListItemModel::Row*> SnippetsListItemModel::filtered() const
{
    QList<Row*> rows;
    if (!isSearching()) {
        rows.reserve(qsizetype(m_entry.size()));
        for (const std::unique_ptr<Row>& row : m_entry)
            rows.append(row.get());
        return rows;
    }
    const SnippetSearchIndex::Matches matches =
        m_services.index().matching(m_searchText, m_services.settings.searchScopes());
    // By key: the objects are made only for the rows that are shown.
    const quint64 search = ++m_searchGeneration;
    for (const QUuid& key : matches.keys())
        if (Row* row = m_byKey.value(key))
            row->matchedIn = search;
    for (const std::unique_ptr<Row>& row : m_entry)
        if (row->matchedIn == search)
            rows.append(row.get());
    return rows;
}

int SnippetsListItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

JtSnippet* SnippetsListItemModel::snippetAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? resolve(*m_rows[row]) : nullptr;
}

int SnippetsListItemModel::rowOf(const JtSnippet* snippet) const
{
    Row* row = rowFor(snippet);
    return row ? int(m_rows.indexOf(row)) : -1;
}

QList<JtSnippet*> SnippetsListItemModel::snippets() const
{
    QList<JtSnippet*> out;
    for (const Row* row : m_rows)
        out.append(resolve(*row));
    return out;
}

Qt::ItemFlags SnippetsListItemModel::flags(const QModelIndex& index) const
{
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
        const std::optional<QByteArray> data = snippet->text();
        return data && !data->isEmpty() ? SnippetListFormatters::byteCountText(data->size()) : QString();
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
    const bool wasSearching = isSearching();
    m_searchText = text;
    m_services.defaults.setString(searchTextKey, text);
    if (isSearching() && m_category)
        m_searchPredicate = m_category->searchPredicate(text);
    else
        m_searchPredicate.reset();
    if (wasSearching || isSearching())
        applyFilter(filtered());
    emit footerTextChanged();
    // Snippets that left the results leave the selection, a moment later.
    Platform::Dispatch::mainAfter(0.1, this, [this] {
        QSet<JtSnippet*> kept;
        for (JtSnippet* snippet : m_services.navigation.selectedSnippets())
            if (rowOf(snippet) >= 0)
                kept.insert(snippet);
        m_services.navigation.setSelectedSnippets(kept);
    });
}

QString SnippetsListItemModel::footerText()
{
    if (m_searchText.isEmpty())
        return {};
    return SnippetListFormatters::searchSummary(m_rows.size(), m_searchText,
                                                m_category ? m_category->title() : QString());
}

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
    for (const std::unique_ptr<Row>& entry : m_entry) {
        Row* row = entry.get();
        const bool inOld = oldAt < m_rows.size() && m_rows[oldAt] == row;
        const bool inNew = newAt < rows.size() && rows[newAt] == row;
        oldAt += inOld;
        newAt += inNew;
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
            std::copy(run.rows.cbegin(), run.rows.cend(), m_rows.begin() + run.first);
            endInsertRows();
        } else {
            beginRemoveRows({}, run.first, last);
            m_rows.remove(run.first, run.rows.size());
            endRemoveRows();
        }
    }
}

void SnippetsListItemModel::relayout(const QList<Row*>& rows)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<QUuid> keys;
    keys.reserve(before.size());
    for (const QModelIndex& index : before)
        keys.append(index.row() < m_rows.size() ? m_rows[index.row()]->key : QUuid());
    m_rows = rows;
    QHash<QUuid, int> place;
    if (!before.isEmpty()) {
        place.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            place.insert(rows[i]->key, i);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QUuid& key : std::as_const(keys)) {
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
    dropRow(int(m_rows.indexOf(row)));
    m_byKey.remove(row->key);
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
    Row* row = rowFor(snippet);
    if (!row) {
        auto made = std::make_unique<Row>();
        made->key = snippet->objectID().key();
        row = made.get();
        m_byKey.insert(row->key, row);
        m_entry.push_back(std::move(made));
    }
    row->snippet = snippet;
    row->order = sortKey(snippet->primitiveValue(m_sortKey));
    row->image = snippet->formatted() == SnippetType::image;
    // Its place among the others, after its equals.
    const auto self =
        std::find_if(m_entry.begin(), m_entry.end(), [row](const auto& r) { return r.get() == row; });
    std::unique_ptr<Row> owned = std::move(*self);
    m_entry.erase(self);
    const auto place = std::upper_bound(
        m_entry.begin(), m_entry.end(), row->order,
        [this](const SortKey& key, const std::unique_ptr<Row>& other) { return before(key, other->order); });
    m_entry.insert(place, std::move(owned));

    const int at = int(m_rows.indexOf(row));
    if (!matchesSearch(snippet)) {
        dropRow(at);
        return;
    }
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
        beginMoveRows({}, at, at, {}, target > at ? target + 1 : target);
        m_rows.move(at, target);
        endMoveRows();
    } else {
        emit dataChanged(index(at), index(at));
    }
}

void SnippetsListItemModel::sortPreferenceChanged()
{
    const SnippetSortOption option = m_services.settings.snippetsSortOption();
    const bool ascending = m_services.settings.ascendingSnippetSortation();
    if (option != m_sortOption || ascending != m_ascending) {
        m_sortOption = option;
        m_ascending = ascending;
        m_sortKey = attributeName(option);
        // The rows shown until the new order replaces them.
        const Rows shown = load();
        relayout(filtered());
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
    const qsizetype countBefore = m_rows.size();
    for (Platform::ManagedObject* object : changes.deleted) {
        removeSnippet(object);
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
        if (keys.intersects(placing)) {
            placeSnippet(snippet);
        } else if (Row* row = rowFor(snippet)) {
            if (const int at = int(m_rows.indexOf(row)); at >= 0)
                emit dataChanged(index(at), index(at));
        }
    }
    placeUnsaved();
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

void SnippetsListItemModel::placeUnsaved()
{
    const qsizetype countBefore = m_rows.size();
    m_unsaved.removeAll(nullptr);
    for (const QPointer<JtSnippet>& snippet : std::as_const(m_unsaved))
        placeSnippet(snippet);
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

} // namespace Quillet
