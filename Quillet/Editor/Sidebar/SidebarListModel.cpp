/*
 * Presents the library's categories as a two-level tree, with section headers on top and entries
 * below them, and carries out what the sidebar's menu, rename and drag ask for. Rows come from a
 * fetch that is grouped by source; when the context reports changes, the shown rows are altered
 * step by step to match a new fetch, so views keep their persistent indexes. Selection runs both
 * ways between this model and the navigation model, and each side is compared before it is
 * written, which ends the loop. One flag mutes both the selection passed on and the redraws of
 * single rows while folders are being renumbered. Menu commands mostly hand the category to the
 * navigation, sheets or persistence services.
 */
#include "SidebarListModel.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Settings/Recorder/ShortcutKeys.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace Quillet {

namespace {

bool touchesAny(const QSet<QString>& keys, std::initializer_list<const char*> wanted)
{
    // The result is false when no wanted key is in the set, and so also for an empty set.
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const char* key) { return keys.contains(QLatin1String(key)); });
}

// The snippet attributes an entry's count is read from (its snippets predicate).
const QSet<QString>& countKeys(CategoryType type)
{
    // The sets are static because callers get a reference. A change of "category" alone makes All
    // Snippets, folders and Popular stale but not Trash, while "formatted" touches only the four
    // kinds that share ofType. An entry with the empty set is never counted again because of a
    // snippet.
    static const QSet<QString> none;
    static const QSet<QString> filed{QStringLiteral("category"), QStringLiteral("deletionDate")};
    static const QSet<QString> popular{QStringLiteral("useCount"), QStringLiteral("category"),
                                       QStringLiteral("deletionDate")};
    static const QSet<QString> ofType{QStringLiteral("formatted"), QStringLiteral("deletionDate")};
    static const QSet<QString> trashed{QStringLiteral("deletionDate")};
    switch (type) {
    case CategoryType::AllSnippets:
    case CategoryType::Folder: return filed;
    case CategoryType::Popular: return popular;
    case CategoryType::PlainText:
    case CategoryType::Formatted:
    case CategoryType::Image:
    case CategoryType::Code: return ofType;
    case CategoryType::Trash: return trashed;
    case CategoryType::Macros:
    case CategoryType::SharedFolder: return none;
    }
    return none;
}

// A snippet that comes or goes can change every count.
const QSet<QString>& allCountKeys()
{
    // The union of these two sets also covers filed and trashed, whose keys are all in popular. A
    // key added to another set must be found in this union too, because libraryChanged drops every
    // key that is not in it.
    static const QSet<QString> all = countKeys(CategoryType::Popular) + countKeys(CategoryType::Code);
    return all;
}

} // namespace

SidebarListModel::SidebarListModel(Services services, QObject* parent)
    : QAbstractItemModel(parent), m_services(std::move(services))
{
    // The caller may leave out the text function; the default set here lets shortcutText() call it
    // without a check.
    if (!m_services.shortcutText)
        m_services.shortcutText = [](const KeyboardShortcut& shortcut) {
            return ShortcutKeys::displayText(shortcut, nullptr);
        };
    // With no context there is nothing to listen to, and fetchSections() gives an empty list, so
    // the model stays empty.
    if (Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext())
        connect(context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &SidebarListModel::libraryChanged);
    connect(&m_services.navigation, &NavigationModel::selectedCategoryChanged, this,
            &SidebarListModel::navigationSelectionChanged);
    m_sections = fetchSections();
    for (const Section& section : m_sections)
        for (const QPointer<JtCategory>& row : section.rows)
            observe(row.data());
    // A window opened again shows the entry that is selected already.
    m_selected = m_services.navigation.selectedCategory();
}

SidebarListModel::~SidebarListModel() = default;

