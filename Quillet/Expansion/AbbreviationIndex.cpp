/*
 * Keeps the abbreviations in step with single-snippet changes. set() compares with what the
 * snippet held before, takes the old abbreviation out and puts the new one in. Only the first
 * holder of an abbreviation and the loss of its last one reach count(), which updates the tallies
 * of last characters and lengths and decides whether the revision moves.
 */
#include "AbbreviationIndex.h"

#include "Quillet/Macros/StringSubstring.h"

#include <algorithm>

namespace Quillet {

namespace {

bool isPlainAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Adds `step` to the count of `key`; answers whether the key appeared or disappeared.
template <typename Map, typename Key> bool step(Map& counts, const Key& key, int by)
{
    // A missing key starts at 0. Going 0 to 1 answers true, 1 to 2 and 2 to 1 false, and 1 to 0
    // erases the key and answers true.
    auto& value = counts[key];
    value += by;
    if (value > 0)
        return value == 1 && by > 0;
    counts.erase(counts.find(key));
    return true;
}

} // namespace

void AbbreviationIndex::clear()
{
    m_holders.clear();
    m_abbreviations.clear();
    m_lastCharacters.clear();
    m_lengths.clear();
    m_unitLengths.clear();
    ++m_revision;
}

void AbbreviationIndex::set(const QUuid& snippet, const QString& abbreviation)
{
    const auto known = m_abbreviations.constFind(snippet);
    if (known != m_abbreviations.cend()) {
        if (*known == abbreviation)
            return;
        // Passes a reference into m_abbreviations, so that entry may be changed only after
        // remove() has returned.
        remove(*known, snippet);
    }
    if (abbreviation.isEmpty()) {
        m_abbreviations.remove(snippet);
        return;
    }
    add(abbreviation, snippet);
    m_abbreviations.insert(snippet, abbreviation);
}

void AbbreviationIndex::add(const QString& abbreviation, const QUuid& snippet)
{
    auto [entry, added] = m_holders.try_emplace(abbreviation, Holders{snippet, 0});
    ++entry->second.count;
    if (added)
        count(abbreviation, 1);
}

void AbbreviationIndex::remove(const QString& abbreviation, const QUuid& snippet)
{
    const auto entry = m_holders.find(QStringView(abbreviation));
    if (entry == m_holders.end())
        return;
    if (--entry->second.count > 0) {
        // With two holders left of three, the answering snippet may be the one that went; a null
        // key marks that.
        if (entry->second.first == snippet)
            entry->second.first = QUuid();
        return;
    }
    m_holders.erase(entry);
    count(abbreviation, -1);
}

void AbbreviationIndex::count(const QString& abbreviation, int by)
{
    // Most abbreviations are plain letters, which need no segmentation.
    const bool plain = isPlainAscii(abbreviation);
    const qsizetype characters = plain ? abbreviation.size() : characterCount(abbreviation);
    const QString last = plain ? abbreviation.right(1) : substring(abbreviation, characters - 1, characters);
    // Taken before the tallies change: if the longest goes from 4 to 6, the revision rises even
    // when the last character was already known.
    const qsizetype longestBefore = longest();
    bool changed = step(m_lastCharacters, last, by);
    step(m_lengths, characters, by);
    step(m_unitLengths, abbreviation.size(), by);
    if (changed || longest() != longestBefore)
        ++m_revision;
}

std::optional<QUuid> AbbreviationIndex::holder(QStringView abbreviation) const
{
    // Longer text than any abbreviation is answered without hashing it.
    if (m_unitLengths.empty() || abbreviation.size() > m_unitLengths.crbegin()->first)
        return std::nullopt;
    const auto found = m_holders.find(abbreviation);
    return found == m_holders.end() ? std::nullopt : std::optional(found->second.first);
}

void AbbreviationIndex::setHolder(QStringView abbreviation, const QUuid& snippet)
{
    // An abbreviation that is not held is ignored, not added.
    if (const auto found = m_holders.find(abbreviation); found != m_holders.end())
        found->second.first = snippet;
}

QStringList AbbreviationIndex::lastCharacters() const
{
    QStringList characters = m_lastCharacters.keys();
    // A hash has no fixed key order; sorting lets AbbreviationsMonitor compare the list with its
    // previous one.
    characters.sort();
    return characters;
}

qsizetype AbbreviationIndex::longest() const
{
    return m_lengths.empty() ? 0 : m_lengths.crbegin()->first;
}

} // namespace Quillet
