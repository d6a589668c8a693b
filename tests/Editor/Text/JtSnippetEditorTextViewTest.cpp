/*
 * Checks how text, macros and pictures enter and leave the snippet text view by loading, pasting,
 * copying, dropping and inserting, and how undo takes those changes back. A macro inside the view
 * is a token: one placeholder character with an attachment that carries the macro string. Many
 * checks therefore compare either the view's text with its placeholders or the stored form with
 * macro strings. The first group calls the model's static functions directly; the second goes
 * through a view. For a moved token, the drag must be recorded in the model before the drop,
 * because the drop uses that record to remove the old token.
 */
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"

#include "Platform/ManualClock.h"
#include "Platform/Text/RtfWriter.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextModel.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/MacroViews/MacroTokenInteraction.h"
#include "Quillet/MacroViews/MacroTokenTextObject.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTextDocumentFragment>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace Quillet;
using Model = JtSnippetEditorTextModel;
using Platform::AttributedString;
using Platform::TextAttributes;

namespace {

// The Unicode object replacement character. It is one UTF-16 unit, so a token takes up exactly one
// position however long its macro string is.
constexpr QChar kToken(0xFFFC);
const QString kField = QStringLiteral("%textfield:name=City:default=:textfield%");

// Size 18 and bold both differ from the default attributes, whose size is 15, so a check can tell
// kept formatting from stripped formatting. The weight is set on a copy of the character format,
// hence the rebuilt object.
TextAttributes bold()
{
    TextAttributes attributes;
    attributes.setFontPointSize(18);
    QTextCharFormat character = attributes.charFormat();
    character.setFontWeight(QFont::Bold);
    return TextAttributes(character, attributes.blockFormat());
}

std::unique_ptr<QMimeData> plain(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Offers RTF and no plain text, so a view that does not take rich text has nothing to fall back
// on.
std::unique_ptr<QMimeData> rtfOnly(const AttributedString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/rtf"), Platform::RtfWriter::write(text).value());
    return data;
}

// The view is created but not shown; a test that depends on layout has to show it itself. The
// clock is declared before the view, so it is in place first and goes last.
class TextView : public testing::Test {
protected:
    TextView()
    {
        clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC));
        SettingsController::shared().setOpenMacroSettingsAfterInsert(false);
        view.resize(520, 160);
    }

    // The text is loaded as it is, without making tokens. Tests that need tokens paste macro
    // strings, call insertMacro() or load text that is already tokenized.
    void show(SnippetType type, const QString& text = {})
    {
        view.loadText(AttributedString(text));
        view.setupFor(type);
    }
    // Tokens from start to end.
    QList<std::shared_ptr<MacroTextAttachment>> tokens() const
    {
        // Attachments with another payload, such as pictures, give null here and are left out.
        QList<std::shared_ptr<MacroTextAttachment>> found;
        for (const auto& at : view.attributedText().attachments())
            if (auto token = at.attachment.payloadAs<MacroTextAttachment>())
                found.append(token);
        return found;
    }
    // Tokens stay in this text as kToken, so its length and indexes match the cursor positions in
    // the document.
    QString text() const { return view.toPlainText(); }
    // The text as it would be stored: macro strings in place of tokens.
    QString stored() const { return Model::outgoingText(view.attributedText()).string(); }
    // Equal positions give a bare caret, which is how caretAt() uses it.
    void select(int from, int to)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    void caretAt(int position) { select(position, position); }

    Platform::ScopedManualClock clock;
    JtSnippetEditorTextView view;
};

} // namespace

TEST(TextModel, choosesPlainTextUnlessGraphicsAreImported)
{
    const QStringList richAndPlain{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                                   QStringLiteral("text/rtf")};
    const QStringList richOnly{QStringLiteral("text/html"), QStringLiteral("application/rtf")};
    // Without graphics, plain text is the sole choice and rich-only data gives nothing. With
    // graphics, either RTF name wins over HTML and plain text.
    EXPECT_EQ(Model::preferredFormat(richAndPlain, false), QStringLiteral("text/plain"));
    EXPECT_EQ(Model::preferredFormat(richOnly, false), std::nullopt);
    EXPECT_EQ(Model::preferredFormat(richAndPlain, true), QStringLiteral("text/rtf"));
    EXPECT_EQ(Model::preferredFormat(richOnly, true), QStringLiteral("application/rtf"));
    EXPECT_EQ(Model::preferredFormat({QStringLiteral("image/png")}, true), QStringLiteral("image/png"));
    EXPECT_EQ(Model::preferredFormat({QStringLiteral("image/png")}, false), std::nullopt);

    // Both names must be recognised as file lists from the format alone, even though the second is
    // a macOS pasteboard type and not a MIME type.
    for (const char* format : {"text/uri-list", "NSFilenamesPboardType"}) {
        QMimeData files;
        files.setData(QString::fromLatin1(format), "file:///etc/passwd");
        EXPECT_TRUE(Model::offersFiles(files)) << format;
    }
    EXPECT_FALSE(Model::offersFiles(*plain(QStringLiteral("a"))));
}