int SidebarListModel::sourcePosition(SourceType source)
{
    // The order of the enum's cases is the order of the sections on screen and also the basis of
    // the ids in entry indexes. The source must be one of the listed cases, since callers use the
    // result as a list position.
    const auto& all = EnumCases<SourceType>::all;
    return int(std::find(all.begin(), all.end(), source) - all.begin());
}

int SidebarListModel::sectionRow(SourceType source) const
{
    // Empty sections are not kept, so a section's row can be lower than its source position. -1
    // means that the source has no section now.
    for (int row = 0; row < m_sections.size(); ++row)
        if (m_sections[row].source == source)
            return row;
    return -1;
}

QModelIndex SidebarListModel::index(int row, int column, const QModelIndex& parent) const
{
    // There is one column; a view that asks for another gets an invalid index.
    if (column != 0 || row < 0)
        return {};
    // Id 0 marks a section header. Entries never have it, because theirs start at 1.
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= m_sections.size())
        return {};
    const Section& section = m_sections[parent.row()];
    if (row >= section.rows.size())
        return {};
    // The id holds the section's source position plus one, not its row. An entry of the third
    // source has id 3 even if its section is at row 1, so the id stays right when a section above
    // it comes or goes.
    return createIndex(row, 0, quintptr(sourcePosition(section.source) + 1));
}

QModelIndex SidebarListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the encoding of index(): id 3 is case 2 of the enum, whose present row is then looked
    // up. If that section has gone, the parent is invalid.
    const int row = sectionRow(EnumCases<SourceType>::all[child.internalId() - 1]);
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int SidebarListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    // Entries are leaves, so anything with an id other than 0 has no rows.
    if (parent.internalId() != 0 || parent.row() >= m_sections.size())
        return 0;
    return int(m_sections[parent.row()].rows.size());
}

int SidebarListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

JtCategory* SidebarListModel::category(const QModelIndex& index) const
{
    // A header has no parent and so gives null. A row past the end gives value() an empty pointer
    // instead of reading outside the list.
    const QModelIndex section = parent(index);
    if (!section.isValid())
        return nullptr;
    return liveObject(m_sections[section.row()].rows.value(index.row()));
}

QModelIndex SidebarListModel::indexOf(JtCategory* category) const
{
    if (!category)
        return {};
    // Searches by pointer through every section, so it can be asked about an entry that was just
    // removed; the answer is then an invalid index, which rowsChanged() ignores.
    for (int s = 0; s < m_sections.size(); ++s) {
        const qsizetype row = m_sections[s].rows.indexOf(category);
        if (row >= 0)
            return index(int(row), 0, index(s, 0));
    }
    return {};
}

QModelIndex SidebarListModel::sectionIndex(SourceType source) const
{
    const int row = sectionRow(source);
    return row < 0 ? QModelIndex() : index(row, 0);
}

QList<JtCategory*> SidebarListModel::folders() const
{
    // The result has the order of the shown rows, which moveFolders() relies on to turn positions
    // into objects.
    QList<JtCategory*> result;
    const int row = sectionRow(SourceType::Folders);
    if (row >= 0)
        for (const QPointer<JtCategory>& folder : m_sections[row].rows)
            if (JtCategory* live = liveObject(folder))
                result.append(live);
    return result;
}

QString SidebarListModel::shortcutText(JtCategory* category) const
{
    const auto keyCode = category->shortcutKeyCode();
    const auto flags = category->shortcutModifierFlags();
    // A key without modifiers, or modifiers without a key, counts as no shortcut and shows no
    // badge.
    if (!keyCode || !flags)
        return {};
    return m_services.shortcutText(KeyboardShortcut{*keyCode, *flags});
}

