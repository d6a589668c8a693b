#pragma once

#include "Platform/Store/Predicate.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Preferences/SnippetSortOption.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class Defaults;
class ManagedObject;
class ManagedObjectContext;
class PersistentContainer;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtSnippet;
class NavigationModel;
class SettingsController;
class SnippetListModel;

// The rows of the snippet list for one library entry: a live query of the entry's snippets,
// narrowed by the stored search text and ordered by the one sort key of the preferences. It
// follows the context's change notifications row by row (inserts, removals, moves, changed
// data) and keeps persistent indexes across filter and sort changes, so a selection survives
// them. Values are read only for the rows a view asks about. With a container the entry's
// rows are read and sorted on a worker, so that a large library opens without holding up the
// window; the list is empty until they are in. Widget-free; main thread.
class SnippetsListItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SnippetRole = Qt::UserRole + 1, // JtSnippet*
        AbbreviationRole,               // QString, empty when none
        UseCountRole,                   // qint64
        TypeRole,                       // SnippetType as qint64
        TypeSymbolRole,                 // symbol name
        FolderTitleRole,                // the folder line's text
        FolderSymbolRole,               // the folder line's symbol
        DeletionDateRole,               // QDateTime, invalid outside the trash
        SizeRole,                       // formatted data size of an image snippet, else empty
        RowHeightRole,                  // int
    };

    struct Services {
        Platform::ManagedObjectContext* context;
        SettingsController& settings;
        // The standard user defaults, where the search text lives.
        Platform::Defaults& defaults;
        // The snippet menu's index, shared so that a keystroke is cheap.
        std::function<SnippetSearchIndex&()> index;
        NavigationModel& navigation;
        SnippetListModel& snippetList;
        // Null: the rows are read at once, with the context.
        Platform::PersistentContainer* container = nullptr;
    };
    static inline const QString searchTextKey = QStringLiteral("SnippetListSearchText");

    SnippetsListItemModel(Services services, JtCategory* category, QObject* parent = nullptr);
    ~SnippetsListItemModel() override;

    JtCategory* category() const { return m_category; }
    // Rows name their folder everywhere but in a folder.
    bool showCategory() const { return m_showCategory; }
    static int rowHeight(bool showCategory, bool image);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    JtSnippet* snippetAt(int row) const;
    // -1 when the snippet is not listed.
    int rowOf(const JtSnippet* snippet) const;
    // The listed snippets in order; makes every row's object.
    QList<JtSnippet*> snippets() const;

    QString searchText() const { return m_searchText; }
    // Stores the text and narrows the rows at once; the selection is pruned 0.1 s later.
    void setSearchText(const QString& text);
    // Whether the text filters: a text of blanks is no search.
    bool isSearching() const;
    // The summary line under the rows; empty while no search text is stored.
    QString footerText();

    SnippetSortOption sortOption() const { return m_sortOption; }
    bool ascending() const { return m_ascending; }

    // False until the rows read on a worker are in for the first time.
    bool isLoaded() const { return m_loaded; }

signals:
    // The rows read on a worker are in for the first time.
    void loaded();
    // A scroll request of the shared list model, resolved to a listed row 0.1 s after it was
    // made: the view puts the row at the top.
    void scrollRequested(int row);
    void footerTextChanged();

