#pragma once

#include "Quillet/Preferences/SearchScopes.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class PersistentContainer;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtCategory;
class JtSnippet;

// The snippet menu's search over a library of any size, as a keystroke needs it: a case-folded
// copy of every snippet's title, abbreviation and plain text, kept current by the context's
// change notifications. It answers exactly what the fetch "live snippets (only those of
// `folder` when given) whose title, abbreviation or plain text CONTAINS[c] the text, sorted by
// folder title, at most `limit`" answers, without reading a snippet's stored values. It keeps
// values by snippet key, not objects: the objects are made only for the results handed out.
class SnippetSearchIndex : public QObject {
    Q_OBJECT
public:
    // `context` is the view context. With `container` the index reads the library on a worker
    // with a background context, so that making it never holds up the program; without one it
    // reads it at once. A search made before the worker is done waits for it.
    explicit SnippetSearchIndex(Platform::ManagedObjectContext* context,
                                Platform::PersistentContainer* container = nullptr, QObject* parent = nullptr);
    ~SnippetSearchIndex() override;

    // `text` as typed; no text (or an empty one) is no search: every live snippet (of the
    // folder) qualifies. Snippets in the trash or in a Public folder never do, also with a
    // folder. Ties in folder title keep the library's order.
    QList<JtSnippet*> search(const std::optional<QString>& text, SearchScopes scopes, JtCategory* folder,
                             qsizetype limit = 40);

    // The number of snippets; waits for the reading.
    qsizetype size();
    // Whether every snippet has been read and laid out: a search now reads nothing.
    bool isReady() const;
    // Whether the worker's reading is still to be taken in: a search now waits for it.
    bool isReading() const { return m_reading != nullptr; }

    // Which snippets hold `text` in one of the scopes, in or out of the trash and of any
    // folder: for lists that filter rows of their own. An empty text or no scope matches
    // nothing. Valid until the library next changes.
    class Matches {
    public:
        bool contains(const QUuid& key) const;
        bool contains(const Platform::ManagedObject* snippet) const;
        // The keys of the matching snippets, in the library's order.
        const QList<QUuid>& keys() const { return m_keys; }
        // The same keys in the order of QUuid's operator<.
        const std::vector<QUuid>& sortedKeys() const { return m_sorted; }
        // The same as objects of the view context: makes every one of them.
        QList<const Platform::ManagedObject*> snippets() const;