QVariant SidebarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        if (index.row() >= m_sections.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Quillet::title(m_sections[index.row()].source);
        case IsSectionRole:
            return true;
        default:
            return {};
        }
    }
    // From here the index is an entry's. One whose object is no longer live answers every role
    // with nothing.
    JtCategory* entry = category(index);
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry->title();
    case Qt::AccessibleTextRole: {
        const qint64 count = entry->numberOfSnippets();
        // One and many are separate texts so each can be translated as a whole. A count of 0 is
        // not read out, just as CountTextRole shows no number for it.
        if (count == 1)
            return tr("%1, %2 snippet").arg(entry->title(), QLocale().toString(count));
        return count > 0 ? tr("%1, %2 snippets").arg(entry->title(), QLocale().toString(count))
                         : entry->title();
    }
    case CategoryRole:
        return QVariant::fromValue<QObject*>(entry);
    case IsSectionRole:
        return false;
    case SymbolRole:
        return systemImage(entry->type());
    case IsFolderRole:
        return entry->type() == CategoryType::Folder;
    case CountTextRole: {
        const qint64 count = entry->numberOfSnippets();
        return count > 0 ? QLocale().toString(count) : QString();
    }
    case ShortcutTextRole:
        return entry->type() == CategoryType::Folder ? shortcutText(entry) : QString();
    case TargetedRole:
        // The first test keeps an unset target from being compared at all.
        return m_targeted && m_targeted.data() == entry;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers are enabled but cannot be selected, dragged or dropped on.
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;
    JtCategory* entry = category(index);
    if (!entry)
        return Qt::NoItemFlags;
    // Each live entry can take a drop, whereas only folders can be renamed or dragged to another
    // place.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (entry->type() == CategoryType::Folder)
        result |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return result;
}

bool SidebarListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    JtCategory* entry = category(index);
    // The type is tested here as well as in flags(), because setData() can be called without
    // asking for the flags first.
    if (role != Qt::EditRole || !entry || entry->type() != CategoryType::Folder)
        return false;
    commitRename(entry, value.toString());
    return true;
}

JtCategory* SidebarListModel::selectedCategory() const
{
    return liveObject(m_selected);
}

void SidebarListModel::setSelectedCategory(JtCategory* category)
{
    // Ends the loop between the two models: a value that comes back unchanged emits nothing.
    if (selectedCategory() == category)
        return;
    // Stored before the signal, so a slot that reads selectedCategory() gets the new entry.
    m_selected = category;
    emit selectedCategoryChanged();
    // During a reorder the list drops its selection for itself only; the navigation model must not
    // take that for the user's choice.
    if (m_doNotSyncSelectedCategory)
        return;
    m_services.navigation.setSelectedCategory(category, NavigationModel::SelectionOrigin::List);
    // A click the navigation model took for an echo leaves its entry selected: show that one.
    navigationSelectionChanged();
}

void SidebarListModel::navigationSelectionChanged()
{
    // Only reads from the navigation model and never writes back to it. After an ordinary click
    // both already agree and this returns at once.
    JtCategory* wanted = m_services.navigation.selectedCategory();
    if (wanted == selectedCategory())
        return;
    m_selected = wanted;
    emit selectedCategoryChanged();
}

void SidebarListModel::commitRename(JtCategory* category, const QString& title)
{
    if (!category || !category->isAlive())
        return;
    // The title is stored first, so whatever reacts to the selection below finds the new name.
    // Renaming a folder also selects it.
    category->setTitle(title);
    // The user's own choice: it must not be taken for the echo of an earlier change.
    m_services.navigation.setSelectedCategory(category, NavigationModel::SelectionOrigin::Program);
    rowsChanged(indexOf(category));
}

QList<int> SidebarListModel::movedOrder(int count, QList<int> rows, int destination)
{
    // Gives the new order as a list of old rows, a permutation of 0 to count - 1. Duplicates and
    // rows out of range have to go first: a duplicate would put one folder at two positions, and
    // either kind would spoil the subtraction below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    destination = std::clamp(destination, 0, count);
    QList<int> rest;
    for (int row = 0; row < count; ++row)
        if (!rows.contains(row))
            rest.append(row);
    // The destination is a gap counted while the moved rows are still in place, so those above it
    // are subtracted. With count 5, rows 1 and 3 and destination 4, rest is 0, 2, 4 and before is
    // 2; the rows go in after two of the rest, giving 0, 2, 1, 3, 4. As the rows are distinct and
    // not negative, before never exceeds the destination.
    const auto before =
        std::count_if(rows.begin(), rows.end(), [destination](int row) { return row < destination; });
    QList<int> order = rest.mid(0, destination - before);
    order += rows;
    order += rest.mid(destination - before);
    return order;
}

