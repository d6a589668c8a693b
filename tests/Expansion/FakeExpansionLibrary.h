/*
 * Keeps snippets in a hash by id and answers the expansion's questions from it. Tests fill it
 * through add, change an entry through the reference that snippet returns, and read the counters
 * afterwards. A second list holds the order of adding, because a hash has none and the look-up by
 * abbreviation needs a fixed winner. Adding, editing and removing raise one revision number, from
 * which a caller can see that abbreviations it remembered may be out of date.
 */
#pragma once

#include "Quillet/Expansion/ExpansionLibrary.h"
#include "Quillet/Library/ExpansionBehavior.h"
#include "Quillet/Macros/StringSubstring.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace QuilletTest {

// The library as the expansion sees it, held in memory. Counts look-ups, so that tests can
// tell how many the monitor made.
class FakeExpansionLibrary final : public Quillet::ExpansionLibrary {
public:
    // The folder's rule and applications sit in the snippet itself, as there are no folders here:
    // two snippets meant to share a folder need the same values set on both.
    struct Snippet {
        QString abbreviation;
        Platform::AttributedString text;
        Quillet::SnippetType type = Quillet::SnippetType::plainText;
        Quillet::ExpansionBehavior folderRule = Quillet::ExpansionBehavior::AllApplications;
        QSet<QString> folderApps; // allowed or blocked, after the rule
        bool active = true;       // false: in the trash or in the public section
        qint64 useCount = 0;
    };

    Platform::ObjectID add(Snippet snippet)
    {
        const Platform::ObjectID id(QStringLiteral("fake"), QStringLiteral("Snippet"), QUuid::createUuid());
        m_snippets.insert(id, std::move(snippet));
        m_order.append(id);
        ++m_revision;
        return id;
    }
    Platform::ObjectID add(const QString& abbreviation, const QString& text)
    {
        Snippet snippet;
        snippet.abbreviation = abbreviation;
        snippet.text = Platform::AttributedString(text);
        return add(std::move(snippet));
    }
    // The revision rises at the call, before the caller writes, because a write through the
    // reference goes unnoticed. Fetch the reference anew for each change, and do not keep it
    // across an add, which may move the entries.
    Snippet& snippet(const Platform::ObjectID& id)
    {
        ++m_revision;
        return m_snippets[id];
    }
    // The id stays in m_order; activeSnippet passes over it because the hash no longer has it.
    void remove(const Platform::ObjectID& id)
    {
        ++m_revision;
        m_snippets.remove(id);
    }
    void block(const QString& applicationId) { m_blocked.insert(applicationId); }
    void setExclusionListUnreadable(bool unreadable) { m_exclusionUnreadable = unreadable; }
    int lookups() const { return m_lookups; }
    int lastCharacterReads() const { return m_lastCharacterReads; }
    void resetLookups() { m_lookups = 0; }

    // Goes through m_order, so of two active snippets with equal abbreviations the one added first
    // wins. The comparison is exact, upper and lower case included.
    std::optional<Platform::ObjectID> activeSnippet(QStringView abbreviation) override
    {
        ++m_lookups;
        for (const Platform::ObjectID& id : std::as_const(m_order)) {
            const auto it = m_snippets.constFind(id);
            if (it != m_snippets.cend() && it->active && it->abbreviation == abbreviation)
                return id;
        }
        return std::nullopt;
    }
    bool isBlocked(const QString& applicationId) override
    {
        // An unreadable list blocks every application rather than none.
        return m_exclusionUnreadable || m_blocked.contains(applicationId);
    }
    bool folderAllows(const Platform::ObjectID& id, const QString& applicationId) override
    {
        const Snippet& s = m_snippets[id];
        switch (s.folderRule) {
        case Quillet::ExpansionBehavior::AllApplications:
            return true;
        case Quillet::ExpansionBehavior::AllApplicationsWithExeption:
            return !s.folderApps.contains(applicationId);
        case Quillet::ExpansionBehavior::OnlyTheseApplications:
            return s.folderApps.contains(applicationId);
        case Quillet::ExpansionBehavior::Disabled:
            return false;
        }
        return true;
    }
    // Does not look at active, so a snippet in the trash still gives its content, although
    // activeSnippet would not find it.
    std::optional<Quillet::ReferencedSnippet> content(const Platform::ObjectID& id) override
    {
        const auto it = m_snippets.constFind(id);
        if (it == m_snippets.cend())
            return std::nullopt;
        return Quillet::ReferencedSnippet{it->text, it->type};
    }
    void incrementUseCount(const Platform::ObjectID& id) override
    {
        const auto it = m_snippets.find(id);
        if (it != m_snippets.end())
            ++it->useCount;
    }
    // For "abc", "xc" and "d" the result is "c", "d": the set drops the duplicate, and sorting
    // gives an order that a hash set does not promise. The check for empty keeps the range from
    // starting at -1.
    QStringList lastCharactersOfAbbreviations() override
    {
        ++m_lastCharacterReads;
        QSet<QString> last;
        for (const Snippet& s : std::as_const(m_snippets))
            if (s.active && !s.abbreviation.isEmpty())
                last.insert(Quillet::substring(s.abbreviation, Quillet::characterCount(s.abbreviation) - 1,
                                               Quillet::characterCount(s.abbreviation)));
        QStringList sorted(last.cbegin(), last.cend());
        sorted.sort();
        return sorted;
    }
    qsizetype longestAbbreviation() override
    {
        qsizetype longest = 0;
        for (const Snippet& s : std::as_const(m_snippets))
            if (s.active)
                longest = qMax(longest, Quillet::characterCount(s.abbreviation));
        return longest;
    }
    quint64 abbreviationsRevision() override { return m_revision; }

private:
    QHash<Platform::ObjectID, Snippet> m_snippets;
    QList<Platform::ObjectID> m_order;
    QSet<QString> m_blocked;
    bool m_exclusionUnreadable = false;
    int m_lookups = 0;
    int m_lastCharacterReads = 0;
    quint64 m_revision = 0;
};

} // namespace QuilletTest
