#include "Platform/Text/RtfReader.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

AttributedString readRtf(const QByteArray& rtf)
{
    const auto result = RtfReader::read(rtf);
    EXPECT_TRUE(result.ok()) << result.error().toStdString();
    return result.ok() ? result.value() : AttributedString();
}

// The text of `range` in `text`, for finding runs by their words.
qsizetype find(const AttributedString& text, const QString& what) { return text.string().indexOf(what); }

} // namespace

TEST(RtfReader, readsBoldAndColourSample)
{
    const AttributedString text = readRtf(textFixture("01-bold-colour.rtf"));
    EXPECT_EQ(text.string(), QStringLiteral("Plain, bold and red text.\nSecond paragraph at 15 pt."));

    const TextAttributes plain = text.attributesAt(0);
    EXPECT_EQ(plain.fontFamily(), QStringLiteral("Helvetica"));
    EXPECT_EQ(plain.fontPointSize(), 12);
    EXPECT_FALSE(plain.bold());
    EXPECT_FALSE(plain.foregroundColor());

    const TextAttributes bold = text.attributesAt(find(text, QStringLiteral("bold")));
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.fontName(), QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(bold.fontFamily(), QStringLiteral("Helvetica"));

    // The space after \b0 delimits the word; the second space is text and not bold.
    const qsizetype and_ = find(text, QStringLiteral(" and "));
    EXPECT_FALSE(text.attributesAt(and_).bold());
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("red"))).foregroundColor(), QColor(251, 2, 7));
    EXPECT_FALSE(text.attributesAt(find(text, QStringLiteral(" text."))).foregroundColor());
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("Second"))).fontPointSize(), 15);
    // Cocoa's default ruler: twelve tab stops every 28 points.
    const auto tabs = text.attributesAt(0).tabStops();
    ASSERT_EQ(tabs.size(), 12);
    EXPECT_EQ(tabs.first().position, 28);
    EXPECT_EQ(tabs.last().position, 336);
}

TEST(RtfReader, readsEscapesLinksAndStrikeThrough)
{
    const AttributedString text = readRtf(textFixture("02-escapes-link.rtf"));
    EXPECT_EQ(text.string(), QStringLiteral("Café costs €3 — see the menu.\u2028Same paragraph \U0001F600 and {braces} "
                                            "and back\\slash.\n\nTab\tseparated gone kept."));
    const TextAttributes link = text.attributesAt(find(text, QStringLiteral("the menu")));
    EXPECT_EQ(link.link(), QStringLiteral("https://example.org/menu?a=1&b=2"));
    EXPECT_EQ(link.foregroundColor(), QColor(0, 0, 238));
    EXPECT_TRUE(link.underline());
    TextRange linkRange;
    text.attributesAt(find(text, QStringLiteral("the menu")), &linkRange);
    EXPECT_EQ(linkRange.length, 8);
    EXPECT_FALSE(text.attributesAt(find(text, QStringLiteral("."))).link());

    EXPECT_TRUE(text.attributesAt(find(text, QStringLiteral("gone"))).strikeThrough());
    EXPECT_FALSE(text.attributesAt(find(text, QStringLiteral(" kept"))).strikeThrough());
}

TEST(RtfReader, keepsAnAttachmentWithoutItsPackageAsANamedPlaceholder)
{
    const AttributedString text = readRtf(textFixture("03-nextgraphic.rtf"));
    EXPECT_EQ(text.string(), QStringLiteral("Before \uFFFC after."));
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].position, 7);
    EXPECT_EQ(attachments[0].attachment.fileName(), QStringLiteral("dot.png"));
    EXPECT_FALSE(attachments[0].attachment.hasContents());
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(4, 4));
}

