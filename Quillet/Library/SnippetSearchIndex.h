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
#include <optional>
#include <vector>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtCategory;
class JtSnippet;

// The snippet menu's search over a library of any size, as a keystroke needs it: a case-folded
// copy of every snippet's title, abbreviation and plain text, kept current by the context's
// change notifications. It answers exactly what the fetch "live snippets (only those of
// `folder` when given) whose title, abbreviation or plain text CONTAINS[c] the text, sorted by
// folder title, at most `limit`" answers, without reading a snippet's stored values.
class SnippetSearchIndex : public QObject {
    Q_OBJECT
public:
    // `context` is the view context; the index reads all its snippets once, a few at a time
    // between events, so that making it never freezes the program. A search made before that
    // is done reads the rest first.
    explicit SnippetSearchIndex(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~SnippetSearchIndex() override;

    // `text` as typed; no text (or an empty one) is no search: every live snippet (of the
    // folder) qualifies. Snippets in the trash or in a Public folder never do, also with a
    // folder. Ties in folder title keep the library's order.
    QList<JtSnippet*> search(const std::optional<QString>& text, SearchScopes scopes, JtCategory* folder,
                             qsizetype limit = 40);

    qsizetype size() const { return m_position.size(); }
    // Whether every snippet has been read and laid out: a search now reads nothing.
    bool isReady() const;

    // Which snippets hold `text` in one of the scopes, in or out of the trash and of any
    // folder: for lists that filter rows of their own. An empty text or no scope matches
    // nothing. Valid until the library next changes.
    class Matches {
    public:
        bool contains(const Platform::ManagedObject* snippet) const;
        // The matching snippets, in the library's order.
        const QList<const Platform::ManagedObject*>& snippets() const { return m_snippets; }

    private:
        friend class SnippetSearchIndex;
        QHash<const Platform::ManagedObject*, qsizetype> m_position;
        std::vector<quint8> m_matched;
        QList<const Platform::ManagedObject*> m_snippets;
    };
    Matches matching(const QString& text, SearchScopes scopes);

private:
    // One searched value, folded: a place in its corpus, or a newer value not yet laid out
    // there. Keeping no other copy halves the index's memory.
    struct Field {
        bool missing = true;
        bool pending = false; // `newer` holds the value
        bool wide = false;    // laid out as UTF-16, else as UTF-8
        qsizetype start = 0;
        qsizetype length = 0; // in the units of its layout
        QString newer;
    };
    struct Entry {
        QPointer<JtSnippet> snippet;
        bool present = false; // false once removed
        bool read = false;    // the fields hold the snippet's values
        JtCategory* category = nullptr;
        bool inTrash = false;
        Field title, abbreviation, plainText;
    };
    void onObjectsDidChange(const Platform::ObjectsDidChange& changes);
    void rebuild();
    // Reads up to `count` entries not read yet; answers whether all are read.
    bool readSome(qsizetype count);
    void readInSteps();
    void finishReading();
    void refreshUnsaved();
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
    // A folded search text, and whether it can be looked for in the UTF-8 texts as bytes: it
    // holds no NUL (that ends each text) and is valid UTF-16.
    struct Needle {
        QString text;
        QByteArray utf8;
        bool bytewise = false;
    };
    static Needle needleFor(const QString& typed);
    static QAnyStringView valueOf(const Field& field, const Corpus& corpus);
    static bool holds(const Field& field, const Corpus& corpus, const Needle& needle);
    // Answers whether the stored value differs from the field's; the field then holds it.
    static bool update(Field& field, const Corpus& corpus, const QVariant& stored);
    void rebuildCorpora();
    // Marks the entries whose text in one of the scopes of `raw` holds the folded needle.
    void markMatches(const Needle& needle, qint64 raw, std::vector<quint8>& matched) const;
    void markMatchesAgain(const Needle& needle, qint64 raw, std::vector<quint8>& matched);
    bool holdsInScopes(std::size_t entry, const Needle& needle, qint64 raw) const;
    static void scan(const Corpus& corpus, const Needle& needle, std::vector<quint8>& matched);
    // Answers whether anything the search looks at changed.
    bool refresh(Entry& entry);
    void remove(Platform::ManagedObject* snippet);
    void compact();

    Platform::ManagedObjectContext* m_context;
    std::vector<Entry> m_entries; // in the library's order; removed ones have no snippet
    std::size_t m_readFrom = 0;   // the entries before it are read
    bool m_stepping = false;
    QHash<const Platform::ManagedObject*, qsizetype> m_position;
    // Snippets inserted since the last save: the context reports no changes of them until
    // they are saved, so their entries are read again before each search.
    QSet<const Platform::ManagedObject*> m_unsaved;
    // Made again before the next search after any change: edits stay cheap.
    bool m_corporaStale = true;
    Corpus m_titles, m_abbreviations, m_texts;
    // The last few searches of matching(), valid until the corpora are laid out again.
    struct Recent {
        QString needle;
        qint64 raw = 0;
        std::vector<quint8> matched;
    };
    std::vector<Recent> m_recent;
    std::vector<JtCategory*> m_categories; // every folder of an entry; null for none
    std::vector<qint32> m_categoryOfEntry; // index into m_categories
};

} // namespace Quillet
