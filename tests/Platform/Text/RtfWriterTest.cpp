/*
 * Checks that styled text survives being written as RTF and read back, and pins the exact bytes
 * where other readers depend on them. Small builders assemble attributed strings out of text and
 * attribute pairs, and a table of named samples feeds the round-trip test, which writes, reads,
 * compares and writes again. The remaining tests look at output fragments directly: header and
 * colour tables, list tables and markers, backgrounds, dropped controls, and content RTF cannot
 * hold. They share the builders and image and RTF fixtures but no mutable state, so they can run
 * in any order.
 */
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// The face name is set only when one is given, so samples without it leave that property absent
// instead of empty. Round-trip equality covers attributes, so the difference matters.
TextAttributes font(const QString& family, qreal points, const QString& face = {})
{
    TextAttributes attributes;
    attributes.setFontFamily(family);
    attributes.setFontPointSize(points);
    if (!face.isEmpty())
        attributes.setFontName(face);
    return attributes;
}

// Takes the attributes by value and lets the callable edit that copy, so one shared base can yield
// many variants without being changed itself.
template <typename Change>
TextAttributes with(TextAttributes attributes, Change change)
{
    change(attributes);
    return attributes;
}

// Appends the pairs in the order given, so the character positions of the result follow from the
// lengths of the strings before them.
AttributedString runs(std::initializer_list<std::pair<QString, TextAttributes>> parts)
{
    AttributedString text;
    for (const auto& [string, attributes] : parts)
        text.append(string, attributes);
    return text;
}

// Levels count from 1 here, while the \ilvl written to RTF counts from 0: level 4 comes out as
// \ilvl3.
TextAttributes listItem(TextAttributes base, TextAttributes::ListStyle style, int level)
{
    base.setListStyle(style);
    base.setListLevel(level);
    return base;
}

// A list of every style, nested, between plain paragraphs.
AttributedString lists(const TextAttributes& base)
{
    using Style = TextAttributes::ListStyle;
    // The order matters to the list test. Decimal at level 2 jumps to roman at level 4, then disc
    // returns to level 1 within the same list. Square clashes with disc at level 1, and alpha with
    // circle at level 2, so each begins a new list. The blank item checks that an empty paragraph
    // keeps its marker, and the final item has no newline to end it.
    return runs({{QStringLiteral("Before\n"), base},
                 {QStringLiteral("disc\ndisc\n"), listItem(base, Style::Disc, 1)},
                 {QStringLiteral("decimal\ndecimal\n"), listItem(base, Style::Decimal, 2)},
                 {QStringLiteral("roman\n"), listItem(base, Style::UpperRoman, 4)},
                 {QStringLiteral("disc\n"), listItem(base, Style::Disc, 1)},
                 {QStringLiteral("square\n"), listItem(base, Style::Square, 1)},
                 {QStringLiteral("circle\n"), listItem(base, Style::Circle, 2)},
                 {QStringLiteral("alpha\nalpha\n"), listItem(base, Style::LowerAlpha, 2)},
                 {QStringLiteral("middle\n"), base},
                 {QStringLiteral("one\n"), listItem(base, Style::LowerRoman, 1)},
                 {QStringLiteral("\n"), listItem(base, Style::LowerRoman, 1)},
                 {QStringLiteral("A"), listItem(base, Style::UpperAlpha, 1)}});
}

AttributedString image(const QString& name, const QByteArray& bytes, const TextAttributes& attributes)
{
    return AttributedString::fromAttachment(TextAttachment::image(name, bytes, {}, QSizeF(4, 4)), attributes);
}

// The name only labels failure messages; it points at a string literal, so nothing has to own it.
struct Document {
    const char* name;
    AttributedString text;
};