TEST(TextModel, labelsLabelableMacrosWithOneTo99Characters)
{
    auto& interpreter = JtSnippetMacroInterpreter::shared();
    // A decomposed "é" is two UTF-16 units and one character.
    const QString e = QStringLiteral("e\u0301");
    // 99 of these characters are 198 UTF-16 units. The label must still be accepted, so the limit
    // has to count characters as a reader sees them; a limit on size() would refuse it.
    const struct {
        MacroType type;
        QString selected;
        bool labelled;
    } cases[] = {
        {MacroType::date, e.repeated(99), true},
        {MacroType::date, e.repeated(100), false},
        {MacroType::textField, QString(), false},
        {MacroType::options, QStringLiteral("Size"), true},
        {MacroType::clipboard, QStringLiteral("x"), false},
        {MacroType::cursor, QStringLiteral("x"), false},
    };
    for (const auto& c : cases) {
        // With a label, the selected text must read back unchanged from the macro's name. In the
        // other cases (too long, empty, or a macro that takes no label) the result is exactly the
        // type's template.
        const QString macro = Model::macroStringToInsert(c.type, std::nullopt, c.selected, interpreter);
        if (c.labelled)
            EXPECT_EQ(interpreter.attributeValue(QStringLiteral("name"), macro), c.selected);
        else
            EXPECT_EQ(macro, insertionTemplate(c.type)) << c.selected.size();
    }
    // Colons separate the parts of a macro string, so one inside a label has to be written in
    // escaped form or it would end the name early.
    const QString colon =
        Model::macroStringToInsert(MacroType::textField, std::nullopt, QStringLiteral("a:b"), interpreter);
    EXPECT_TRUE(colon.contains(QStringLiteral("a(!(colon)!)b"))) << colon.toStdString();
}

TEST(TextModel, richPastesKeepOnlyBoundedImages)
{
    AttributedString text(QStringLiteral("x"));
    text.append(
        AttributedString::fromAttachment(Platform::TextAttachment::file(QStringLiteral("run.sh"), "#!")));
    // Three more small images than allowed, placed after a file that is no image. The file must go
    // without using up a place, so exactly MaximumAttachments images remain.
    for (int i = 0; i < Model::MaximumAttachments + 3; ++i)
        text.append(AttributedString::fromAttachment(
            Platform::TextAttachment::image(QStringLiteral("p.png"), QByteArray(16, 'p'))));
    text.append(AttributedString::fromAttachment(Platform::TextAttachment::image(
        QStringLiteral("huge.png"), QByteArray(Model::MaximumAttachmentBytes, 'p'))));
    // Works on `text` in place. The huge image comes last and is dropped as well, while the
    // ordinary text before the attachments stays.
    Model::boundAttachments(text);
    const auto kept = text.attachments();
    EXPECT_EQ(kept.size(), Model::MaximumAttachments);
    for (const auto& at : kept)
        EXPECT_EQ(at.attachment.fileName(), QStringLiteral("p.png"));
    EXPECT_TRUE(text.string().startsWith(u'x'));
}

