#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <map>
#include <optional>
#include <unordered_map>

namespace Quillet {

// The active abbreviations, each with the key of one snippet that holds it, looked up by a view
// of the typed text without making a string. Kept small (keys, not objects), since a library
// may hold a hundred thousand of them, and kept up to date one snippet at a time, so that an
// edit never costs a pass over the library. Its revision changes when the last characters or
// the longest abbreviation change.
class AbbreviationIndex {
public:
    void clear();
    // The snippet's active abbreviation, or none (empty).
    void set(const QUuid& snippet, const QString& abbreviation);

    // Whether any active snippet holds the abbreviation, and which one when it is known: when
    // the snippet that answered gave the abbreviation up while others still hold it, the answer
    // is a null key, and the caller looks one of them up and tells it with setHolder.
    std::optional<QUuid> holder(QStringView abbreviation) const;
    void setHolder(QStringView abbreviation, const QUuid& snippet);

    qsizetype size() const { return qsizetype(m_holders.size()); }
    QStringList lastCharacters() const; // sorted
    qsizetype longest() const;          // characters
    quint64 revision() const { return m_revision; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    struct Holders {
        QUuid first; // null: one of the others, not known yet
        qsizetype count = 0;
    };

    void add(const QString& abbreviation, const QUuid& snippet);
    void remove(const QString& abbreviation, const QUuid& snippet);
    void count(const QString& abbreviation, int step);

    std::unordered_map<QString, Holders, Hash, Equal> m_holders;
    QHash<QUuid, QString> m_abbreviations; // by snippet
    QHash<QString, qsizetype> m_lastCharacters;
    std::map<qsizetype, qsizetype> m_lengths;     // characters → abbreviations
    std::map<qsizetype, qsizetype> m_unitLengths; // code units → abbreviations
    quint64 m_revision = 0;
};

} // namespace Quillet
