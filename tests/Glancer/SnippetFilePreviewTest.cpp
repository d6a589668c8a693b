/*
 * Feeds snippet records to the preview reader, as bytes or as files, and checks the title,
 * abbreviation, text and token labels it returns, or the reason it gives for refusing. Most tests
 * build a property list, encode it as XML or binary and hand it to parse; one goes through read,
 * which adds the checks on the path. The interpreter is set up for display only, with a fixed
 * locale, time zone and clock, so that the labels come out the same on each machine. Expected
 * errors are whole sentences, so a change of wording has to be made here too.
 */
#include "Glancer/SnippetFilePreview.h"
#include "GlancerSamples.h"

#include "Platform/ManualClock.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/support/BinaryPropertyLists.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;
using namespace QuilletTest;
using Platform::PropertyList;

namespace {

class SnippetFilePreviewTest : public testing::Test {
protected:
    // This moment is 7:03:06 in the morning, UTC. The date labels in tokenLabels are worked out
    // from it.
    SnippetFilePreviewTest() { clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC)); }

    Platform::Outcome<SnippetFilePreview> parse(const QByteArray& bytes) const { return reader.parse(bytes); }
    // The labels of the tokens, first to last, and the text with each token as "#".
    static std::pair<QStringList, QString> tokens(const SnippetFilePreview& preview)
    {
        QStringList labels;
        QString text = preview.text.string();
        for (const auto& found : preview.text.attachments()) {
            if (const auto token = found.attachment.payloadAs<MacroTextAttachment>()) {
                labels.append(token->previewValue());
                // A token is one character in the text, so swapping it for one other character
                // leaves the later positions valid. In "Dear %clipboard%," the token stands at
                // position 5 and the result is "Dear #,". Attachments without a macro payload keep
                // their placeholder.
                text[found.position] = u'#';
            }
        }
        return {labels, text};
    }

    Platform::ScopedManualClock clock;
    // The locale and zone are given outright, since taking them from the machine would change the
    // date labels. The reader below is built from this object, so it must come first.
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("UTC"), nullptr, nullptr, nullptr,
        JtSnippetMacroInterpreter::Reach::displayOnly}};
    SnippetFilePreviewReader reader{interpreter};
};

} // namespace

TEST_F(SnippetFilePreviewTest, xmlAndBinaryFilesGiveTheSamePreview)
{
    const PropertyList record =
        snippetRecord(QStringLiteral("Greeting"), QStringLiteral("hi;"), rtfdOf(QStringLiteral("Dear %clipboard%,\nthanks")));
    const auto xml = parse(record.toXml());
    const auto binary = parse(record.toBinary());
    ASSERT_TRUE(xml.ok()) << xml.error().toStdString();
    ASSERT_TRUE(binary.ok()) << binary.error().toStdString();
    // Goes over pointers, which avoids copying the two previews into the list.
    for (const auto* preview : {&xml.value(), &binary.value()}) {
        EXPECT_EQ(preview->title, QStringLiteral("Greeting"));
        EXPECT_EQ(preview->abbreviation, QStringLiteral("hi;"));
        EXPECT_EQ(tokens(*preview), std::make_pair(QStringList{QStringLiteral("Clipboard")},
                                                   QStringLiteral("Dear #,\nthanks")));
    }
}

TEST_F(SnippetFilePreviewTest, missingAndEmptyTitleAndAbbreviation)
{
    // The empty abbreviation must stay distinct from a missing one, because the window shows or
    // hides its button by it. For the title both cases end up as an empty string.
    const auto empty = parse(snippetRecord(QString(), QString(), rtfdOf(QStringLiteral("x"))).toXml());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->abbreviation, QString()); // shown as an empty button
    const auto missing = parse(snippetRecord(std::nullopt, std::nullopt, rtfdOf(QStringLiteral("x"))).toXml());
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->title, QString());
    EXPECT_EQ(missing->abbreviation, std::nullopt); // the button is hidden
    // Entries of another type count as missing.
    PropertyList numbers = snippetRecord(std::nullopt, std::nullopt, rtfdOf(QStringLiteral("x")));
    // The record was made without these two entries, so the numbers are the only values under
    // their keys. The title becomes empty and not "3".
    numbers.insert(QStringLiteral("title"), PropertyList::integer(3));
    numbers.insert(QStringLiteral("abbreviation"), PropertyList::integer(4));
    const auto typed = parse(numbers.toBinary());
    ASSERT_TRUE(typed.ok());
    EXPECT_EQ(typed->title, QString());
    EXPECT_EQ(typed->abbreviation, std::nullopt);
}