TEST(TextModel, strippingFormatKeepsTokensWithTheirOwnFormatOnly)
{
    AttributedString text(QStringLiteral("a ") + kField + QStringLiteral(" b"), bold());
    text = Model::tokenized(text, bold(), JtSnippetMacroInterpreter::shared());
    // The surrounding text gets the default attributes, but the token keeps the bold format it was
    // made with. Both sides are checked below: the token's own attributes and those of the
    // character at 0.
    const AttributedString reduced = Model::withOnlyAttributes(text, JtSnippet::defaultTextAttributes());
    ASSERT_EQ(reduced.attachments().size(), 1);
    const auto token = reduced.attachments().first().attachment.payloadAs<MacroTextAttachment>();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->attributes().charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(token->attributes().attachment()) << "a token must not hold itself";
    EXPECT_NE(reduced.attributesAt(0).charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(reduced.attributesAt(0).fontPointSize(), 15);
}

TEST_F(TextView, pastedCursorMacroBecomesOneTokenInOneUndoStep)
{
    show(SnippetType::plainText, QStringLiteral("xy"));
    caretAt(1);
    // The range {1, 0} starts at position 1 and replaces nothing, so the text goes between "x" and
    // "y". Inserting it and turning the macro into a token must be one undo step, or a single
    // undo() would leave the raw macro string behind.
    ASSERT_TRUE(view.readSelectionFromMimeData(*plain(QStringLiteral("a %cursor% b")), {1, 0}));
    EXPECT_EQ(text(), QStringLiteral("xa ") + kToken + QStringLiteral(" by"));
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_EQ(tokens()[0]->type(), MacroType::cursor);
    view.undo();
    EXPECT_EQ(text(), QStringLiteral("xy"));
}

TEST_F(TextView, richOnlyDataPastesOnlyIntoFormattedSnippets)
{
    AttributedString rich(QStringLiteral("big ") + kField, bold());
    for (SnippetType type : {SnippetType::plainText, SnippetType::code, SnippetType::image}) {
        show(type);
        // The refusal is tested twice: by handing the data to the view directly, and by a real
        // paste from the clipboard.
        auto data = rtfOnly(rich);
        EXPECT_FALSE(view.readSelectionFromMimeData(*data, {0, 0})) << int(type);
        // The clipboard takes ownership of the data, so the pointer is released to it and a second
        // object is made for this purpose.
        QGuiApplication::clipboard()->setMimeData(rtfOnly(rich).release());
        view.paste();
        EXPECT_EQ(text(), QString()) << int(type);
    }
    show(SnippetType::formatted);
    // The macro string travels inside the RTF as ordinary text. It has to become a token on
    // arrival, and the words around it have to keep their bold weight.
    ASSERT_TRUE(view.readSelectionFromMimeData(*rtfOnly(rich), {0, 0}));
    EXPECT_EQ(text(), QStringLiteral("big ") + kToken);
    EXPECT_EQ(view.attributedText().attributesAt(0).charFormat().fontWeight(), QFont::Bold);
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_EQ(tokens()[0]->macroString(), kField);
}

TEST_F(TextView, copiedTokensLeaveAsMacroStringsAndComeBackAsTokens)
{
    show(SnippetType::formatted);
    ASSERT_TRUE(view.readSelectionFromMimeData(*plain(QStringLiteral("a %clipboard% b ") + kField), {0, 0}));
    ASSERT_EQ(tokens().size(), 2);
    view.selectAll();
    view.copy();
    // The clipboard owns this object. It is read straight away, before anything can replace the
    // clipboard's contents.
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), QStringLiteral("a %clipboard% b ") + kField);
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("text/rtf")));

    caretAt(text().size());
    // Pasting the view's own copy at the end doubles the content: two tokens become four, and the
    // stored text is the original twice over.
    view.paste();
    EXPECT_EQ(tokens().size(), 4);
    EXPECT_EQ(stored(), (QStringLiteral("a %clipboard% b ") + kField).repeated(2));
}

TEST_F(TextView, tokenDraggedForwardAndBackStaysOneToken)
{
    show(SnippetType::plainText);
    view.readSelectionFromMimeData(*plain(QStringLiteral("ab") + kField + QStringLiteral("cdef")), {0, 0});
    ASSERT_EQ(text(), QStringLiteral("ab") + kToken + QStringLiteral("cdef"));
    // Forward: dropped between "d" and "e"; the removed token lay before the drop.
    view.model().recordDrag(tokens()[0]);
    // The drop position counts the old token, which stands at 2. Once that is removed, position 5
    // becomes 4, and the token lands after "abcd". The last two arguments say that the drag began
    // in this view and that it is a move, not a copy.
    ASSERT_TRUE(view.dropMimeData(*plain(kField), 5, true, false));
    EXPECT_EQ(text(), QStringLiteral("abcd") + kToken + QStringLiteral("ef"));
    // And back to the start.
    view.model().recordDrag(tokens()[0]);
    ASSERT_TRUE(view.dropMimeData(*plain(kField), 0, true, false));
    EXPECT_EQ(text(), kToken + QStringLiteral("abcdef"));
    EXPECT_EQ(tokens().size(), 1);
    // Each move is one undo step.
    view.undo();
    EXPECT_EQ(text(), QStringLiteral("abcd") + kToken + QStringLiteral("ef"));

    // Alt held copies.
    view.model().recordDrag(tokens()[0]);
    ASSERT_TRUE(view.dropMimeData(*plain(kField), 0, true, true));
    EXPECT_EQ(tokens().size(), 2);
}