bool SidebarListModel::moveFolders(const QModelIndex& section, const QList<int>& rows, int destination)
{
    // Only the Folders header is accepted as the drop's parent; a drop into another section
    // changes nothing.
    if (!section.isValid() || section != sectionIndex(SourceType::Folders) || rows.isEmpty())
        return false;
    const QList<JtCategory*> present = folders();
    // Tested before anything is touched, so a refusal leaves the selection, the positions and the
    // flag as they were.
    if (present.size() > maximumFolders) {
        Platform::Log::write(QStringLiteral("ERROR: #fldSort - Too many folders to number: ") +
                             QString::number(present.size()));
        return false;
    }
    // While this is set, clearing the selection stays within the list and categoryAnnounced()
    // ignores the signals of the renumbered folders. It must be lowered again on every way out
    // from here.
    m_doNotSyncSelectedCategory = true;
    setSelectedCategory(nullptr);
    // order[position] is the old row of the folder that belongs at position, so the loop writes 0,
    // 1, 2 and so on without gaps.
    const QList<int> order = movedOrder(int(present.size()), rows, destination);
    // Every folder gets its position, also those that stayed where they were.
    for (int position = 0; position < order.size(); ++position)
        present[order[position]]->setSort(position);
    m_doNotSyncSelectedCategory = false;
    // Fetches in the new sort order and moves the shown rows to match.
    rebuild();
    return true;
}

QList<SidebarListModel::RowAction> SidebarListModel::menuActions(JtCategory* category)
{
    if (!category || !category->isAlive())
        return {};
    switch (category->type()) {
    case CategoryType::Folder:
        return {RowAction::AddFolder, RowAction::Separator, RowAction::Rename, RowAction::Settings,
                RowAction::Export,    RowAction::Separator, RowAction::Delete};
    case CategoryType::Trash:
        return {RowAction::EmptyTrash};
    case CategoryType::Macros:
    case CategoryType::SharedFolder:
        return {};
    // The remaining kinds are built-in lists that can be exported but not renamed, set up or
    // deleted.
    default:
        return {RowAction::Export};
    }
}

QString SidebarListModel::actionTitle(RowAction action)
{
    switch (action) {
    case RowAction::AddFolder:
        return tr("Add Folder");
    case RowAction::Separator:
        return {};
    case RowAction::Rename:
        return tr("Rename");
    case RowAction::Settings:
        return tr("Settings");
    case RowAction::Export:
        return tr("Export\u2026");
    case RowAction::Delete:
        return tr("Delete");
    case RowAction::EmptyTrash:
        return emptyTrashLabel();
    }
    return {};
}

QString SidebarListModel::actionSymbol(RowAction action)
{
    switch (action) {
    case RowAction::AddFolder:
        return QStringLiteral("folder.badge.plus");
    case RowAction::Separator:
        return {};
    case RowAction::Rename:
        return QStringLiteral("pencil");
    case RowAction::Settings:
        return QStringLiteral("slider.horizontal.3");
    case RowAction::Export:
        return QStringLiteral("square.and.arrow.up");
    case RowAction::Delete:
    case RowAction::EmptyTrash:
        return QStringLiteral("trash");
    }
    return {};
}

QString SidebarListModel::emptyTrashLabel()
{
    // The word is the entry's name in every language; only the marks follow the locale.
    const QString quoted = QLocale().quoteString(QStringLiteral("Trash"));
    return tr("Permanently delete all snippets in %1").arg(quoted);
}

