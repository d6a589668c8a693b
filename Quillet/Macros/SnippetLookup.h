#pragma once

#include "Quillet/Values/SnippetType.h"

#include "Platform/Text/AttributedString.h"

#include <QString>

#include <optional>

namespace Quillet {

// The content of a snippet that another snippet's text refers to.
struct ReferencedSnippet {
    // The display text (plain-text and code snippets in their default font, formatted and
    // image snippets as their rich text). A copy: the macro language may change it.
    Platform::AttributedString text;
    SnippetType type = SnippetType::plainText;
};

// How the macro language finds snippets by abbreviation; the library implements it. Main
// thread only.
class SnippetLookup {
public:
    virtual ~SnippetLookup() = default;
    // The title of the active snippet with that abbreviation; nothing when no snippet has it.
    virtual std::optional<QString> snippetTitle(const QString& abbreviation) const = 0;
    // The content of the active snippet with exactly that abbreviation; nothing when no active
    // snippet has it (a trashed or public snippet is never pasted through a reference).
    virtual std::optional<ReferencedSnippet> snippetContent(const QString& abbreviation) const = 0;
};

} // namespace Quillet