TEST_F(SnippetFilePreviewTest, textInEveryRichTextFormat)
{
    // The record is built from the bytes alone, so the format has to be recognised from them. In
    // the RTF case the space after the bold word ends that control word and is no text, which is
    // why one space is left. Empty data is a valid, empty text, whereas a record without a text
    // entry fails in the test below.
    const struct {
        const char* name;
        QByteArray data;
        QString text;
    } cases[] = {
        {"RTFD", rtfdOf(QStringLiteral("from RTFD")), QStringLiteral("from RTFD")},
        {"RTF", rtfAt(12, "from \\b RTF"), QStringLiteral("from RTF")},
        {"HTML", "<html><body><p>from <b>HTML</b></p></body></html>", QStringLiteral("from HTML")},
        {"plain UTF-8", "plain \xC3\xA9t\xC3\xA9", QStringLiteral("plain été")},
        {"empty", QByteArray(), QString()},
    };
    for (const auto& c : cases) {
        const auto preview = parse(snippetRecord(QStringLiteral("t"), std::nullopt, c.data).toXml());
        ASSERT_TRUE(preview.ok()) << c.name << ": " << preview.error().toStdString();
        EXPECT_EQ(preview->text.string(), c.text) << c.name;
    }
}

TEST_F(SnippetFilePreviewTest, damagedFilesFailWithAReason)
{
    PropertyList nullText = snippetRecord(QStringLiteral("t"), QStringLiteral("a"), std::nullopt);
    // Puts a string where the text data belongs. It has to be reported as no text, and not shown
    // as the words of the snippet.
    nullText.insert(QStringLiteral("text"), PropertyList::string(QStringLiteral("$null")));
    const QByteArray good = snippetRecord(QStringLiteral("t"), QStringLiteral("a"), rtfdOf(QStringLiteral("x"))).toXml();
    // Declares a length of 2 to the power of 40 bytes, one tebibyte, with no content after it. The
    // length has to be checked against the bytes at hand before memory is set aside for it.
    const QByteArray hugeData = QByteArray("\x4F\x13", 2) + bigEndian(quint64(1) << 40, 8);
    // Each case breaks one layer and expects that layer's message. The array holds a good record,
    // so only its top level is wrong. The 5000 arrays are never closed, yet the message is about
    // depth, so the limit must act before the end is reached. The RTF case sits in a sound
    // property list and fails only when its text is read. The last case is one byte over the
    // limit, the smallest size to be refused.
    const struct {
        const char* name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"null marker", nullText.toXml(), QStringLiteral("The snippet file holds no text.")},
        {"no text", snippetRecord(QStringLiteral("t"), QStringLiteral("a"), std::nullopt).toBinary(),
         QStringLiteral("The snippet file holds no text.")},
        {"top-level array", PropertyList::array({snippetRecord(QStringLiteral("t"), {}, rtfdOf(QStringLiteral("x")))}).toXml(),
         QStringLiteral("This is not a snippet file: The property list's top level is not a dictionary.")},
        {"truncated", good.left(good.size() / 2), QStringLiteral("This is not a snippet file: The property list cannot be read.")},
        {"huge declared length",
         binaryPlist({QByteArray("\xD1\x01\x02", 3), QByteArray("\x54text", 5), hugeData}),
         QStringLiteral("This is not a snippet file: The property list cannot be read.")},
        {"no property list", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10),
         QStringLiteral("This is not a snippet file: The data is not a property list.")},
        {"nested too deeply", "<plist>" + QByteArray("<array>").repeated(5000) + "</plist>",
         QStringLiteral("This is not a snippet file: The property list nests values too deeply.")},
        {"rich text nested too deeply",
         snippetRecord(QStringLiteral("t"), {}, "{\\rtf1 " + QByteArray("{").repeated(5000) + "x}").toXml(),
         QStringLiteral("The snippet's text cannot be read: The RTF text nests groups deeper than 256 levels.")},
        {"larger than 16 MiB", QByteArray(SnippetFilePreviewReader::MaximumFileSize + 1, ' '),
         QStringLiteral("The file is larger than 16 MiB.")},
    };
    for (const auto& c : cases) {
        const auto preview = parse(c.bytes);
        ASSERT_FALSE(preview.ok()) << c.name;
        // Compared as standard strings so that a mismatch prints readable text.
        EXPECT_EQ(preview.error().toStdString(), c.error.toStdString()) << c.name;
    }
}

