/*
 * Checks the link between the real snippet library and the macro interpreter. Once
 * LibraryMacroSupport is installed, snippet titles use expanded text, editor texts show macros as
 * tokens, and stored texts hold macro strings. The support object also lets the interpreter find
 * snippets by abbreviation and reach those with labeled macros. Each test creates snippets through
 * the library fixture, then reads them back or runs the interpreter on their text. The support has
 * to be installed after the fixture has made its controller and uninstalled before the fixture is
 * torn down.
 */
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/Macros/MacroProcessingResult.h"
#include "Quillet/Macros/MacroTextAttachment.h"

#include "tests/Library/LibraryFixture.h"

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class LibraryMacroSupportTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the support object needs its controller.
        LibraryFixture::SetUp();
        support = std::make_unique<LibraryMacroSupport>(*controller, interpreter);
        support->install();
    }
    void TearDown() override
    {
        // Uninstalling is a static call, so the installed hooks are shared by the whole process.
        // They must be gone before the controller they work with, and must not reach the next
        // test.
        LibraryMacroSupport::uninstall();
        LibraryFixture::TearDown();
    }

    // What the paste machinery would insert for the snippet.
    QString pasted(JtSnippet* s)
    {
        // Works on a copy, so expanding the macros leaves the snippet's stored text as it is.
        Platform::AttributedString text = s->attributedStringText();
        interpreter.processMacros(text, std::nullopt, false, {}, true);
        return text.string();
    }

    // The environment names no snippet lookup: the support object built on this interpreter
    // provides it. Declared before the support object, the interpreter also outlives it.
    JtSnippetMacroInterpreter interpreter{
        JtSnippetMacroInterpreter::Environment{QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr}};
    std::unique_ptr<LibraryMacroSupport> support;
};

TEST_F(LibraryMacroSupportTest, titlesAreMadeFromTheExpandedText)
{
    // The cursor macro expands to nothing, and an empty text gets the placeholder title.
    EXPECT_EQ(snippet(QStringLiteral("%cursor%"))->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(snippet(QStringLiteral("Dear %cursor%friend"))->title(), QStringLiteral("Dear friend"));
}

TEST_F(LibraryMacroSupportTest, editorTokensAreStoredAsMacroTextInTheTokensAttributes)
{
    JtSnippet* s = snippet(QStringLiteral("Hi %cursor%!"), SnippetType::formatted);
    Platform::AttributedString editor = s->attributedStringTextWithAttachmetns();
    ASSERT_EQ(editor.attachments().size(), 1);
    EXPECT_TRUE(editor.attachments().first().attachment.payloadAs<MacroTextAttachment>());

    Platform::TextAttributes bold;
    bold.setBold(true);
    // The range covers the token as well, which takes up one position in the editor text however
    // long its macro string is.
    editor.setAttributes(bold, {0, editor.length()});
    s->setAttributedStringTextWithAttachmetns(editor);
    const Platform::AttributedString stored = Platform::RtfdArchive::read(*s->text()).value();
    EXPECT_EQ(stored.string(), QStringLiteral("Hi %cursor%!"));
    // "Hi " fills positions 0 to 2 and the macro string starts at 3, so position 4 lies inside it.
    // The token's bold has to spread over the text that replaces it.
    EXPECT_TRUE(stored.attributesAt(4).bold());
    // Tokens exist only in the editor, and the archive must hold plain macro strings that can be
    // read again later.
    EXPECT_FALSE(stored.hasAttachments());
    // The editor keeps the very text it wrote, tokens included.
    EXPECT_EQ(s->attributedStringTextWithAttachmetns().attachments().size(), 1);
}

TEST_F(LibraryMacroSupportTest, oneSnippetOfEachTypePastesItsText)
{
    JtSnippet* image = snippet(QString(), SnippetType::image);
    // This need not be a complete picture, since the test only compares the bytes that come back.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, 'p');
    image->setTextFromAttributedString(Platform::AttributedString::fromAttachment(
        Platform::TextAttachment::image(QStringLiteral("a.png"), png, QStringLiteral("public.png"))));
    EXPECT_EQ(pasted(snippet(QStringLiteral("Hello %cursor%world"))), QStringLiteral("Hello world"));
    EXPECT_EQ(pasted(snippet(QStringLiteral("int %cursor%x;"), SnippetType::code)), QStringLiteral("int x;"));
    EXPECT_EQ(pasted(snippet(QStringLiteral("Rich %cursor%text"), SnippetType::formatted)), QStringLiteral("Rich text"));
    const Platform::AttributedString imageText = image->attributedStringText();
    ASSERT_EQ(imageText.attachments().size(), 1);
    EXPECT_EQ(imageText.attachments().first().attachment.contents(), png);
    // In the string of an attributed text, an attachment is the single object replacement
    // character U+FFFC.
    EXPECT_EQ(pasted(image), QString(QChar(0xFFFC)));
    // Code snippets get their font from the type, as no attributes were set here.
    EXPECT_EQ(snippet(QStringLiteral("code"), SnippetType::code)->attributedStringText().attributesAt(0).fontFamily(),
              QStringLiteral("Courier"));
}

TEST_F(LibraryMacroSupportTest, snippetMacrosFindOnlyActiveSnippets)
{
    JtSnippet* live = snippet(QStringLiteral("Signature"));
    live->setAbbreviation(QStringLiteral("sig"));
    JtSnippet* trashed = snippet(QStringLiteral("Old"));
    trashed->setAbbreviation(QStringLiteral("old"));
    // Trashed after it got its abbreviation, so the lookup has to reject it for its state and not
    // for a missing abbreviation.
    controller->moveSnippetsToTrash({trashed});
    JtSnippet* shared = snippet(QStringLiteral("Team"));
    shared->setAbbreviation(QStringLiteral("team"));
    // This snippet is active but lies in a public folder, which alone is enough to keep it from
    // being found.
    shared->setCategory(folder(QStringLiteral("T"), CategoryType::Folder, SourceType::Public));
    EXPECT_EQ(support->snippetTitle(QStringLiteral("sig")), QStringLiteral("Signature"));
    EXPECT_EQ(support->snippetTitle(QStringLiteral("old")), std::nullopt);
    EXPECT_EQ(support->snippetTitle(QStringLiteral("team")), std::nullopt);
    EXPECT_EQ(interpreter.previewValue(QStringLiteral("%snippet:abbreviation=sig:snippet%")), QStringLiteral("Signature"));

    // What is pasted agrees with the preview: trashed and public snippets are not found.
    Platform::AttributedString text(QStringLiteral("[%snippet:abbreviation=sig:snippet%|"
                                                   "%snippet:abbreviation=old:snippet%|"
                                                   "%snippet:abbreviation=team:snippet%]"));
    // The brackets and bars make the empty results visible: a reference that can't be found
    // expands to nothing.
    interpreter.expandSnippetMacros(text, {}, 2, false);
    EXPECT_EQ(text.string().toStdString(), "[Signature||]");
    // Takes the preview of an abbreviation that no snippet has as the reference, so the test does
    // not depend on its wording.
    const QString notFound =
        interpreter.previewValue(QStringLiteral("%snippet:abbreviation=nobody:snippet%"));
    EXPECT_EQ(interpreter.previewValue(QStringLiteral("%snippet:abbreviation=old:snippet%")), notFound);
    EXPECT_EQ(interpreter.previewValue(QStringLiteral("%snippet:abbreviation=team:snippet%")), notFound);
}

} // namespace

