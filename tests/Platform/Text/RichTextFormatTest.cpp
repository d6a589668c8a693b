/*
 * Checks how detectRichTextFormat sorts incoming bytes into flat RTFD, RTF, HTML or plain text,
 * and how readRichText turns such bytes into an AttributedString. Bytes that fit no richer kind
 * still read, as plain text with default attributes.
 */
#include "Platform/Text/RichTextFormat.h"

#include "Platform/Text/RtfdArchive.h"
#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(RichTextFormat, detectsTheKindOfIncomingText)
{
    // A byte order mark and blank space before the signature are passed over, and tags match in
    // any case. The start decides: a tag in the middle of a sentence leaves the text plain, and
    // the letters rtfd alone make no archive.
    const struct {
        QByteArray data;
        RichTextFormat format;
    } cases[] = {
        {textFixture("04-flat-rtfd-with-png.bin"), RichTextFormat::FlatRtfd},
        {textFixture("01-bold-colour.rtf"), RichTextFormat::Rtf},
        {"\xEF\xBB\xBF\r\n  {\\rtf1 x}", RichTextFormat::Rtf},
        {"<!DOCTYPE html><p>x</p>", RichTextFormat::Html},
        {"  <HTML><BODY>x", RichTextFormat::Html},
        {"<meta charset=\"utf-8\"><b>x</b>", RichTextFormat::Html},
        {"rtfd but not an archive", RichTextFormat::PlainText},
        {"{\\rtf", RichTextFormat::Rtf},
        {"a < b and <b> is bold", RichTextFormat::PlainText},
        {"", RichTextFormat::PlainText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectRichTextFormat(c.data), c.format) << c.data.left(40).constData();
}

TEST(RichTextFormat, readsEachKindAndPlainTextInItsEncoding)
{
    EXPECT_EQ(readRichText(textFixture("04-flat-rtfd-with-png.bin"))->attachments().size(), 1);
    EXPECT_EQ(readRichText(textFixture("02-escapes-link.rtf"))->string().left(4), QStringLiteral("Café"));
    EXPECT_EQ(readRichText("<html><body><p>one</p><p>two</p></body></html>")->string(),
              QStringLiteral("one\ntwo"));
    EXPECT_EQ(readRichText("<html>\n<body>\n<p>one </p>\n<p>two</p>\n</body>\n</html>\n")->string(),
              QStringLiteral("one\ntwo"));

    // CR LF and a lone CR each become one newline. The UTF-16 case states its length, 6, because a
    // QByteArray made from the pointer alone would end at the first zero byte. E9 before a space
    // is not valid UTF-8, so those bytes are read as Windows-1252, where 80 is the euro sign.
    const struct {
        QByteArray data;
        QString text;
    } plain[] = {
        {"line\r\nbreaks\rand\nmore", QStringLiteral("line\nbreaks\nand\nmore")},
        {"\xEF\xBB\xBFUTF-8 \xE2\x82\xAC", QStringLiteral("UTF-8 €")},
        {QByteArray("\xFF\xFEh\0i\0", 6), QStringLiteral("hi")},
        {"caf\xe9 \x80", QStringLiteral("café €")},
        {"", QString()},
    };
    for (const auto& c : plain) {
        const auto read = readRichText(c.data);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->string(), c.text);
        // This holds for the empty text too, where offset 0 is already the end.
        EXPECT_EQ(read->attributesAt(0), TextAttributes());
    }
    // A damaged archive is an error, not plain text.
    EXPECT_FALSE(readRichText(textFixture("04-flat-rtfd-with-png.bin").left(100)).ok());
}