TEST_F(SnippetFilePreviewTest, filesThatAreNoRegularFileAreRefusedBeforeReading)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString good = writeFile(folder, QStringLiteral("a.quillet"),
                                   snippetRecord(QStringLiteral("On disk"), {}, rtfdOf(QStringLiteral("x"))).toXml());
    // A good file from the same folder is read first, so the refusals that follow come from the
    // paths and sizes and not from the folder.
    ASSERT_TRUE(reader.read(good).ok());
    EXPECT_EQ(reader.read(good)->title, QStringLiteral("On disk"));
    EXPECT_EQ(reader.read(folder.filePath(QStringLiteral("gone.quillet"))).error(),
              QStringLiteral("The file does not exist."));
    EXPECT_EQ(reader.read(folder.path()).error(), QStringLiteral("This is not a file."));
    // A device would never end.
    EXPECT_EQ(reader.read(QStringLiteral("/dev/zero")).error(), QStringLiteral("This is not a file."));
    // One byte above the limit. The message is the same one that parse gives for bytes of that
    // size.
    const QString big = writeFile(folder, QStringLiteral("big.quillet"),
                                  QByteArray(SnippetFilePreviewReader::MaximumFileSize + 1, ' '));
    EXPECT_EQ(reader.read(big).error(), QStringLiteral("The file is larger than 16 MiB."));
}

// The labels that a file outside the program shows: no library, so snippets by their
// abbreviation and keys by their name only.
TEST_F(SnippetFilePreviewTest, tokenLabels)
{
    // A blank name falls back to a general label such as "Text" or "Options", while a name that is
    // set wins even over the date, as with "Due". A math of 1 day moves 8/9/25 to 8/10/25. The
    // date without a timeLength still becomes a token, with a label that says its format is
    // unsupported. U+202F is the narrow space that the en_US time format puts before AM.
    const struct {
        const char* macro;
        QString label;
    } cases[] = {
        {"%snippet:abbreviation=sig:snippet%", QStringLiteral("Snippet - sig")},
        {"%snippet:abbreviation=:snippet%", QStringLiteral("Snippet not set")},
        {"%snippet:snippet%", QStringLiteral("Snippet not set")},
        {"%specialKey:value=return:specialKey%", QStringLiteral("⏎ (Return)")},
        {"%specialKey:code=36:modFlags=1048576:specialKey%", QStringLiteral("Key")},
        {"%specialKey:value=nothing:specialKey%", QStringLiteral("Key")},
        {"%textfield:name=:default=:textfield%", QStringLiteral("Text")},
        {"%textfield:name=Customer:default=:textfield%", QStringLiteral("Customer")},
        {"%options:name=:default=0:name0=option 1:name1=option 2:options%", QStringLiteral("Options")},
        {"%date:dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0:date%",
         QStringLiteral("8/9/25, 7:03\u202FAM")},
        {"%date:dateLength=short:timeLength=short:math=1:mathType=days:showPicker=1:date%",
         QStringLiteral("8/10/25, 7:03\u202FAM")},
        {"%date:name=Due:dateLength=short:timeLength=short:date%", QStringLiteral("Due")},
        {"%date:dateLength=short:date%", QStringLiteral("Unsupported macro format")},
        {"%clipboard%", QStringLiteral("Clipboard")},
        {"%cursor%", QStringLiteral("Cursor")},
    };
    for (const auto& c : cases) {
        // The brackets prove that exactly the macro is replaced and the text on both sides stays.
        // They also show that a leading "<" alone does not make a text HTML.
        const auto preview =
            parse(snippetRecord(QStringLiteral("t"), {}, QByteArray("<") + c.macro + ">").toXml());
        ASSERT_TRUE(preview.ok()) << c.macro;
        EXPECT_EQ(tokens(*preview), std::make_pair(QStringList{c.label}, QStringLiteral("<#>"))) << c.macro;
    }
}

TEST_F(SnippetFilePreviewTest, textThatIsNoMacroStaysAndNothingIsLogged)
{
    // Turned on before the loop, so that the silence checked at the end holds in debug mode too.
    SettingsController::shared().setDebugModeEnabled(true);
    // Of two cursors only the last becomes a token and the first stays as typed. A macro that is
    // never closed, one with a capital in its name and a lone percent sign are plain text and give
    // no label.
    const struct {
        QByteArray text;
        QStringList labels;
        QString shown;
    } cases[] = {
        {"a %cursor% b %cursor% c", {QStringLiteral("Cursor")}, QStringLiteral("a %cursor% b # c")},
        {"%textfield:name=x", {}, QStringLiteral("%textfield:name=x")},
        {"%Date:dateLength=short:timeLength=short:Date%", {},
         QStringLiteral("%Date:dateLength=short:timeLength=short:Date%")},
        {"100% sure", {}, QStringLiteral("100% sure")},
    };
    // Starts after the setting is changed, so only output from the parsing below counts.
    StderrCapture capture;
    for (const auto& c : cases) {
        const auto preview = parse(snippetRecord(QStringLiteral("t"), {}, c.text).toXml());
        ASSERT_TRUE(preview.ok());
        EXPECT_EQ(tokens(*preview), std::make_pair(c.labels, c.shown)) << c.text.constData();
    }
    EXPECT_EQ(capture.text(), QString());
}
