#pragma once

#include "Platform/Text/AttributedString.h"

#include <QString>
#include <QStringList>

class QObject;

namespace Quillet {

// What the macro language needs of one snippet of the library. The library implements it on
// its snippet records; a pointer stays valid while the record lives in the main context.
// Main thread only.
class MacroSnippet {
public:
    virtual ~MacroSnippet() = default;
    // The library record behind it; null when there is none.
    virtual QObject* record() const { return nullptr; }
    // The plain text, in which macros stand as macro strings.
    virtual QString plainText() const = 0;
    // Stores the in-memory list of the snippet's macro strings (the cache the content setters
    // clear).
    virtual void setMacroStrings(const QStringList& macroStrings) = 0;
    // The display text, as references to the snippet insert it.
    virtual Platform::AttributedString attributedStringText() const = 0;
    // The editor text, each macro a MacroTextAttachment. Copies share their tokens with the
    // snippet's own text, so a token changed here is changed there.
    virtual Platform::AttributedString attributedStringTextWithAttachmetns() = 0;
    // Turns the tokens back into macro text and stores the content.
    virtual void setAttributedStringTextWithAttachmetns(const Platform::AttributedString& text) = 0;
};

// The library as the labeled-macro operations see it.
class MacroSnippetLibrary {
public:
    virtual ~MacroSnippetLibrary() = default;
    // The live snippets: not in the trash, not in a folder of the public section. In no
    // particular order.
    virtual QList<MacroSnippet*> activeSnippets() = 0;
    // The snippet of a library record, also one in the trash; null when there is none.
    virtual MacroSnippet* snippetOf(QObject* record)
    {
        (void)record;
        return nullptr;
    }
};

} // namespace Quillet
