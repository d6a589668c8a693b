#pragma once

#include "Platform/Text/AttributedString.h"

#include <QSet>
#include <QString>

namespace Quillet {

// The macro language as the snippet content needs it. The macro layer sits above the library
// and installs the real one at start-up (installLibraryMacroSupport); the stand-in leaves
// texts as they are.
class SnippetMacroSupport {
public:
    virtual ~SnippetMacroSupport() = default;
    // Every macro replaced by its value or removed (the generated title).
    virtual QString expandedForTitle(const QString& text) = 0;
    // Every macro turned into a token (the editor text).
    virtual Platform::AttributedString withTokens(const Platform::AttributedString& text) = 0;
    // Every token turned back into its macro string, in the token's attributes.
    virtual Platform::AttributedString withMacroStrings(const Platform::AttributedString& text) = 0;
    // Snippet macros replaced by the snippets they name (the substitution preview).
    virtual Platform::AttributedString withSnippetsExpanded(const Platform::AttributedString& text) = 0;

    static SnippetMacroSupport& shared();
    static void install(SnippetMacroSupport* support);
};

} // namespace Quillet