void SidebarListModel::perform(RowAction action, JtCategory* category)
{
    switch (action) {
    case RowAction::AddFolder:
        addFolder();
        return;
    case RowAction::Separator:
        return;
    case RowAction::Rename:
        // Only asks for the title field to be opened; the new title arrives later through
        // setData(). An entry without a row gives no signal.
        if (const QModelIndex index = indexOf(category); index.isValid())
            emit renameRequested(index);
        return;
    case RowAction::Settings:
        m_services.sheets.setCategoryBeingEdited(category);
        return;
    case RowAction::Export:
        exportEntrySnippets(category);
        return;
    case RowAction::Delete:
        // Marks the folder for deletion in the navigation model; nothing is deleted here.
        m_services.navigation.setCategoryBeingDeleted(category);
        return;
    case RowAction::EmptyTrash:
        emptyTrash();
        return;
    }
}

void SidebarListModel::addFolder()
{
    // No row is inserted here. Rows are added when the context reports a new category and
    // libraryChanged() rebuilds the list.
    m_services.persistence.addFolder({});
}

bool SidebarListModel::emptyTrash()
{
    // The result is true only when the user agreed and the trash was emptied. No context, a failed
    // count, an empty trash and a refusal all give false and delete nothing.
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context)
        return false;
    // Counted first so that the question can name the number, and so that an empty trash asks
    // nothing.
    const auto counted = context->count(Platform::FetchRequest(
        QStringLiteral("Snippet"), Platform::Predicate::format(u"(deletionDate != nil)")));
    if (!counted) {
        Platform::Log::write(QStringLiteral("ERROR: #erivvFF - ") + counted.error());
        return false;
    }
    const qsizetype count = counted.value();
    if (count == 0)
        return false;
    const QString question =
        count == 1 ? tr("Permanently delete 1 snippet in the Trash?")
                   : tr("Permanently delete %1 snippets in the Trash?").arg(QLocale().toString(count));
    // Without a confirm function the answer is taken as no, so snippets are never deleted unasked.
    if (!m_services.confirm || !m_services.confirm(question, tr("This cannot be undone.")))
        return false;
    m_services.persistence.emptyTrash();
    // Gone for good, so in the store at once: a later deferred save could still fail or be lost.
    m_services.persistence.save();
    return true;
}

void SidebarListModel::exportEntrySnippets(JtCategory* category)
{
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!category || !context)
        return;
    // Uses the entry's own predicate, so one path serves folders and built-in lists alike. A
    // failed fetch is logged and leaves the navigation model untouched.
    const auto found =
        context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"), category->snippetsPredicate()));
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #expFold - ") + found.error());
        return;
    }
    const QList<JtSnippet*> snippets = objectsOfClass<JtSnippet>(found.value());
    // The snippets are set before the flag, so whatever reacts to the flag finds the right set.
    m_services.navigation.setSnippetsToExport(QSet<JtSnippet*>(snippets.begin(), snippets.end()));
    m_services.navigation.setExportingSnippets(true);
}

void SidebarListModel::setTargetedCategory(JtCategory* category)
{
    if (m_targeted == category)
        return;
    // The old target is kept because two rows change: one loses the highlight and the other gains
    // it. Both are announced after the switch, since data() compares with m_targeted. Null clears
    // the highlight.
    const QPointer<JtCategory> old = m_targeted;
    m_targeted = category;
    rowsChanged(indexOf(old.data()));
    rowsChanged(indexOf(category));
}

