#pragma once

#include "Platform/Store/ObjectID.h"
#include "Quillet/Macros/SnippetLookup.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace Quillet {

// What the expansion needs of the snippet library, and nothing more. The keyboard monitor calls
// the look-ups on every key in every application, so they must not scan: they go through the
// store's indexes. Snippets are named by their object id, which stays valid across saves, so a
// use is counted for the right snippet even when the object was reloaded meanwhile. Main thread
// only.
class ExpansionLibrary {
public:
    virtual ~ExpansionLibrary() = default;

    // The active snippet (not in the trash, not in the public section) whose abbreviation is
    // exactly `abbreviation` (case and diacritics count); the first the store gives when several
    // share it; nothing when none has it or the store cannot be read.
    virtual std::optional<Platform::ObjectID> activeSnippet(QStringView abbreviation) = 0;
    // Whether the application is on the global exclusion list. True when the list cannot be
    // read: a failure must not make keys of an excluded application expand.
    virtual bool isBlocked(const QString& applicationId) = 0;
    // Whether the rule of the snippet's folder lets it expand in the application. A snippet in
    // no folder expands everywhere.
    virtual bool folderAllows(const Platform::ObjectID& snippet, const QString& applicationId) = 0;
    // The text to insert (plain-text and code snippets in their default font, formatted and
    // image snippets as their rich text) and the snippet's type; nothing when it is gone.
    virtual std::optional<ReferencedSnippet> content(const Platform::ObjectID& snippet) = 0;
    // Counts one use of the snippet; nothing when it is gone.
    virtual void incrementUseCount(const Platform::ObjectID& snippet) = 0;
    // The last character (grapheme cluster) of every active abbreviation, without repeats and
    // sorted: the keys that may end an abbreviation.
    virtual QStringList lastCharactersOfAbbreviations() = 0;
    // The length in characters of the longest active abbreviation (at least; it may be longer
    // than any active one for a while after one was removed).
    virtual qsizetype longestAbbreviation() = 0;
    // Changes whenever the last characters or the longest abbreviation may have changed, so that
    // the monitor asks for them again only then. Cheap: called after every key.
    virtual quint64 abbreviationsRevision() = 0;
};

} // namespace Quillet
