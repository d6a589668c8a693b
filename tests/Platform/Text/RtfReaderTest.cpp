/*
 * Runs RTF from fixtures and literals through RtfReader::read and checks the text, attributes and
 * attachments that come out. RTF states lengths in twips, 20 to the point, and font sizes in half
 * points, so many expected values are the file's numbers divided by 20 or 2. A newline ends a
 * paragraph, U+2028 a line, and an attachment is one U+FFFC. readRtf() unwraps the result, and
 * find() gives the offset of a word at which attributes are then read. Tests of refused input call
 * the reader directly, because readRtf() counts a refusal as a failure.
 */
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Returns an empty text when the RTF is refused, so the checks after the call still run and fail
// by themselves instead of using a value that is not there.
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
    // The bold font is reported under its own face name, while the family stays that of the plain
    // text.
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
    // The size is asserted first because first() and last() need a list that is not empty. The
    // last stop is at 12 × 28 = 336 points.
    ASSERT_EQ(tabs.size(), 12);
    EXPECT_EQ(tabs.first().position, 28);
    EXPECT_EQ(tabs.last().position, 336);
}

TEST(RtfReader, readsEscapesLinksAndStrikeThrough)
{
    const AttributedString text = readRtf(textFixture("02-escapes-link.rtf"));
    // The emoji lies outside the 16-bit range and takes two QChar units, so offsets after it are
    // one higher than a count of visible characters. Two newlines in a row are an empty paragraph.
    EXPECT_EQ(text.string(), QStringLiteral("Café costs €3 — see the menu.\u2028Same paragraph \U0001F600 and {braces} "
                                            "and back\\slash.\n\nTab\tseparated gone kept."));
    const TextAttributes link = text.attributesAt(find(text, QStringLiteral("the menu")));
    EXPECT_EQ(link.link(), QStringLiteral("https://example.org/menu?a=1&b=2"));
    EXPECT_EQ(link.foregroundColor(), QColor(0, 0, 238));
    EXPECT_TRUE(link.underline());
    // attributesAt() also reports the stretch of text over which the attributes hold. Here that is
    // "the menu", 8 characters.
    TextRange linkRange;
    text.attributesAt(find(text, QStringLiteral("the menu")), &linkRange);
    EXPECT_EQ(linkRange.length, 8);
    // The first full stop of the text comes right after "the menu", so this checks that the link
    // ends there.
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
    // "Before " has seven characters, so the placeholder is at 7. File name and size are known
    // from the RTF, while the picture itself would lie beside it in the package, hence no
    // contents.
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

    // Index 4 is the field case. Its \l switch names a place in the same document, so the link
    // becomes # and the name. Below, 0 is the Calibri text, 7 the word processor's styles and 8
    // the attachment markers.
    const AttributedString link = readRtf(cases[4].rtf);
    EXPECT_EQ(link.attributesAt(0).link(), QStringLiteral("#top"));
    EXPECT_TRUE(link.attributesAt(0).underline());
    const AttributedString paragraph = readRtf(cases[0].rtf);
    EXPECT_EQ(paragraph.attributesAt(0).fontFamily(), QStringLiteral("Calibri"));
    // \fs22 is 22 / 2 = 11 points and \sa200 is 200 / 20 = 10 points. With \slmult1, \sl276 is a
    // multiple of a single line of 240, which is 1.15.
    EXPECT_EQ(paragraph.attributesAt(0).fontPointSize(), 11);
    EXPECT_EQ(paragraph.attributesAt(0).spaceAfter(), 10);
    EXPECT_EQ(paragraph.attributesAt(0).lineHeightMultiple(), 276 / 240.0);
    const AttributedString styled = readRtf(cases[7].rtf);
    EXPECT_EQ(styled.attributesAt(0).fontFamily(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(styled.attributesAt(0).bold());
    // Offset 6 is the w of "world", after the six characters of "Hello ". The \b stands before
    // \rtlch and \ltrch in its group and must still hold for the word.
    EXPECT_TRUE(styled.attributesAt(6).bold());
    EXPECT_EQ(styled.attributesAt(0).alignment(), TextAttributes::Alignment::Left);
    const auto attachments = readRtf(cases[8].rtf).attachments();
    ASSERT_EQ(attachments.size(), 2);
    // The RTF gives just a name and a size for these, so the kind has to follow from the name:
    // .png is an image, .pdf a file.
    EXPECT_EQ(attachments[0].attachment.kind(), TextAttachment::Kind::Image);
    EXPECT_EQ(attachments[1].attachment.kind(), TextAttachment::Kind::File);
    EXPECT_EQ(attachments[1].attachment.fileName(), QStringLiteral("y.pdf"));
}

TEST(RtfReader, readsPicturesThatWordProcessorsEmbed)
{
    const QByteArray png = textFixture("dot.png");
    const QByteArray hex = png.toHex();
    // The hex digits are broken by a newline after 50 of them, which the reader has to skip. The
    // second picture comes as three raw bytes after \bin3, inside the starred \shppict, which must
    // be read although unknown starred groups are skipped. The metafiles give neither an
    // attachment nor text, so c and d stand side by side.
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich4\\picwgoal80\\pichgoal80 " + hex.left(50) + "\n"
                           + hex.mid(50) + "}b{\\*\\shppict{\\pict{\\*\\picprop x}\\jpegblip\\bin3 JPG}}"
                           "{\\nonshppict{\\pict\\wmetafile8 0102}}c{\\pict\\wmetafile8 0102}d}";
    const AttributedString text = readRtf(rtf);
    EXPECT_EQ(text.string(), QStringLiteral("a\uFFFCb\uFFFCcd"));
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].attachment.contents(), png);
    EXPECT_EQ(attachments[0].attachment.fileType(), QStringLiteral("public.png"));
    // The goal size is in twips: 80 / 20 = 4 points.
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(4, 4));
    // These bytes are no real JPEG and still come through unchanged, with the type taken from
    // \jpegblip, so reading does not depend on the picture being decodable.
    EXPECT_EQ(attachments[1].attachment.contents(), QByteArray("JPG"));
    EXPECT_EQ(attachments[1].attachment.fileType(), QStringLiteral("public.jpeg"));
}