// Each entry must be something the format can carry without loss, because the round-trip test
// demands full equality of text and attributes. Put input that is expected to be altered or
// rejected in a test of its own.
QList<Document> documents()
{
    const TextAttributes base = font(QStringLiteral("Helvetica"), 12);
    const QByteArray png = textFixture("dot.png");
    QList<Document> list;
    list.append({"plain", AttributedString(QStringLiteral("Just text.\nTwo paragraphs."), base)});
    // Bold comes with an explicit face name while italic is just the flag, so both ways of
    // describing a style have to come back unchanged.
    list.append({"bold, italic, underline, strike-through",
                 runs({{QStringLiteral("a "), base},
                       {QStringLiteral("bold"), with(font(QStringLiteral("Helvetica"), 12, QStringLiteral("Helvetica-Bold")),
                                                     [](auto& a) { a.setBold(true); })},
                       {QStringLiteral(" italic"), with(base, [](auto& a) { a.setItalic(true); })},
                       {QStringLiteral(" under"), with(base, [](auto& a) { a.setUnderline(true); })},
                       {QStringLiteral(" struck"), with(base, [](auto& a) {
                            a.setStrikeThrough(true);
                            a.setStrikeThroughColor(QColor(10, 20, 30));
                        })},
                       {QStringLiteral(" up"), with(base, [](auto& a) {
                            a.setVerticalPosition(TextAttributes::VerticalPosition::Superscript);
                        })}})});
    // Covers an explicit white background, which must stay distinct from having none, and a
    // foreground with alpha 128, which plain \red\green\blue entries have no room for.
    list.append({"colours",
                 runs({{QStringLiteral("red "), with(base, [](auto& a) { a.setForegroundColor(QColor(251, 2, 7)); })},
                       {QStringLiteral("on white "), with(base, [](auto& a) { a.setBackgroundColor(Qt::white); })},
                       {QStringLiteral("half "), with(base, [](auto& a) { a.setForegroundColor(QColor(0, 0, 238, 128)); })},
                       {QStringLiteral("default"), base}})});
    // Includes a size that is no whole number of half-points (26.667 doubles to 53.334), a run
    // with a size but no family, and a family name holding a semicolon and braces, which are the
    // characters that delimit font table entries and groups.
    list.append(
        {"fonts and sizes",
         runs({{QStringLiteral("Courier "), font(QStringLiteral("Courier"), 15)},
               {QStringLiteral("odd size "), font(QStringLiteral("Times New Roman"), 26.667)},
               {QStringLiteral("no font "), with(TextAttributes(), [](auto& a) { a.setFontPointSize(12); })},
               {QStringLiteral("semi;colon{} "), font(QStringLiteral("We;rd {Font}"), 9.5)},
               {QStringLiteral("back"), base}})});
    list.append({"links",
                 runs({{QStringLiteral("see "), base},
                       {QStringLiteral("the menu"), with(base, [](auto& a) {
                            a.setLink(QStringLiteral("https://example.org/menu?a=1&b=2"));
                            // This link is underlined and the next one is not, so the reader
                            // cannot pass by deriving the underline from the link.
                            a.setUnderline(true);
                        })},
                       {QStringLiteral(" and "), base},
                       {QStringLiteral("bold link"), with(base, [](auto& a) {
                            a.setLink(QStringLiteral("https://example.org/"));
                            a.setBold(true);
                        })},
                       {QStringLiteral("\nnext"), base}})});
    // The emoji is a surrogate pair, so it takes two UTF-16 units. The ¬ sign is 0xAC in code page
    // 1252, the same value as the attachment marker, and must still come back as text. Backslash
    // and braces are RTF syntax, and U+2028 has to stay a line break distinct from a paragraph
    // end.
    list.append(
        {"Unicode outside the code page and the BMP",
         AttributedString(QStringLiteral("Café €3 — Привет 日本 \U0001F600 ¬ \\{}\u2028line\tTab"), base)});
    list.append({"paragraph attributes and tab stops",
                 runs({{QStringLiteral("centred\n"), with(base, [](auto& a) {
                            a.setAlignment(TextAttributes::Alignment::Center);
                            a.setSpaceBefore(6);
                            a.setSpaceAfter(12);
                        })},
                       {QStringLiteral("\n"), base},
                       {QStringLiteral("tabs\there\n"), with(base, [](auto& a) {
                            // One stop of each kind, since a kind lost in writing would make the
                            // texts unequal; the delimiter stop also carries its character.
                            a.setTabStops({QTextOption::Tab(28, QTextOption::LeftTab),
                                           QTextOption::Tab(100, QTextOption::RightTab),
                                           QTextOption::Tab(150, QTextOption::CenterTab),
                                           QTextOption::Tab(200, QTextOption::DelimiterTab, u'.')});
                            a.setLeftIndent(36);
                            // Relative to the left indent, so the first line starts at 36 - 18 =
                            // 18 points: a hanging indent, which needs a negative value in RTF.
                            a.setFirstLineIndent(-18);
                            a.setRightIndent(7.5);
                            a.setLineHeightMultiple(1.5);
                        })},
                       {QStringLiteral("justified"), with(base, [](auto& a) {
                            a.setAlignment(TextAttributes::Alignment::Justified);
                        })}})});
    AttributedString one = runs({{QStringLiteral("Before "), base}});
    one.append(image(QStringLiteral("dot.png"), png, base));
    one.append(QStringLiteral(" after."), base);
    list.append({"one image", one});
    // A copy, so the sample already in the list keeps its single image. The second picture has the
    // same bytes under a name with a space.
    AttributedString two = one;
    two.append(image(QStringLiteral("second picture.png"), png, base));
    list.append({"two images", two});
    list.append({"empty", AttributedString()});
    list.append({"lists", lists(base)});
    return list;
}