void SidebarListModel::rowsChanged(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

void SidebarListModel::observe(JtCategory* category)
{
    // Its row redraws when a value or its count changes, saved or not.
    connect(category, &JtCategory::objectWillChange, this, &SidebarListModel::categoryAnnounced,
            Qt::UniqueConnection);
    // rebuild() calls this again for rows it has observed before; without UniqueConnection each
    // rebuild would add one more redraw per signal. Qt can recognise the repeat because the slot
    // is a member function and not a lambda.
    connect(category, &Platform::ManagedObject::didChange, this, &SidebarListModel::categoryAnnounced,
            Qt::UniqueConnection);
}

void SidebarListModel::categoryAnnounced()
{
    // A reorder numbers every folder and redraws the list once at its end.
    if (m_doNotSyncSelectedCategory)
        return;
    // The entry is known only as the signal's sender, so this does nothing when called directly.
    if (auto* entry = qobject_cast<JtCategory*>(sender()))
        rowsChanged(indexOf(entry));
}

QList<SidebarListModel::Section> SidebarListModel::fetchSections() const
{
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context)
        return {};
    const auto found =
        context->fetch(Platform::FetchRequest(QStringLiteral("Category"), {}, JtCategory::sortDescriptors()));
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #sdbFetch - ") + found.error());
        // Hands back what is shown now, so that a failed fetch does not empty the sidebar.
        return m_sections;
    }
    QList<Section> sections;
    // Every source gets a section at first, so that sourcePosition() can serve as the list
    // position below. Empty ones may be dropped only after all entries are filed, or those
    // positions would shift.
    for (SourceType source : EnumCases<SourceType>::all)
        sections.append(Section{source, {}});
    for (JtCategory* entry : objectsOfClass<JtCategory>(found.value()))
        sections[sourcePosition(entry->sourceType())].rows.append(entry);
    sections.removeIf([](const Section& section) { return section.rows.isEmpty(); });
    return sections;
}