TEST(RtfReader, failsClearlyOrReadsWhatItCanOfBadInput)
{
    EXPECT_EQ(RtfReader::read("plain text").error(), QStringLiteral("The data is not RTF text."));
    EXPECT_FALSE(RtfReader::read("").ok());

    QByteArray deep = "{\\rtf1 ";
    // None of these groups is ever closed, so the reader has to refuse them on the way down and
    // cannot wait for the end of the data.
    deep += QByteArray(RtfReader::MaximumDepth + 10, '{');
    EXPECT_EQ(RtfReader::read(deep).error(), QStringLiteral("The RTF text nests groups deeper than 256 levels."));
    // Deep groups inside a skipped destination cost nothing and are fine.
    QByteArray skipped = "{\\rtf1 a{\\*\\x " + QByteArray(100000, '{') + QByteArray(100000, '}') + "}b}";
    // The b is found only if the closing braces inside the skipped destination are still counted
    // against the opening ones.
    EXPECT_EQ(RtfReader::read(skipped)->string(), QStringLiteral("ab"));

    const struct {
        QByteArray rtf;
        QString text;
    } bestEffort[] = {
        {"{\\rtf1 truncated \\b bold", QStringLiteral("truncated bold")},
        {"{\\rtf1\\uc0 a\\fs99999999999999999999 b\\u999999999 c}", QStringLiteral("ab\uFFFDc")},
        {"{\\rtf1\\uc0 lone \\u55357 surrogate}", QStringLiteral("lone \uFFFDsurrogate")},
        {"{\\rtf1 fallback \\u55357 ?skipped}", QStringLiteral("fallback \uFFFDskipped")},
        {"{\\rtf1 x\\bin999999999 never}", QStringLiteral("x")},
        {"{\\rtf1 \\'zz\\'4", QStringLiteral("\\'zz\\'4")},
        {"{\\rtf1 done} ignored", QStringLiteral("done")},
        {"{\\rtf1 \\cf99\\f77\\highlight5 unknown indexes}", QStringLiteral("unknown indexes")},
    };
    for (const auto& c : bestEffort) {
        const auto result = RtfReader::read(c.rtf);
        ASSERT_TRUE(result.ok()) << c.rtf.constData();
        EXPECT_EQ(result->string(), c.text) << c.rtf.constData();
    }
}