TEST_F(TextView, selectionDraggedWithinTheTextMovesWithItsTokens)
{
    show(SnippetType::plainText);
    view.readSelectionFromMimeData(*plain(QStringLiteral("one %clipboard% two three")), {0, 0});
    select(0, 6); // "one " + token + " "
    // The caller owns the returned data. Its text has macro strings where the selection has
    // tokens.
    std::unique_ptr<QMimeData> data(view.beginSelectionDrag());
    EXPECT_EQ(data->text(), QStringLiteral("one %clipboard% "));
    // The text is 15 positions long and the selection takes up 6. After the move the insertion
    // point is therefore 9, right behind "two three", and nothing else may shift.
    ASSERT_TRUE(view.dropMimeData(*data, text().size(), true, false));
    EXPECT_EQ(stored(), QStringLiteral("two threeone %clipboard% "));
    EXPECT_EQ(tokens().size(), 1);
    view.undo();
    EXPECT_EQ(stored(), QStringLiteral("one %clipboard% two three"));
}

TEST_F(TextView, staleDragRecordNeverDeletesOtherText)
{
    // A token of another snippet, recorded when its drag started there.
    show(SnippetType::plainText, QStringLiteral("x"));
    view.readSelectionFromMimeData(*plain(QStringLiteral("%clipboard%")), {0, 0});
    const auto elsewhere = tokens()[0];
    show(SnippetType::plainText, QStringLiteral("keep me"));
    view.model().recordDrag(elsewhere);
    // The recorded token is not in this text, so the drop adds its own token and removes nothing.
    // The macro strings are equal, which shows that equal text is not enough to have a token
    // deleted.
    ASSERT_TRUE(view.dropMimeData(*plain(QStringLiteral("%clipboard%")), 4, true, false));
    EXPECT_EQ(stored(), QStringLiteral("keep%clipboard% me"));

    // A drag of a token here that ended in another program, then a drop from elsewhere.
    view.model().recordDrag(tokens()[0]);
    // The third argument says that the drag came from outside. The record must then be ignored and
    // cleared, or the token in "keep%clipboard% me" would disappear.
    ASSERT_TRUE(view.dropMimeData(*plain(QStringLiteral("!")), 0, false, false));
    EXPECT_EQ(stored(), QStringLiteral("!keep%clipboard% me"));
    EXPECT_FALSE(view.model().draggedToken());

    // Another snippet shown forgets the record.
    view.model().recordDrag(tokens()[0]);
    show(SnippetType::plainText, QStringLiteral("zz"));
    EXPECT_FALSE(view.model().draggedToken());
}