// The runs of a text with their properties, for a failure message.
QString describe(const AttributedString& text)
{
    QString out;
    for (const auto& run : text.runs()) {
        // The second number is the length, not the end: a run of 4 characters at position 7 prints
        // as [7,4).
        out += QStringLiteral("\n[%1,%2) ").arg(run.range.location).arg(run.range.length);
        // Character properties come first with key in hex, value and type name; the type shows a
        // mismatch between values that print alike, such as an integer 12 and a double 12.
        // Paragraph properties follow the bar.
        const auto props = run.attributes.charFormat().properties();
        for (auto it = props.begin(); it != props.end(); ++it)
            out += QStringLiteral("%1=%2:%3 ").arg(it.key(), 0, 16).arg(it.value().toString()).arg(it.value().typeName());
        out += QStringLiteral(" | ");
        const auto block = run.attributes.blockFormat().properties();
        for (auto it = block.begin(); it != block.end(); ++it)
            out += QStringLiteral("%1=%2 ").arg(it.key(), 0, 16).arg(it.value().toString());
    }
    return out;
}

} // namespace

TEST(RtfWriter, readsBackToTheSameTextAndWritesTheSameBytesAgain)
{
    const QByteArray png = textFixture("dot.png");
    for (const Document& document : documents()) {
        // The ASSERT checks guard the dereferences below; a failing one ends the whole test, so
        // later samples are not tried, whereas EXPECT failures let the loop go on.
        const auto written = RtfWriter::write(document.text);
        ASSERT_TRUE(written.ok()) << document.name;
        // The callback answers any file name with the same image, which suffices because all
        // sample attachments are built from these bytes.
        const auto read = RtfReader::read(*written, [&](const QString&) { return std::optional<QByteArray>(png); });
        ASSERT_TRUE(read.ok()) << document.name;
        EXPECT_EQ(read->string(), document.text.string()) << document.name;
        EXPECT_TRUE(read.value() == document.text) << document.name << "\n" << written->constData() << "\nread:" << describe(read.value()).toStdString() << "\nwritten:"
                                                 << describe(document.text).toStdString();
        // Writing what was read must give identical bytes, which catches output that drifts with
        // each save even when the texts compare equal.
        const auto again = RtfWriter::write(read.value());
        EXPECT_EQ(again.value(), written.value()) << document.name;
        // 7-bit text apart from the marker byte of attachments.
        for (const char byte : written.value())
            ASSERT_TRUE(static_cast<unsigned char>(byte) < 0x80 || static_cast<unsigned char>(byte) == 0xAC);
    }
}