TEST(RtfReader, readsListItemsAsListsWithoutTheirMarkerText)
{
    using Style = TextAttributes::ListStyle;
    struct Item {
        const char* word;
        Style style;
        int level;
    };
    // Marker text from \listtext or \pntext is left out of the string. It decides the style where
    // nothing else does: b) gives LowerAlpha, 3. gives Decimal and the byte A7 Square. Otherwise
    // the definition wins: \pnucrm makes "Number" UpperRoman although its marker reads 1., and
    // {upper-alpha} beats \levelnfc0, which alone means decimal. \ilvl counts from 0, the expected
    // level from 1. \pard ends the old numbering, while "Again", which has none, goes on with it.
    const struct {
        const char* name;
        QByteArray rtf;
        QString text;
        QList<Item> items;
    } cases[] = {
        {"a word processor's list table, nested",
         textFixture("wordprocessor-lists.rtf"),
         QStringLiteral("Shopping:\nApples\nPears\nGreen\nRed\nPlums\nSteps:\nFirst\nSecond\nEnd.\n"),
         {{"Shopping", Style::None, 0},
          {"Apples", Style::Disc, 1},
          {"Pears", Style::Disc, 1},
          {"Green", Style::Decimal, 2},
          {"Plums", Style::Disc, 1},
          {"First", Style::LowerRoman, 1},
          {"Second", Style::LowerRoman, 1},
          {"End", Style::None, 0}}},
        {"the other platform's list table with marker names",
         "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23"
         "{\\*\\levelmarker \\{square\\}}{\\leveltext\\leveltemplateid1\\'01\\uc0\\u8226 ;}{\\levelnumbers;}"
         "\\fi-360\\li720\\lin720 }{\\listlevel\\levelnfc0{\\*\\levelmarker \\{upper-alpha\\}.}{\\leveltext"
         "\\'02\\'01.;}{\\levelnumbers\\'01;}}{\\listname "
         ";}\\listid7}}\n{\\*\\listoverridetable{\\listoverride"
         "\\listid7\\listoverridecount0\\ls1}}\n\\pard\\li720\\fi-720\\ls1\\ilvl0 {\\listtext\t\\uc0\\u8226 "
         "\t}one\\\n"
         "\\pard\\ls1\\ilvl1 {\\listtext\tA.\t}two\\\n\\pard plain}",
         QStringLiteral("one\ntwo\nplain"),
         {{"one", Style::Square, 1}, {"two", Style::UpperAlpha, 2}, {"plain", Style::None, 0}}},
        {"older paragraph numbering",
         "{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\fnil\\fcharset2 Symbol;}\n"
         "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}\\fi-360\\li360 "
         "Bullet\\par\n"
         "{\\pntext\\f1\\'b7\\tab}Again\\par\n"
         "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvl2\\pnucrm\\pnstart1{\\pntxta .}}\\fi-360\\li720 "
         "Number\\par\n"
         "\\pard Plain\\par}",
         QStringLiteral("Bullet\nAgain\nNumber\nPlain\n"),
         {{"Bullet", Style::Disc, 1},
          {"Again", Style::Disc, 1},
          {"Number", Style::UpperRoman, 2},
          {"Plain", Style::None, 0}}},
        {"marker text alone, or a list that the table lacks",
         "{\\rtf1\\pard{\\listtext b)\\tab}x\\par\\pard\\ls9{\\listtext "
         "3.\\tab}y\\par\\pard{\\listtext\\'a7\\tab}z}",
         QStringLiteral("x\ny\nz"),
         {{"x", Style::LowerAlpha, 1}, {"y", Style::Decimal, 1}, {"z", Style::Square, 1}}},
    };
    for (const auto& c : cases) {
        const AttributedString text = readRtf(c.rtf);
        EXPECT_EQ(text.string(), c.text) << c.name;
        for (const Item& item : c.items) {
            // Looks at the first place where the word occurs, so a word in the table must not also
            // be part of an earlier paragraph.
            const TextAttributes attributes = text.attributesAt(find(text, QLatin1String(item.word)));
            EXPECT_EQ(attributes.listStyle(), item.style) << c.name << ": " << item.word;
            EXPECT_EQ(attributes.listLevel(), item.level) << c.name << ": " << item.word;
        }
    }

    // The items are text lists: the view draws their markers, and the nested list is its own.
    const AttributedString text = readRtf(textFixture("wordprocessor-lists.rtf"));
    // The block is looked up by the word's offset in the string, so string offsets and document
    // positions have to agree. QTextDocument counts positions in int.
    const QTextBlock pears = text.document().findBlock(int(find(text, QStringLiteral("Pears"))));
    ASSERT_TRUE(pears.textList());
    EXPECT_EQ(pears.textList()->format().style(), QTextListFormat::ListDisc);
    // Apples, Pears and Plums are one list although Green and Red lie between them. The block
    // after Pears is Green, in a separate list of two items with indent 2.
    EXPECT_EQ(pears.textList()->count(), 3);
    ASSERT_TRUE(pears.next().textList());
    EXPECT_EQ(pears.next().textList()->format().indent(), 2);
    EXPECT_EQ(pears.next().textList()->count(), 2);
    // The hanging indent stays as the file gives it.
    EXPECT_NEAR(text.attributesAt(find(text, QStringLiteral("Apples"))).leftIndent(), 709 / 20.0, 1e-9);
}