void SidebarListModel::rebuild()
{
    // Works in three steps: remove what went away, insert what is new, then put the rows in order.
    // Each removal and insertion is announced on its own, between its begin and end calls, so
    // selection and open branches in the views survive.
    const QList<Section> wanted = fetchSections();
    const auto wantedSection = [&wanted](SourceType source) -> const Section* {
        for (const Section& section : wanted)
            if (section.source == source)
                return &section;
        return nullptr;
    };
    // Rows and sections that went away.
    for (int s = int(m_sections.size()) - 1; s >= 0; --s) {
        const Section* target = wantedSection(m_sections[s].source);
        // Sections are walked from the last to the first, as are the rows below, so a removal does
        // not shift those still to be visited.
        if (!target) {
            beginRemoveRows({}, s, s);
            m_sections.removeAt(s);
            endRemoveRows();
            continue;
        }
        QList<QPointer<JtCategory>>& rows = m_sections[s].rows;
        for (int r = int(rows.size()) - 1; r >= 0; --r) {
            // An entry that changed its source is missing from this section's target, so it is
            // removed here and inserted under its new section in the next step.
            if (liveObject(rows[r]) && target->rows.contains(rows[r]))
                continue;
            beginRemoveRows(index(s, 0), r, r);
            rows.removeAt(r);
            endRemoveRows();
        }
    }
    // New sections, then new rows at the end of theirs; the order is put right below.
    for (const Section& section : wanted) {
        int row = sectionRow(section.source);
        if (row < 0) {
            // The new section goes after all present ones of a lower source position. With
            // positions 0 and 2 shown, position 1 has one before it and is inserted at row 1.
            row = int(std::count_if(m_sections.begin(), m_sections.end(), [&](const Section& present) {
                return sourcePosition(present.source) < sourcePosition(section.source);
            }));
            beginInsertRows({}, row, row);
            // The section arrives with its rows already filled and in order, so they need no
            // insertions of their own.
            m_sections.insert(row, section);
            endInsertRows();
            continue;
        }
        QList<QPointer<JtCategory>>& rows = m_sections[row].rows;
        for (const QPointer<JtCategory>& entry : section.rows) {
            if (rows.contains(entry))
                continue;
            // For an append, first and last are both the present size, the row the entry will
            // have.
            beginInsertRows(index(row, 0), int(rows.size()), int(rows.size()));
            rows.append(entry);
            endInsertRows();
        }
    }
    for (const Section& section : m_sections)
        for (const QPointer<JtCategory>& entry : section.rows)
            observe(entry.data());
    // By now both lists hold the same sections and the same entries in each, so only the order can
    // differ and wantedSection() finds every section.
    const bool reordered = std::any_of(m_sections.begin(), m_sections.end(), [&](const Section& present) {
        return present.rows != wantedSection(present.source)->rows;
    });
    if (!reordered)
        return;
    emit layoutAboutToBeChanged();
    QModelIndexList from, to;
    // Runs while m_sections still has the old order, because category() has to find which entry
    // each index meant. If A, B, C becomes C, A, B, an index on C goes from row 2 to row 0.
    for (const QModelIndex& old : persistentIndexList()) {
        // Headers stay where they are in this step, so their indexes need no change.
        if (old.internalId() == 0)
            continue;
        JtCategory* entry = category(old);
        from.append(old);
        // Stays invalid when the entry is no longer live, which makes the views drop that index.
        to.append(QModelIndex());
        if (entry) {
            const Section* target = wantedSection(m_sections[old.parent().row()].source);
            to.last() = createIndex(int(target->rows.indexOf(entry)), 0, old.internalId());
        }
    }
    // Only now do the rows take their new order; the old indexes are then swapped for the new ones
    // before the views are told.
    for (Section& present : m_sections)
        present.rows = wantedSection(present.source)->rows;
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void SidebarListModel::libraryChanged(const Platform::ObjectsDidChange& changes)
{
    bool restructure = false;
    // What changed of the snippets: only entries whose count reads one of these are counted again,
    // so an expansion (a use count) re-reads Most Popular alone.
    QSet<QString> staleKeys;
    QList<JtCategory*> touched;
    const auto membership = [&](Platform::ManagedObject* object) {
        if (auto* entry = qobject_cast<JtCategory*>(object)) {
            restructure = true;
            // Changes of an entry not saved yet come as its insertion.
            touched.append(entry);
        } else if (qobject_cast<JtSnippet*>(object)) {
            // Which lists held the snippet is not looked up; all keys are marked, so each entry
            // that counts snippets is counted again.
            staleKeys += allCountKeys();
        }
    };
    for (Platform::ManagedObject* object : changes.inserted)
        membership(object);
    for (Platform::ManagedObject* object : changes.deleted)
        membership(object);
    for (const auto& [object, keys] : changes.updated) {
        if (auto* entry = qobject_cast<JtCategory*>(object)) {
            // Only these keys call for a new fetch. Another change, such as a title, just redraws
            // the entry's row.
            restructure |= touchesAny(keys, {"sourceType", "sort", "type"});
            touched.append(entry);
        } else if (qobject_cast<JtSnippet*>(object)) {
            // Keys that no count depends on drop out here, so editing a snippet's other values
            // recounts nothing.
            staleKeys += keys & allCountKeys();
        }
    }
    // Comes before the counts and redraws, so that these work on the final rows. A deleted entry
    // in touched is then no longer found and is passed over.
    if (restructure)
        rebuild();
    if (!staleKeys.isEmpty())
        countAgain(staleKeys);
    for (JtCategory* entry : touched)
        rowsChanged(indexOf(entry));
}

void SidebarListModel::countAgain(const QSet<QString>& staleKeys)
{
    for (int s = 0; s < m_sections.size(); ++s) {
        const QList<QPointer<JtCategory>>& rows = m_sections[s].rows;
        for (int r = 0; r < rows.size(); ++r) {
            JtCategory* live = liveObject(rows[r]);
            if (!live || !countKeys(live->type()).intersects(staleKeys))
                continue;
            // The stored number is cleared before the row is announced, because a view may read
            // the count again at once.
            live->setCachedNumberOfSnippets(std::nullopt);
            rowsChanged(index(r, 0, index(s, 0)));
        }
    }
}

} // namespace Quillet