TEST(RtfWriter, writesTheHeaderAndWordsOfTheOtherPlatform)
{
    TextAttributes base = font(QStringLiteral("Helvetica"), 12);
    TextAttributes red = base;
    red.setForegroundColor(QColor(251, 2, 7));
    const AttributedString text = runs({{QStringLiteral("Plain "), base}, {QStringLiteral("red"), red}});
    // The lone semicolon is colour 0, the default, white is 1 and red is 2, hence \cf2. The
    // expanded table repeats each component as a fraction of 255 times 100000: 251 gives 98431, 2
    // gives 784 and 7 gives 2745. \fs counts half-points, so 12 points is 24.
    EXPECT_EQ(RtfWriter::write(text).value(),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n"
                         "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
                         "{\\colortbl;\\red255\\green255\\blue255;\\red251\\green2\\blue7;}\n"
                         "{\\*\\expandedcolortbl;;\\csgenericrgb\\c98431\\c784\\c2745;}\n"
                         "\\pard\\pardirnatural\\partightenfactor0\n"
                         "\\f0\\fs24 Plain \\cf2 red}"));
}

TEST(RtfWriter, handlesWhatRtfCannotHoldAsItIs)
{
    // A quote in a link cannot end the field's instruction early.
    TextAttributes quoted;
    quoted.setLink(QStringLiteral("https://example.org/?q=\"x\"}{\\rtf"));
    const auto link = RtfReader::read(RtfWriter::write(AttributedString(QStringLiteral("q"), quoted)).value());
    // Quotes return percent-encoded as %22, while the braces and backslash come back as they were,
    // so the link is not identical to the one set.
    EXPECT_EQ(link->attributesAt(0).link(), QStringLiteral("https://example.org/?q=%22x%22}{\\rtf"));
    EXPECT_EQ(link->string(), QStringLiteral("q"));

    // A payload with nothing but a kind, so there is no image for the writer to embed; it must
    // report an error instead of dropping the attachment.
    struct Token : TextAttachmentPayload {
        QString payloadKind() const override { return QStringLiteral("Token"); }
    };
    const AttributedString token = AttributedString::fromAttachment(TextAttachment::payload(std::make_shared<Token>()));
    EXPECT_EQ(RtfWriter::write(token).error(), QStringLiteral("The text holds an attachment that cannot be archived."));

    // A font name longer than any real one is cut, and what is written reads back the same.
    const QByteArray longName = "{\\rtf1{\\fonttbl\\f0 " + QByteArray(300, 'N') + ";}\\f0 x}";
    const auto cut = RtfReader::read(longName);
    // The cut from 300 to 256 characters has already happened on reading, before the writer sees
    // the name.
    EXPECT_EQ(cut->attributesAt(0).fontFamily()->size(), 256);
    const QByteArray once = RtfWriter::write(cut.value()).value();
    EXPECT_EQ(RtfWriter::write(RtfReader::read(once).value()).value(), once);

    // The sample read and written again reads to the same text.
    const auto sample = RtfReader::read(textFixture("02-escapes-link.rtf"));
    const auto rewritten = RtfReader::read(RtfWriter::write(sample.value()).value());
    EXPECT_TRUE(rewritten.value() == sample.value());
}