TEST(RtfReader, readsBackgroundsOnlyWhereANonZeroIndexAsksForOne)
{
    // The colour table starts with a real entry, black, as some word processors write it.
    const AttributedString text =
        readRtf("{\\rtf1{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue0;}"
                "plain \\cb1 cb\\cb0  zero {\\highlight1 hl} {\\chcbpat1 pat} "
                "{\\highlight0 off} {\\cf0 black}}");
    // Three control words ask for a background, \cb, \highlight and \chcbpat, and with index 1
    // each gives yellow. Index 0 means no background although this table has black there; looking
    // it up would put black behind the text.
    const struct {
        const char* word;
        std::optional<QColor> background;
    } expected[] = {{"plain", std::nullopt},     {"cb", QColor(255, 255, 0)},  {"zero", std::nullopt},
                    {"hl", QColor(255, 255, 0)}, {"pat", QColor(255, 255, 0)}, {"off", std::nullopt},
                    {"black", std::nullopt}};
    for (const auto& e : expected)
        EXPECT_EQ(text.attributesAt(find(text, QLatin1String(e.word))).backgroundColor(), e.background)
            << e.word;
    // For the text colour, index 0 does count when the table has a real entry there, so \cf0 gives
    // black and not an unset colour.
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("black"))).foregroundColor(), QColor(0, 0, 0));
}

// The star marks a destination that a reader may skip if it does not know it. Here it stands
// before the field's result, and skipping that would lose the visible words.
TEST(RtfReader, readsAStarredFieldResultAsTheFieldsText)
{
    const AttributedString text =
        readRtf("{\\rtf1 Visit {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}"
                "{\\*\\fldrslt {\\ul our site}}} for more.}");
    EXPECT_EQ(text.string(), QStringLiteral("Visit our site for more."));
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("site"))).link(),
              QStringLiteral("https://example.org/"));
    EXPECT_TRUE(text.attributesAt(find(text, QStringLiteral("site"))).underline());
    // The link belongs to the field and must not run on into the text behind it.
    EXPECT_FALSE(text.attributesAt(find(text, QStringLiteral(" for"))).link());
}

TEST(RtfReader, scalesPicturesToTheirDisplayedSize)
{
    const QByteArray hex = textFixture("dot.png").toHex();
    // Puts the given size words into a picture and returns its displayed size. (-2, -2) means that
    // there was not exactly one attachment; it has to differ from the default QSizeF, (-1, -1),
    // which is an expected result below.
    const auto pictureSize = [&](const QByteArray& words) {
        const auto attachments = readRtf("{\\rtf1{\\pict\\pngblip" + words + " " + hex + "}}").attachments();
        return attachments.size() == 1 ? attachments[0].attachment.displaySize() : QSizeF(-2, -2);
    };
    // A word processor scales a 4 × 4 pixel picture to 40 × 20 pixels, 30 × 15 points.
    const auto written = readRtf(textFixture("wordprocessor-picture.rtf")).attachments();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].attachment.displaySize(), QSizeF(30, 15));
    EXPECT_EQ(written[0].attachment.contents(), textFixture("dot.png"));

    // 200 twips are 10 points, and 50 percent of that is 5. 100 twips are 5 points, and 200
    // percent of that is 10.
    EXPECT_EQ(pictureSize("\\picwgoal200\\pichgoal100\\picscalex50\\picscaley200"), QSizeF(5, 10));
    // Without a goal size the scale works on \picw and \pich, taken as points: 40 × 50 / 100 = 20
    // and 20 × 50 / 100 = 10.
    EXPECT_EQ(pictureSize("\\picw40\\pich20\\picscalex50\\picscaley50"), QSizeF(20, 10));
    EXPECT_EQ(pictureSize("\\picw40\\pich20"), QSizeF());                         // its own size
    // A scale of 0 would leave no width at all, so it is passed over and the goal size stands: 80
    // / 20 = 4 points.
    EXPECT_EQ(pictureSize("\\picwgoal80\\pichgoal80\\picscalex0"), QSizeF(4, 4)); // no scale
    // Larger than a page: shrunk as a whole to the widest page.
    EXPECT_EQ(pictureSize("\\picwgoal4000\\pichgoal2000\\picscalex1000\\picscaley1000"), QSizeF(1584, 792));
    // However thin, it keeps a size that is written and read again as it is.
    const QByteArray thin = "{\\rtf1{\\pict\\pngblip\\picwgoal80\\pichgoal2000000000 " + hex + "}}";
    // value(0) gives a default entry when there is no attachment, so a lost picture fails the
    // comparison instead of reading past the end of the list.
    const QSizeF thinSize = readRtf(thin).attachments().value(0).attachment.displaySize();
    // The height is held at 1584. Shrinking the 4 points of width by the same factor would leave
    // almost nothing, so the width stops at 0.05 points, which is one twip and can still be
    // written as a whole number.
    EXPECT_EQ(thinSize, QSizeF(0.05, 1584));
    const QByteArray thinWritten = RtfWriter::write(readRtf(thin)).value();
    EXPECT_EQ(readRtf(thinWritten).attachments().value(0).attachment.displaySize(), thinSize);
    // Writing the text that was read back must give the same bytes; otherwise the size would drift
    // each time a text is saved and opened.
    EXPECT_EQ(RtfWriter::write(readRtf(thinWritten)).value(), thinWritten);
    // The limit holds for a picture named by \NeXTGraphic as well, and its proportion of 2 to 1
    // stays: 1584 by 792.
    EXPECT_EQ(readRtf("{\\rtf1{{\\NeXTGraphic a.png \\width2000000 \\height1000000}\\'ac}}")
                  .attachments()
                  .value(0)
                  .attachment.displaySize(),
              QSizeF(1584, 792));
}