TEST(RtfReader, readsWhatOtherWordProcessorsWrite)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"fonts in groups, default font, \\par and \\uc1 fallback",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 "
         "Caf\\'e9 \\u8364?5\\par\n}",
         QStringLiteral("Café €5\n")},
        {"Cyrillic code page and a font charset",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
         QStringLiteral("Привет")},
        {"negative \\u, \\line, \\tab, table cells",
         "{\\rtf1\\uc0 a\\u-4 b\\line c\\tab d\\trowd\\cellx100 e\\cell f\\cell\\row g}",
         QStringLiteral("a\uFFFCb\u2028c\tde\tf\t\ng")},
        {"skipped destinations and binary data",
         "{\\rtf1{\\info{\\title Secret}}{\\*\\unknown {nested} text}{\\pict\\wmetafile8 89504e47}"
         "x{\\*\\bkmkstart b}\\bin3 {}}y{\\stylesheet{\\s0 Normal;}}z}",
         QStringLiteral("xyz")},
        {"a field whose instruction is not in a group, with switches",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\" }{\\fldrslt{\\ul link}}} after}",
         QStringLiteral("link after")},
        {"symbols, escaped hex and raw 8-bit text",
         "{\\rtf1\\ansi \\ldblquote q\\rdblquote \\emdash \\~\\_ \xe9}",
         QStringLiteral("\u201Cq\u201D\u2014\u00a0\u2011 é")},
        {"paragraph end by backslash-newline, bare newlines ignored",
         "{\\rtf1 one\\\ntwo\r\nthree}", QStringLiteral("one\ntwothree")},
        {"a word processor's styles, page styles and associated fonts",
         "{\\rtf1\\ansi\\deff3\\adeflang1025\n{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
         "{\\f3\\fswiss\\fprq2\\fcharset0 Liberation Sans{\\*\\falt Arial};}}\n{\\colortbl;\\red0\\green0\\blue0;}\n"
         "{\\stylesheet{\\s0\\snext0\\rtlch\\af8\\afs24 \\ltrch\\cf0\\f3\\fs24 Normal;}}"
         "{\\*\\generator LibreOffice/7.4}{\\info{\\creatim\\yr2026}}\\deftab709\n{\\*\\pgdsctbl\n"
         "{\\pgdsc0\\pgdscuse451 Default Page Style;}}\\formshade{\\*\\pgdscno0}\\sectd{\\*\\ftnsep\\chftnsep}"
         "\\pard\\plain \\s0\\rtlch\\af8\\afs24 \\ltrch\\hich\\af3\\loch\\cf0\\f3\\fs24\\ql{\\rtlch \\ltrch\\loch\n"
         "Hello }{\\b\\rtlch \\ltrch\\loch\nworld}\n\\par }",
         QStringLiteral("Hello world\n")},
        {"the marker of an attachment written as \\'ac or \\u65532",
         "{\\rtf1 a{{\\NeXTGraphic x.png \\width20 \\height20}\\'ac}b{{\\NeXTGraphic y.pdf}\\uc0\\u65532 }c}",
         QStringLiteral("a\uFFFCb\uFFFCc")},
    };
    for (const Case& c : cases) {
        const auto result = RtfReader::read(c.rtf);
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result->string(), c.text) << c.name;
    }

    const AttributedString link = readRtf(cases[4].rtf);
    EXPECT_EQ(link.attributesAt(0).link(), QStringLiteral("#top"));
    EXPECT_TRUE(link.attributesAt(0).underline());
    const AttributedString paragraph = readRtf(cases[0].rtf);
    EXPECT_EQ(paragraph.attributesAt(0).fontFamily(), QStringLiteral("Calibri"));
    EXPECT_EQ(paragraph.attributesAt(0).fontPointSize(), 11);
    EXPECT_EQ(paragraph.attributesAt(0).spaceAfter(), 10);
    EXPECT_EQ(paragraph.attributesAt(0).lineHeightMultiple(), 276 / 240.0);
    const AttributedString styled = readRtf(cases[7].rtf);
    EXPECT_EQ(styled.attributesAt(0).fontFamily(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(styled.attributesAt(0).bold());
    EXPECT_TRUE(styled.attributesAt(6).bold());
    EXPECT_EQ(styled.attributesAt(0).alignment(), TextAttributes::Alignment::Left);
    const auto attachments = readRtf(cases[8].rtf).attachments();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].attachment.kind(), TextAttachment::Kind::Image);
    EXPECT_EQ(attachments[1].attachment.kind(), TextAttachment::Kind::File);
    EXPECT_EQ(attachments[1].attachment.fileName(), QStringLiteral("y.pdf"));
}

TEST(RtfReader, readsPicturesThatWordProcessorsEmbed)
{
    const QByteArray png = textFixture("dot.png");
    const QByteArray hex = png.toHex();
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich4\\picwgoal80\\pichgoal80 " + hex.left(50) + "\n"
                           + hex.mid(50) + "}b{\\*\\shppict{\\pict{\\*\\picprop x}\\jpegblip\\bin3 JPG}}"
                           "{\\nonshppict{\\pict\\wmetafile8 0102}}c{\\pict\\wmetafile8 0102}d}";
    const AttributedString text = readRtf(rtf);
    EXPECT_EQ(text.string(), QStringLiteral("a\uFFFCb\uFFFCcd"));
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].attachment.contents(), png);
    EXPECT_EQ(attachments[0].attachment.fileType(), QStringLiteral("public.png"));
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(4, 4));
    EXPECT_EQ(attachments[1].attachment.contents(), QByteArray("JPG"));
    EXPECT_EQ(attachments[1].attachment.fileType(), QStringLiteral("public.jpeg"));
}

TEST(RtfReader, failsClearlyOrReadsWhatItCanOfBadInput)
{
    EXPECT_EQ(RtfReader::read("plain text").error(), QStringLiteral("The data is not RTF text."));
    EXPECT_FALSE(RtfReader::read("").ok());

    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(RtfReader::MaximumDepth + 10, '{');
    EXPECT_EQ(RtfReader::read(deep).error(), QStringLiteral("The RTF text nests groups deeper than 256 levels."));
    // Deep groups inside a skipped destination cost nothing and are fine.
    QByteArray skipped = "{\\rtf1 a{\\*\\x " + QByteArray(100000, '{') + QByteArray(100000, '}') + "}b}";
    EXPECT_EQ(RtfReader::read(skipped)->string(), QStringLiteral("ab"));

    const struct {
        QByteArray rtf;
        QString text;
    } bestEffort[] = {
        {"{\\rtf1 truncated \\b bold", QStringLiteral("truncated bold")},
        {"{\\rtf1\\uc0 a\\fs99999999999999999999 b\\u999999999 c}", QStringLiteral("ab\uFFFFc")},
        {"{\\rtf1\\uc0 lone \\u55357 surrogate}", QStringLiteral("lone \uFFFDsurrogate")},
        {"{\\rtf1 fallback \\u55357 ?skipped}", QStringLiteral("fallback \uFFFDskipped")},
        {"{\\rtf1 x\\bin999999999 never}", QStringLiteral("x")},
        {"{\\rtf1 \\'zz\\'4", QStringLiteral("zz4")},
        {"{\\rtf1 done} ignored", QStringLiteral("done")},
        {"{\\rtf1 \\cf99\\f77\\highlight5 unknown indexes}", QStringLiteral("unknown indexes")},
    };
    for (const auto& c : bestEffort) {
        const auto result = RtfReader::read(c.rtf);
        ASSERT_TRUE(result.ok()) << c.rtf.constData();
        EXPECT_EQ(result->string(), c.text) << c.rtf.constData();
    }
}
