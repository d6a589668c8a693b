/*
 * Stands in for the snippet library in tests of the macro interpreter. FakeSnippetLibrary owns the
 * snippets and serves them through two interfaces: lookup by abbreviation and the list of active
 * snippets. A FakeSnippet holds its text with macro strings and, once asked, an editor text in
 * which the interpreter has turned macros into tokens. Writing an editor text turns the tokens
 * back into macro strings, so both forms stay in step.
 */
#pragma once

#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroSnippet.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Macros/SnippetLookup.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace QuilletTest {

// A snippet of the fake library: plain text, type, and an editor text made on first use.
class FakeSnippet : public Quillet::MacroSnippet {
public:
    FakeSnippet(QString abbreviation, QString text,
                Quillet::SnippetType type = Quillet::SnippetType::plainText)
        : abbreviation(std::move(abbreviation)), text(std::move(text)), type(type)
    {
    }

    QString plainText() const override { return text; }
    void setMacroStrings(const QStringList& strings) override { macroStrings = strings; }
    Platform::AttributedString attributedStringText() const override
    {
        return richText ? *richText : Platform::AttributedString(text);
    }
    // Builds the editor text once and keeps it, so tokens handed out earlier still belong to the
    // text a later call returns. A direct change to text after the first call does not show here.
    Platform::AttributedString attributedStringTextWithAttachmetns() override
    {
        if (!editorText) {
            editorText = Platform::AttributedString(text);
            Quillet::JtSnippetMacroInterpreter::shared().processMacros(*editorText, std::nullopt, true, {},
                                                                       false);
        }
        return *editorText;
    }
    void setAttributedStringTextWithAttachmetns(const Platform::AttributedString& content) override
    {
        // The tokens are kept for the editor, while the plain text gets their macro strings.
        editorText = content;
        text = Quillet::MacroTextAttachment::macroText(content).string();
        ++writes;
    }

    QString abbreviation;
    QString text;
    Quillet::SnippetType type;
    // When set, this takes the place of the plain text in attributedStringText.
    std::optional<Platform::AttributedString> richText;
    std::optional<Platform::AttributedString> editorText;
    // Stays empty until setMacroStrings is called, so a test can tell "not refreshed" from "has no
    // macros".
    std::optional<QStringList> macroStrings;
    bool active = true;
    // Counts writes through the editor text, letting tests prove that an unaffected snippet was
    // left alone.
    int writes = 0;
};

// The library as a table of snippets, found by abbreviation.
class FakeSnippetLibrary : public Quillet::SnippetLookup, public Quillet::MacroSnippetLibrary {
public:
    FakeSnippet& add(const QString& abbreviation, const QString& text,
                     Quillet::SnippetType type = Quillet::SnippetType::plainText)
    {
        // Each snippet has its own allocation, so the returned reference stays valid when the
        // vector grows.
        snippets.push_back(std::make_unique<FakeSnippet>(abbreviation, text, type));
        return *snippets.back();
    }

    std::optional<QString> snippetTitle(const QString& abbreviation) const override
    {
        const FakeSnippet* snippet = find(abbreviation);
        return snippet ? std::optional<QString>(snippet->text.left(20)) : std::nullopt;
    }
    std::optional<Quillet::ReferencedSnippet> snippetContent(const QString& abbreviation) const override
    {
        const FakeSnippet* snippet = find(abbreviation);
        if (!snippet)
            return std::nullopt;
        return Quillet::ReferencedSnippet{snippet->attributedStringText(), snippet->type};
    }
    // The pointers are borrowed: the library keeps ownership.
    QList<Quillet::MacroSnippet*> activeSnippets() override
    {
        QList<Quillet::MacroSnippet*> result;
        for (const auto& snippet : snippets)
            if (snippet->active)
                result.append(snippet.get());
        return result;
    }

    // Compares the abbreviation exactly and returns the first match among duplicates. Inactive
    // snippets are found too, unlike in activeSnippets.
    const FakeSnippet* find(const QString& abbreviation) const
    {
        for (const auto& snippet : snippets)
            if (snippet->abbreviation == abbreviation)
                return snippet.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<FakeSnippet>> snippets;
};

} // namespace QuilletTest
