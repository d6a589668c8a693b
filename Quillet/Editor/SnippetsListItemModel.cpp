/*
 * Lists the snippets of one library entry, sorted by the preferred attribute and narrowed by the
 * search text. Two lists carry this: m_entrySnippets holds what the entry contains in sort order,
 * and m_rows is the part of it that the views see, in the same order. A new search or sort order
 * recomputes the rows as a whole, through applyFilter() or relayout(); changes in the library are
 * worked in one snippet at a time by placeSnippet() and removeSnippet(). Scroll requests come from
 * the shared list model and are passed to the view after a short delay.
 */
#include "SnippetsListItemModel.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ValueComparison.h"
#include "Quillet/Library/EnumCases.h"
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

// A missing value sorts before any present one (0 - 1 = -1), and two missing ones are equal.
// Values that have no order between them count as equal too.
int compareSortValues(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return Platform::ValueComparison::order(a, b).value_or(0);
}

} // namespace

SnippetsListItemModel::SnippetsListItemModel(Services services, JtCategory* category, QObject* parent)
    : QAbstractListModel(parent), m_services(std::move(services)), m_category(category)
{
    if (category) {
        m_showCategory = category->type() != CategoryType::Folder;
        m_entryPredicate = category->snippetsPredicate();
    } else {
        // Without an entry nothing may be listed, so the predicate rejects every snippet.
        m_entryPredicate = Platform::Predicate::falsePredicate();
    }
    // The search text is kept in the defaults, so a new model starts with the search that was last
    // set.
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
        connect(m_services.context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &SnippetsListItemModel::onObjectsDidChange);
        // Placing comes before clearing: the other way round, the last changes to new snippets
        // would not reach the rows.
        connect(m_services.context, &Platform::ManagedObjectContext::didSave, this, [this] {
            placeUnsaved();
            m_unsaved.clear();
        });
        // Snippets added before this model existed, but not saved yet, have to be followed as
        // well.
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
    // Set directly, without row signals, as no view can be attached during construction.
    m_rows = filtered();
    // A request made before the list was shown is served now.
    serveScrollRequest();
}

SnippetsListItemModel::~SnippetsListItemModel() = default;

int SnippetsListItemModel::rowHeight(bool showCategory, bool image)
{
    // For example 22 for a plain row, 38 with an image, 42 with the folder shown and 58 with both.
    return (showCategory ? 42 : 22) + (image ? 16 : 0);
}

void SnippetsListItemModel::load()
{
    // Cleared before any early return, so a missing context or a failed read leaves an empty list
    // and not the previous one.
    m_entrySnippets.clear();
    if (!m_services.context || !m_category)
        return;
    const auto fetched = m_services.context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"), m_entryPredicate, {Platform::SortDescriptor{m_sortKey, m_ascending}}));
    if (!fetched) {
        Platform::Log::write(QStringLiteral("WARNING: the snippet list cannot read the library: ") +
                             fetched.error());
        return;
    }
    m_entrySnippets.reserve(fetched.value().size());
    for (Platform::ManagedObject* object : fetched.value())
        if (auto* snippet = qobject_cast<JtSnippet*>(object))
            m_entrySnippets.append(snippet);
}

bool SnippetsListItemModel::isSearching() const
{
    return !m_searchText.trimmed().isEmpty();
}

QList<JtSnippet*> SnippetsListItemModel::filtered() const
{
    if (!isSearching())
        return m_entrySnippets;
    const SnippetSearchIndex::Matches matches =
        m_services.index().matching(m_searchText, m_services.settings.searchScopes());
    QList<JtSnippet*> rows;
    // The rows are picked by walking the entry's list and not the matches, which keeps them in
    // sort order; applyFilter() depends on that.
    for (JtSnippet* snippet : m_entrySnippets)
        if (matches.contains(snippet))
            rows.append(snippet);
    return rows;
}

int SnippetsListItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

JtSnippet* SnippetsListItemModel::snippetAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int SnippetsListItemModel::rowOf(const JtSnippet* snippet) const
{
    return snippet ? int(m_rows.indexOf(snippet)) : -1;
}