TEST(RtfWriter, writesListsThatOtherReadersSeeAsLists)
{
    using Style = TextAttributes::ListStyle;
    const TextAttributes base = font(QStringLiteral("Helvetica"), 12);
    // Matched as fragments, so the spacing and order inside each one are part of the check.
    const QByteArray rtf = RtfWriter::write(lists(base)).value();
    // A list table with a definition per run of items, and an override that paragraphs name.
    EXPECT_TRUE(rtf.contains(
        "{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23"
        "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\levelindent0"
        "{\\*\\levelmarker \\{disc\\}}{\\leveltext\\leveltemplateid1 \\'01\\'95;}"
        "{\\levelnumbers;}\\fi-360\\li720\\lin720 }{\\listlevel\\levelnfc0"))
        << rtf.constData();
    // The level text is length-prefixed: \'02 announces two characters, the placeholder \'01 for
    // the number of level index 1, and a full stop. \levelnumbers then gives the placeholder's
    // position, 1.
    EXPECT_TRUE(rtf.contains("{\\leveltext\\leveltemplateid2 \\'02\\'01.;}{\\levelnumbers\\'01;}"));
    EXPECT_TRUE(rtf.contains("{\\listoverride\\listid1\\listoverridecount0\\ls1}"));
    // Each item names its list and level and carries its visible marker, numbered per level.
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl0\n{\\listtext\t\\'95\t}disc"));
    EXPECT_TRUE(rtf.contains("{\\listtext\t2.\t}decimal"));
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl3\n{\\listtext\tI.\t}roman"));
    EXPECT_TRUE(rtf.contains("{\\listtext\tb.\t}alpha"));
    // A square item at the level of the discs starts a list of its own; so do items after plain text.
    EXPECT_TRUE(rtf.contains("\\ls2\\ilvl0\n{\\listtext\t\\uc0\\u9642 \t}square"));
    EXPECT_TRUE(rtf.contains("\\ls3\\ilvl1\n{\\listtext\ta.\t}alpha"));
    EXPECT_TRUE(rtf.contains("\\ls4\\ilvl0\n{\\listtext\ti.\t}one"));
    // The empty item still counts, so it is numbered ii. after the item "one", and its paragraph
    // end follows the marker directly.
    EXPECT_TRUE(rtf.contains("{\\listtext\tii.\t}\\\n"));
    EXPECT_TRUE(rtf.contains("\\ls5\\ilvl0\n{\\listtext\tA.\t}A"));

    // A text without lists has no list table.
    EXPECT_FALSE(RtfWriter::write(AttributedString(QStringLiteral("x"), base)).value().contains("listtable"));
    const auto read = RtfReader::read(rtf);
    // Looking the word up in the text read back works only if the marker "I." was taken as a list
    // marker and the style restored on the item itself.
    EXPECT_EQ(read->attributesAt(read->string().indexOf(QLatin1String("roman"))).listStyle(),
              Style::UpperRoman);
}

TEST(RtfWriter, writesNoBackgroundForATransparentOneAndNoStrayControls)
{
    TextAttributes transparent = font(QStringLiteral("Helvetica"), 12);
    // Qt::transparent is black with zero alpha, so a writer that looked only at the colour
    // components would add a 0,0,0 entry and paint the text black.
    transparent.setBackgroundColor(Qt::transparent);
    TextAttributes faint = transparent;
    faint.setBackgroundColor(QColor(255, 0, 0, 40));
    const QByteArray rtf =
        RtfWriter::write(runs({{QStringLiteral("clear"), transparent}, {QStringLiteral(" faint"), faint}}))
            .value();
    EXPECT_FALSE(rtf.contains("\\red0\\green0\\blue0;"));
    EXPECT_TRUE(
        rtf.contains("Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"));
    // The first space after \cb2 ends the control word and the second belongs to the text "
    // faint". Index 2 follows the default and white, as the transparent colour takes no entry.
    EXPECT_TRUE(rtf.contains("\\fs24 clear\\cb2  faint"));
    const auto read = RtfReader::read(rtf);
    EXPECT_FALSE(read->attributesAt(0).backgroundColor());

    // Text without a size is written at RTF's size; controls that RTF cannot carry are left out.
    const QByteArray plain = RtfWriter::write(AttributedString(QStringLiteral("a\u0001b\u0085c\td"))).value();
    EXPECT_TRUE(plain.endsWith("\\partightenfactor0\n\\fs24 abc\td}")) << plain.constData();
}