    private:
        friend class SnippetSearchIndex;
        QList<QUuid> m_keys;
        std::vector<QUuid> m_sorted;
        QPointer<Platform::ManagedObjectContext> m_context;
        QString m_storeIdentifier;
    };
    Matches matching(const QString& text, SearchScopes scopes);

signals:
    // The worker's reading has been taken in (between events, never inside a search).
    void readingTakenIn();

private:
    // One searched value, folded: a place in its corpus, or a newer value not yet laid out
    // there. Keeping no other copy halves the index's memory.
    struct Field {
        qsizetype start = 0;
        qint32 length = 0; // in the units of its layout
        bool missing = true;
        bool wide = false;              // laid out as UTF-16, else as UTF-8
        std::unique_ptr<QString> newer; // when set, the value (not laid out yet)
    };
    struct Entry {
        QUuid key;
        bool present = false; // false once removed
        bool inTrash = false;
        bool dirty = false; // changed since the corpora were laid out
        qint32 folder = 0;  // in m_folders; 0: none
        Field title, abbreviation, plainText;
    };
    // One scope's texts end to end, each followed by a NUL, so that a search is one pass over
    // memory. Texts are kept as UTF-8, where a substring search runs over bytes and most texts
    // take half the room; the rare ones that are not valid UTF-16 (a lone surrogate) stay as
    // they are, since UTF-8 cannot hold them.
    struct Layout {
        std::vector<qsizetype> starts; // where each text starts
        std::vector<qint32> owners;    // its entry
    };
    struct Corpus {
        QByteArray utf8;
        Layout utf8Layout;
        QString wide;
        Layout wideLayout;
    };
    // An entry by key: sorted, searched by halves (one block of memory, not a hash node per
    // snippet).
    struct KeyPlace {
        QUuid key;
        qint32 entry = 0;
    };
    // What a reading of the whole library gives, made on a worker or at once.
    struct Contents {
        std::vector<Entry> entries;
        std::vector<KeyPlace> places;
        std::vector<QUuid> folderKeys; // [0] is no folder
        Corpus titles, abbreviations, texts;
        bool read = false;
    };
    struct Reading;
    // A folded search text, and whether it can be looked for in the UTF-8 texts as bytes: it
    // holds no NUL (that ends each text) and is valid UTF-16.
    struct Needle {
        QString text;
        QByteArray utf8;
        bool bytewise = false;
    };
    static Contents read(Platform::ManagedObjectContext* context);
    void readOnWorker(Platform::PersistentContainer* container);
    void waitForReading();
    void adopt(Contents contents);
    void onObjectsDidChange(const Platform::ObjectsDidChange& changes);
    void refreshUnsaved();
    static Needle needleFor(const QString& typed);
    static QAnyStringView valueOf(const Field& field, const Corpus& corpus);
    static bool holds(const Field& field, const Corpus& corpus, const Needle& needle);
    // Answers whether the stored value differs from the field's; the field then holds it.
    static bool update(Field& field, const Corpus& corpus, const QVariant& stored);
    static void layOut(std::vector<Entry>& entries, Corpus& corpus, Field Entry::*member);
    // Lays the value out at the end of the corpus.
    static void place(Field& field, Corpus& corpus, std::size_t owner, QStringView text);
    static std::vector<KeyPlace> placesOf(const std::vector<Entry>& entries);
    // The entry of a present snippet.
    std::optional<std::size_t> entryOf(const QUuid& key) const;
    void rebuildCorpora();
    // Marks the entries whose text in one of the scopes of `raw` holds the folded needle.
    void markMatches(const Needle& needle, qint64 raw, std::vector<quint8>& matched) const;
    void markMatchesAgain(const Needle& needle, qint64 raw, std::vector<quint8>& matched);
    bool holdsInScopes(std::size_t entry, const Needle& needle, qint64 raw) const;
    static void scan(const Corpus& corpus, const Needle& needle, std::vector<quint8>& matched);
    JtSnippet* snippetFor(const QUuid& key) const;
    qint32 folderIndex(JtCategory* category);
    // Brings the snippet's entry to its values: made, updated or removed.
    void snippetChanged(const QUuid& key, JtSnippet* snippet);
    // Answers whether anything the search looks at changed.
    bool refresh(Entry& entry, JtSnippet& snippet);
    void entryChanged(std::size_t entry);
    void remove(const QUuid& key);
    void compact();

    Platform::ManagedObjectContext* m_context;
    QString m_storeIdentifier;
    // The reading on a worker until it has been taken in; changes meanwhile are noted by key
    // (in the order they came) and applied to what it read.
    std::shared_ptr<Reading> m_reading;
    QList<QUuid> m_changedWhileReading;
    QSet<QUuid> m_changedKeys;
    std::vector<Entry> m_entries; // in the library's order; removed ones are not present
    std::vector<KeyPlace> m_places; // of the entries read
    QHash<QUuid, qint32> m_added;   // of the entries added since
    qsizetype m_count = 0;          // of the present entries
    // Snippets inserted since the last save: the context reports no changes of them until
    // they are saved, so their entries are read again before each search.
    QHash<QUuid, QPointer<JtSnippet>> m_unsaved;
    // Entries changed since the corpora were laid out: a search looks at them one by one, so
    // that an edit costs no new layout. Laid out again once they are many, or after a compaction.
    std::vector<std::size_t> m_dirty;
    bool m_corporaStale = true;
    Corpus m_titles, m_abbreviations, m_texts;
    // The last few searches of matching(), valid until the corpora are laid out again.
    struct Recent {
        QString needle;
        qint64 raw = 0;
        std::vector<quint8> matched;
    };
    std::vector<Recent> m_recent;
    // Every folder of an entry, by key and as the view context's object ([0]: none).
    std::vector<QUuid> m_folderKeys;
    std::vector<QPointer<JtCategory>> m_folders;
    QHash<QUuid, qint32> m_folderIndex;
};

} // namespace Quillet