private:
    // The row as a screen reader reads it after the title.
    QString accessibleDescription(JtSnippet& snippet) const;
    // What a row is ordered by, read from the store without making the snippet.
    struct SortKey {
        enum Kind { Missing, Number, Text, Other } kind = Missing;
        double number = 0;
        QString text;
    };
    // One snippet of the entry: its key in the store, what its place and height depend on,
    // and the object once something has asked for it.
    struct Row {
        QUuid key;
        SortKey order;
        bool image = false;
        mutable QPointer<JtSnippet> snippet;
        quint64 matchedIn = 0; // the search that last matched it
    };
    using Rows = std::vector<std::unique_ptr<Row>>;
    // A row by its key; the key kept beside it, so that a pass in key order reads no row.
    struct KeyedRow {
        QUuid key;
        Row* row;
    };
    using KeyedRows = std::vector<KeyedRow>;
    // The entry's rows as read from the store, sorted, with their index by key.
    struct Read {
        Rows rows;
        KeyedRows byKey;
        bool ok = false;
    };
    struct Reading;

    static SortKey sortKey(const QVariant& value);
    static int compare(const SortKey& a, const SortKey& b);
    static bool before(const SortKey& a, const SortKey& b, bool ascending);
    bool before(const SortKey& a, const SortKey& b) const { return before(a, b, m_ascending); }
    JtSnippet* resolve(const Row& row) const;
    Row* rowFor(const Platform::ManagedObject* object) const;
    Row* rowFor(const QUuid& key) const;
    KeyedRows::const_iterator placeOf(const QUuid& key) const;

    static Read read(Platform::ManagedObjectContext* context, const Platform::Predicate& entry,
                     const QString& orderKey, bool ascending);
    // Reads the entry's rows again, at once or on a worker, and shows them in order.
    void reload();
    void startReading();
    void finishReading(const std::shared_ptr<Reading>& reading);
    void takeIn(Reading& reading);
    // Makes the rows read the entry's; answers the previous ones, which rows may still show.
    Rows adopt(Read read);
    // Brings the entry's rows to what changed while the worker read.
    // Answers the snippets placed again, whose match a search looks at again.
    QList<JtSnippet*> applyChangesMadeWhileReading();
    void noteChange(const Platform::ManagedObject* object);
    void makeIndexSoon();
    void showRows(const QList<Row*>& rows);
    QList<Row*> filtered() const;
    // Marks the rows of the matches; answers the mark.
    quint64 mark(const SnippetSearchIndex::Matches& matches) const;
    QList<Row*> marked(quint64 search) const;
    // Brings the rows to `rows`, an ordered subset of the entry's snippets, by row removals
    // and insertions (or one layout change when they would be too many).
    void applyFilter(const QList<Row*>& rows);
    void relayout(const QList<Row*>& rows);
    void sortPreferenceChanged();
    void serveScrollRequest();
    void onObjectsDidChange(const Platform::ObjectsDidChange& changes);
    bool belongsToEntry(JtSnippet* snippet) const;
    bool matchesSearch(JtSnippet* snippet) const;
    void removeSnippet(const Platform::ManagedObject* object);
    void removeFromEntry(const Row* row);
    void dropRow(int row);
    void placeSnippet(JtSnippet* snippet);
    // Puts the row of a snippet that belongs to the entry at the place of its sort key.
    Row* placeInEntry(JtSnippet* snippet);
    void placeUnsaved();

    Services m_services;
    QPointer<JtCategory> m_category;
    bool m_showCategory = true;
    Platform::Predicate m_entryPredicate;
    std::optional<Platform::Predicate> m_searchPredicate;
    QString m_searchText;
    SnippetSortOption m_sortOption = SnippetSortOption::creationDate;
    bool m_ascending = false;
    QString m_sortKey;
    QString m_storeIdentifier;
    Rows m_entry;               // every snippet of the entry, sorted
    // The same in the order of their keys: one block, and a search's matches by key merge
    // with it in one pass.
    KeyedRows m_byKey;
    // The archive size of each image row drawn so far: every paint asks, and an archive may hold
    // megabytes. Dropped when the snippet changes.
    mutable QHash<QUuid, qint64> m_imageBytes;
    mutable quint64 m_searchGeneration = 0;
    QList<Row*> m_rows; // those of the search
    QList<QPointer<JtSnippet>> m_unsaved;
    // The reading on a worker until it is taken in; what changed meanwhile, by key.
    std::shared_ptr<Reading> m_reading;
    QList<QUuid> m_changedWhileReading;
    QSet<QUuid> m_changedKeys;
    bool m_loaded = true;
    // A scroll request made before the rows were in.
    QPointer<JtSnippet> m_scrollTarget;
};

} // namespace Quillet