TEST(RtfReader, readsTwelvePointsWithoutASize)
{
    // Text without \fs and text after \plain both get RTF's default of 24 half points, which is 12
    // points. \fs30 gives 15 until its group ends or \plain comes.
    const AttributedString text = readRtf("{\\rtf1 plain {\\fs30 big} {\\fs30\\plain reset}}");
    EXPECT_EQ(text.attributesAt(0).fontPointSize(), 12);
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("big"))).fontPointSize(), 15);
    EXPECT_EQ(text.attributesAt(find(text, QStringLiteral("reset"))).fontPointSize(), 12);
}

TEST(RtfReader, clampsValuesToWhatAPageHolds)
{
    const struct {
        const char* name;
        QByteArray rtf;
        QString text;
    } texts[] = {
        {"\\u beyond 16 bits and beyond the code points",
         "{\\rtf1\\uc0 a\\u-2147483649 b\\u-32769 c\\u99999 d\\u1114112 e}",
         QStringLiteral("a\uFFFDb\uFFFDc\U0001869Fd\uFFFDe")},
        {"\\' without two hex digits", "{\\rtf1 a\\'4 b\\'g0c\\'}", QStringLiteral("a\\'4 b\\'g0c\\'")},
        {"control characters", "{\\rtf1\\uc0 a\\'01b\\u0 c\\u127 d\\'0ae\\u133 f\x7f\\'09g\\tab h\\line i}",
         QStringLiteral("abcdef\tg\th\u2028i")},
    };
    for (const auto& c : texts)
        EXPECT_EQ(readRtf(c.rtf).string(), c.text) << c.name;

    // 1584 points are 22 inches, the limit for these measures. Indents are held between -1584 and
    // 1584 and so keep their sign, while spacing and tab positions stop at 0. \li and \ri carry
    // the lowest and the highest 32-bit number, where plain arithmetic could overflow. \fs32000
    // asks for 16000 points.
    const TextAttributes huge =
        readRtf("{\\rtf1\\pard\\li-2147483648\\ri2147483647\\fi999999999\\sb-50\\sa99999999\\tx1048575\\tx-5"
                "\\fs32000 x\\par}")
            .attributesAt(0);
    EXPECT_EQ(huge.leftIndent(), -1584);
    EXPECT_EQ(huge.rightIndent(), 1584);
    EXPECT_EQ(huge.firstLineIndent(), 1584);
    EXPECT_EQ(huge.spaceBefore(), 0);
    EXPECT_EQ(huge.spaceAfter(), 1584);
    // Both stops are kept in the order in which the file gives them, so the one at 0 comes second.
    ASSERT_EQ(huge.tabStops().size(), 2);
    EXPECT_EQ(huge.tabStops()[0].position, 1584);
    EXPECT_EQ(huge.tabStops()[1].position, 0);
    EXPECT_EQ(huge.fontPointSize(), 1584);
    // \fsmilli comes after \fs24 and replaces the size it set, up to the same limit.
    EXPECT_EQ(readRtf("{\\rtf1\\fs24\\fsmilli99999999 x}").attributesAt(0).fontPointSize(), 1584);
}
