#pragma once

#include <QString>

#include <optional>

namespace Quillet {

// How the macro language finds snippets by abbreviation; the library implements it.
class SnippetLookup {
public:
    virtual ~SnippetLookup() = default;
    // The title of the active snippet with that abbreviation; nothing when no snippet has it.
    virtual std::optional<QString> snippetTitle(const QString& abbreviation) const = 0;
};

} // namespace Quillet