TEST_F(LibraryMacroSupportTest, referencesAndLabeledMacrosReachTheLibrarysSnippets)
{
    snippet(QStringLiteral("Best, Ann"))->setAbbreviation(QStringLiteral("sig"));
    const QString city = QStringLiteral("%textfield:name=City:textfield%");
    // Holds a labeled field and a reference side by side, so one snippet serves both the expansion
    // and the renaming below.
    JtSnippet* letter = snippet(QStringLiteral("Dear ") + city + QStringLiteral(", %snippet:abbreviation=sig:snippet%"));
    JtSnippet* note = snippet(QStringLiteral("From ") + city);
    // Content stored with macro strings shows its macros as tokens in the editor.
    EXPECT_EQ(note->attributedStringTextWithAttachmetns().attachments().size(), 1);

    Platform::AttributedString text = letter->attributedStringText();
    interpreter.expandSnippetMacros(text, {}, 2, false);
    // Only the reference is expanded. The text field stays a macro string, since it still has to
    // be filled in.
    EXPECT_EQ(text.string(), QStringLiteral("Dear ") + city + QStringLiteral(", Best, Ann"));

    const auto labeled = interpreter.labeledMacros(MacroType::textField);
    ASSERT_EQ(labeled.size(), 1);
    // One label in two snippets gives one labeled macro that lists both.
    EXPECT_EQ(labeled.first().snippets.size(), 2);
    // The same snippet keeps one identity from query to query.
    EXPECT_EQ(interpreter.labeledMacros(MacroType::textField).first().snippets, labeled.first().snippets);

    const QString town = QStringLiteral("%textfield:name=Town:textfield%");
    interpreter.replaceLabeledMacrosInAllSnippets(town, MacroType::textField, QStringLiteral("City"), std::nullopt);
    // The rename reaches the real snippets, and their plain text shows the new macro string at
    // once.
    EXPECT_EQ(note->plainText(), QStringLiteral("From ") + town);
    // Only the start is compared, because the reference to the other snippet follows the field.
    EXPECT_TRUE(letter->plainText().startsWith(QStringLiteral("Dear ") + town));
}