TEST_F(TextView, fileDropsAreRefused)
{
    show(SnippetType::formatted, QStringLiteral("text"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    // The data also offers plain text. The path must not slip in as text once the files are
    // refused.
    files.setText(QStringLiteral("/tmp/a.txt"));
    EXPECT_FALSE(view.dropMimeData(files, 0, false, false));
    EXPECT_EQ(text(), QStringLiteral("text"));
}

TEST_F(TextView, secondCursorTokenLeavesOnlyTheNewOneAndUndoesAtOnce)
{
    show(SnippetType::plainText, QStringLiteral("one two"));
    caretAt(3);
    view.insertMacro(MacroType::cursor);
    const QString first = text();
    caretAt(text().size());
    view.insertMacro(MacroType::cursor);
    // The text may hold one cursor token. The first stood at 3, the second was added at the end,
    // and the older one was taken out, which leaves "one two" followed by the new token.
    EXPECT_EQ(text(), QStringLiteral("one two") + kToken);
    EXPECT_EQ(tokens().size(), 1);
    // Insertion and pruning are one step: undo brings the first token back.
    view.undo();
    EXPECT_EQ(text(), first);
    view.undo();
    EXPECT_EQ(text(), QStringLiteral("one two"));

    // Pasted too.
    caretAt(0);
    view.insertMacro(MacroType::cursor);
    // The same rule holds for pasting: the token at the start goes, and the pasted one after "x"
    // stays.
    view.readSelectionFromMimeData(*plain(QStringLiteral("x%cursor%")), {text().size(), 0});
    EXPECT_EQ(text(), QStringLiteral("one twox") + kToken);
}

TEST_F(TextView, insertingMacrosReplacesTheSelectionInOneUndoStep)
{
    show(SnippetType::formatted);
    // show() takes unformatted text, so the bold text is loaded separately after the view has been
    // set up.
    view.loadText(AttributedString(QStringLiteral("Dear Anna"), bold()));
    select(5, 9);
    // The selected "Anna" becomes the name of the new field, and the token takes over the bold
    // format of the text it replaces.
    view.insertMacro(MacroType::textField);
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_EQ(JtSnippetMacroInterpreter::shared().attributeValue(QStringLiteral("name"),
                                                                 tokens()[0]->macroString()),
              QStringLiteral("Anna"));
    EXPECT_EQ(tokens()[0]->attributes().charFormat().fontWeight(), QFont::Bold);
    // The token remembers the text's format without the parts that mark a token: neither an
    // attachment nor the cursor property may end up in it.
    EXPECT_FALSE(tokens()[0]->attributes().attachment());
    EXPECT_FALSE(tokens()[0]->attributes().charFormat().hasProperty(MacroTextAttachment::CursorProperty));
    view.undo();
    EXPECT_EQ(text(), QStringLiteral("Dear Anna"));
    // Loading a text is not undoable. After one undo() nothing is left, so the insertion was a
    // single step.
    EXPECT_FALSE(view.document()->isUndoAvailable());

    // An empty code snippet gives the plain-text defaults, not the code font.
    show(SnippetType::code);
    view.insertMacro(MacroType::clipboard);
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_EQ(tokens()[0]->attributes().fontFamily(), JtSnippet::defaultTextAttributes().fontFamily());
}

TEST_F(TextView, switchingToPlainTextDropsFormattingButKeepsTokens)
{
    show(SnippetType::formatted);
    // The text is loaded while the view is still set up for formatted snippets, so the setupFor()
    // call that follows has formatting to remove. The ordinary text loses its bold weight; the
    // token keeps its own.
    view.loadText(Model::tokenized(AttributedString(QStringLiteral("bold ") + kField, bold()), bold(),
                                   JtSnippetMacroInterpreter::shared()));
    view.setupFor(SnippetType::plainText);
    EXPECT_EQ(text(), QStringLiteral("bold ") + kToken);
    EXPECT_NE(view.attributedText().attributesAt(0).charFormat().fontWeight(), QFont::Bold);
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_EQ(tokens()[0]->attributes().charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(view.acceptRichText());
}

namespace {

// A 40 by 30 picture in `format` ("png", "jpeg").
QByteArray picture(const char* format)
{
    // The width of 40 is what the caret check in the next test relies on.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded into `bytes` through the buffer, which must be open for writing before
    // save() is called.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST_F(TextView, pastedPicturesGoInAndTakeTheirRoom)
{
    const QByteArray png = picture("png");
    // The picture's bytes are embedded in the HTML, so the paste needs neither a file nor the
    // network.
    const QString html = QStringLiteral("<p>a<img src=\"data:image/png;base64,%1\" width=\"40\" height=\"30\"></p>")
                             .arg(QString::fromLatin1(png.toBase64()));
    const struct {
        const char* name;
        QString format;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a PNG alone", QStringLiteral("image/png"), png, QString(kToken)},
        {"a JPEG alone", QStringLiteral("image/jpeg"), picture("jpeg"), QString(kToken)},
        {"HTML with a picture", QStringLiteral("text/html"), html.toUtf8(), QStringLiteral("a") + kToken},
    };
    view.show(); // laid out only once shown
    for (const auto& c : cases) {
        show(SnippetType::formatted);
        QMimeData data;
        data.setData(c.format, c.bytes);
        ASSERT_TRUE(view.readSelectionFromMimeData(data, {0, 0})) << c.name;
        EXPECT_EQ(text(), c.text) << c.name;
        const auto attachments = view.attributedText().attachments();
        ASSERT_EQ(attachments.size(), 1) << c.name;
        // A placeholder character alone is not enough; the attachment must really carry the
        // picture's data.
        EXPECT_TRUE(attachments[0].attachment.hasContents()) << c.name;
        // The caret after the picture stands at least its width to the right of its start.
        caretAt(int(attachments[0].position));
        const int before = view.cursorRect().left();
        caretAt(int(attachments[0].position) + 1);
        EXPECT_GE(view.cursorRect().left() - before, 40) << c.name;
    }
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/editor-pasted-picture.png")));

    // Bytes that are no picture, and a picture in a plain snippet, change nothing.
    show(SnippetType::formatted, QStringLiteral("x"));
    QMimeData broken;
    // The format name is valid but the bytes can't be decoded, so the paste must be refused on its
    // content, not on its declared type.
    broken.setData(QStringLiteral("image/png"), "not a picture");
    EXPECT_FALSE(view.readSelectionFromMimeData(broken, {0, 0}));
    show(SnippetType::plainText, QStringLiteral("x"));
    QMimeData image;
    image.setData(QStringLiteral("image/png"), png);
    EXPECT_FALSE(view.readSelectionFromMimeData(image, {0, 0}));
    EXPECT_EQ(text(), QStringLiteral("x"));
}