Qt::ItemFlags SnippetsListItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant SnippetsListItemModel::data(const QModelIndex& index, int role) const
{
    JtSnippet* snippet = snippetAt(index.row());
    // A row can still point to a snippet that is no longer alive until the change notice removes
    // it; such a row answers with nothing.
    if (!snippet || !snippet->isAlive())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippet->title();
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

// Stores the text, filters the rows and trims the selection. Text of blanks alone is no search: it
// is stored, but all snippets of the entry stay listed.
void SnippetsListItemModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    // Has to be read before the text is replaced. Going from a search to an empty text still needs
    // the filter to run, to bring the hidden rows back.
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
        // The rows are looked up when the timer fires, so after fast typing each pending call
        // judges the selection by the latest results.
        QSet<JtSnippet*> kept;
        for (JtSnippet* snippet : m_services.navigation.selectedSnippets())
            if (m_rows.contains(snippet))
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

// Turns the current rows into `rows` by inserting and removing runs, so views keep selection and
// scroll position. With A B C D E in the entry, rows A B C and wanted B D, the walk finds: remove
// A at 0, remove C at 1, insert D at 1. Applied in that order, the list goes from A B C to B C,
// then B, then B D.
void SnippetsListItemModel::applyFilter(const QList<JtSnippet*>& rows)
{
    // Both lists keep the order of the entry's snippets: one walk finds the runs.
    struct Run {
        bool insert;
        int first;
        QList<JtSnippet*> snippets;
    };
    QList<Run> runs;
    qsizetype oldAt = 0, newAt = 0;
    int row = 0;
    for (JtSnippet* snippet : std::as_const(m_entrySnippets)) {
        const bool inOld = oldAt < m_rows.size() && m_rows[oldAt] == snippet;
        const bool inNew = newAt < rows.size() && rows[newAt] == snippet;
        // Each cursor advances only when its list contains this snippet; a bool adds 0 or 1.
        oldAt += inOld;
        newAt += inNew;
        // In both lists the snippet stays and takes up a row; in neither it takes up none.
        if (inOld == inNew) {
            row += inOld;
            continue;
        }
        // An insertion run grows at its end; a removal run stays where it began.
        const bool continues = !runs.isEmpty() && runs.last().insert == inNew &&
                               runs.last().first + (inNew ? int(runs.last().snippets.size()) : 0) == row;
        // An insertion run that began at row 2 and holds two snippets goes on at row 4. A removal
        // run at 2 goes on while the row is still 2, as removed rows are not counted.
        if (!continues)
            runs.append(Run{inNew, row, {}});
        runs.last().snippets.append(snippet);
        if (inNew)
            ++row;
    }
    // A cursor that did not reach its end met a snippet that is not in the entry's list or is out
    // of its order. The runs are then incomplete, and only a full layout change gives the wanted
    // rows.
    if (oldAt != m_rows.size() || newAt != rows.size() || runs.size() > largestRunCount) {
        relayout(rows);
        return;
    }
    // Runs are found front to back with rows counted as after the earlier runs, so they apply
    // in the same order.
    for (const Run& run : std::as_const(runs)) {
        const int last = run.first + int(run.snippets.size()) - 1;
        if (run.insert) {
            beginInsertRows({}, run.first, last);
            for (qsizetype i = 0; i < run.snippets.size(); ++i)
                m_rows.insert(run.first + i, run.snippets[i]);
            endInsertRows();
        } else {
            beginRemoveRows({}, run.first, last);
            m_rows.remove(run.first, run.snippets.size());
            endRemoveRows();
        }
    }
}

// Replaces all rows at once and carries the persistent indexes, and with them the views'
// selections, over to the new places.
void SnippetsListItemModel::relayout(const QList<JtSnippet*>& rows)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above, since views may create persistent indexes in response to
    // it.
    const QModelIndexList before = persistentIndexList();
    QHash<const JtSnippet*, int> place;
    place.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        place.insert(rows[i], i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // snippetAt() reads the old m_rows, so this loop has to finish before the list is
        // replaced. A snippet that is no longer listed gets an invalid index.
        const int row = place.value(snippetAt(index.row()), -1);
        after.append(row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    m_rows = rows;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SnippetsListItemModel::sortPreferenceChanged()
{
    const SnippetSortOption option = m_services.settings.snippetsSortOption();
    const bool ascending = m_services.settings.ascendingSnippetSortation();
    // A notice that changes neither value skips the new fetch, but the scroll request below is
    // still made.
    if (option != m_sortOption || ascending != m_ascending) {
        m_sortOption = option;
        m_ascending = ascending;
        m_sortKey = attributeName(option);
        load();
        relayout(filtered());
    }
    // The selection stays in view after the new order, once the list has settled.
    Platform::Dispatch::mainAfter(0.251, this, [this] {
        // The request goes through the shared list model, whose change signal leads back to
        // serveScrollRequest().
        m_services.snippetList.setScrollToNextSelection(m_services.navigation.firstSelectedSnippet());
    });
}

void SnippetsListItemModel::serveScrollRequest()
{
    JtSnippet* snippet = m_services.snippetList.scrollToNextSelection();
    if (!snippet)
        return;
    QPointer<JtSnippet> target(snippet);
    // The row is looked up when the delay is over, because rows may have moved, or the snippet may
    // have gone, by then.
    Platform::Dispatch::mainAfter(0.1, this, [this, target] {
        const int row = rowOf(liveObject(target));
        if (row >= 0)
            emit scrollRequested(row);
    });
    // Clearing the request keeps it from being served twice. Should this signal a change again,
    // the check for null above ends the second call.
    m_services.snippetList.setScrollToNextSelection(nullptr);
}

bool SnippetsListItemModel::belongsToEntry(JtSnippet* snippet) const
{
    // The predicate reads the object's attributes, so whether it is alive is tested first.
    return snippet->isAlive() && m_entryPredicate.evaluate(*snippet);
}

bool SnippetsListItemModel::matchesSearch(JtSnippet* snippet) const
{
    return !m_searchPredicate || m_searchPredicate->evaluate(*snippet);
}

// Binary search for the snippet's place by its current sort key. The list must be in order and
// must not contain the snippet itself, whose changed key could break that order; callers take it
// out first. For keys 2 4 4 7 ascending, a new 4 gets place 3, behind both equals; for 7 4 4 2
// descending it is also 3.
qsizetype SnippetsListItemModel::insertionPlace(const QList<JtSnippet*>& list, JtSnippet* snippet) const
{
    const QVariant key = snippet->primitiveValue(m_sortKey);
    // After its equals, as a fetch keeps the library's order among equal keys.
    const auto it =
        std::upper_bound(list.begin(), list.end(), key, [&](const QVariant& value, JtSnippet* other) {
            const int order = compareSortValues(value, other->primitiveValue(m_sortKey));
            return m_ascending ? order < 0 : order > 0;
        });
    return it - list.begin();
}

void SnippetsListItemModel::removeSnippet(Platform::ManagedObject* object)
{
    // The pointer is only compared, so any deleted object can be passed in, snippet or not. One
    // that is not in the entry's list has no row either.
    const qsizetype inEntry = m_entrySnippets.indexOf(object);
    if (inEntry < 0)
        return;
    m_entrySnippets.remove(inEntry);
    // The row is -1 when the search had hidden the snippet; dropRow() then does nothing.
    dropRow(int(m_rows.indexOf(object)));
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
    if (!snippet->isAlive()) {
        removeSnippet(snippet);
        return;
    }
    const bool belongs = belongsToEntry(snippet);
    const qsizetype inEntry = m_entrySnippets.indexOf(snippet);
    const int row = int(m_rows.indexOf(snippet));
    if (!belongs) {
        if (inEntry >= 0)
            removeSnippet(snippet);
        return;
    }
    if (inEntry >= 0)
        m_entrySnippets.remove(inEntry);
    // The entry's list takes the snippet even if the search hides it, so that it is there when the
    // search ends.
    m_entrySnippets.insert(insertionPlace(m_entrySnippets, snippet), snippet);
    const bool listed = matchesSearch(snippet);
    if (!listed) {
        dropRow(row);
        return;
    }
    QList<JtSnippet*> others = m_rows;
    // With the snippet taken out, the place found is its final row, which can be compared directly
    // with the present one.
    if (row >= 0)
        others.remove(row);
    const int target = int(insertionPlace(others, snippet));
    if (row < 0) {
        beginInsertRows({}, target, target);
        m_rows.insert(target, snippet);
        endInsertRows();
    } else if (target != row) {
        // beginMoveRows() counts the destination before the move, while QList::move() takes the
        // final position. From row 1 to 3 Qt is told 4; from row 3 to 1 it is told 1.
        beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
        m_rows.move(row, target);
        endMoveRows();
    } else {
        // The place is unchanged, but the shown values may not be, so the row is drawn again.
        emit dataChanged(index(row), index(row));
    }
}

// Works a notice of the library into both lists: deletions, then insertions, then updates, and at
// last the unsaved snippets again.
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
        } else if (const int row = rowOf(snippet); row >= 0) {
            // Other attributes cannot move or hide a snippet, so redrawing its row is enough.
            emit dataChanged(index(row), index(row));
        }
    }
    placeUnsaved();
    // The footer names the number of results, so it is announced when that number changed and a
    // search text is set.
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

// The context reports no changes of snippets inserted since the last save, so they are
// placed again at every notice and once saved.
void SnippetsListItemModel::placeUnsaved()
{
    const qsizetype countBefore = m_rows.size();
    // Weak pointers turn null when their snippet is destroyed; they are dropped first because
    // placeSnippet() dereferences its argument.
    m_unsaved.removeAll(nullptr);
    for (const QPointer<JtSnippet>& snippet : std::as_const(m_unsaved))
        placeSnippet(snippet);
    if (m_rows.size() != countBefore && !m_searchText.isEmpty())
        emit footerTextChanged();
}

} // namespace Quillet
