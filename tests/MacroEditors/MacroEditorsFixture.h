#pragma once

#include "Quillet/MacroEditors/MacroEditorServices.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "tests/Editor/List/SnippetsListFixture.h"

#include <memory>

namespace QuilletTest {

// The macro editors over a library whose snippets the macro language sees, with a token of
// a snippet opened for editing as the editor window opens it.
class MacroEditorsFixture : public SnippetsListFixture {
protected:
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        support = std::make_unique<Quillet::LibraryMacroSupport>(*controller, interpreter);
        support->install();
    }
    void TearDown() override
    {
        Quillet::LibraryMacroSupport::uninstall();
        support.reset();
        SnippetsListFixture::TearDown();
    }
    Quillet::MacroEditorServices services()
    {
        return {sheets2, *navigation, interpreter, *controller, snippetList, *settings};
    }
    // Selects the snippet and opens its `index`-th token (in text order) for editing.
    std::shared_ptr<Quillet::MacroTextAttachment> editToken(Quillet::JtSnippet* s, int index = 0)
    {
        navigation->setSelectedSnippets({s});
        const auto attachments = s->attributedStringTextWithAttachmetns().attachments();
        const auto& found = attachments.at(index);
        auto token = found.attachment.payloadAs<Quillet::MacroTextAttachment>();
        token->setLocation(found.position);
        sheets2.setSelectedMacroTextAttachment(token);
        return token;
    }
    Quillet::JtSnippet* titledSnippet(const QString& title, const QString& text)
    {
        return titled(title, text);
    }

    Quillet::JtSnippetMacroInterpreter interpreter{Quillet::JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Europe/Berlin"), nullptr, nullptr}};
    std::unique_ptr<Quillet::LibraryMacroSupport> support;
};

} // namespace QuilletTest
