/*
 * Feeds HTML to HtmlConversion::read, as a QString or as raw bytes, and checks the
 * AttributedString that comes back: its characters first, then attributes at character offsets,
 * then attachments. In these strings a newline separates paragraphs, U+2028 is a line break within
 * a paragraph and U+FFFC marks an image, so an expected string also fixes the offsets that later
 * checks use. Some tests pass the text through HtmlConversion::write and read it again, so writer
 * and reader must agree.
 */
#include "Platform/Text/HtmlConversion.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Platform;

// The colour comes from a class rule in the style sheet, bold from a tag, the link from an
// attribute and the image from a data URL, so one page shows that all four sources reach the same
// string.
TEST(HtmlConversion, readsTextAttributesLinksAndEmbeddedImages)
{
    const QByteArray png = textFixture("dot.png");
    // The base64 text goes in for %1. Its alphabet has no percent sign and the page has no other
    // place marker, so nothing else in the HTML is replaced.
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
            "<style type=\"text/css\">p.p1 {margin: 0.0px 0.0px 0.0px 0.0px; font: 12.0px Helvetica} "
            "span.s1 {color: #fb0207}</style></head><body>"
            "<p class=\"p1\"><b>Bold</b> and <span class=\"s1\">red</span> <a "
            "href=\"https://example.org/\">link</a></p>"
            "<p class=\"p1\">Image <img src=\"data:image/png;base64,%1\" width=\"4\" height=\"4\"> here</p>"
            "</body></html>")
            .arg(QString::fromLatin1(png.toBase64()));
    const auto read = HtmlConversion::read(html);
    ASSERT_TRUE(read.ok());
    const AttributedString& text = read.value();
    // Offsets used below: "Bold" starts at 0, "red" at 9, after "Bold and ", and "link" at 13. A
    // change to this text moves them.
    EXPECT_EQ(text.string(), QStringLiteral("Bold and red link\nImage \uFFFC here"));
    EXPECT_TRUE(text.attributesAt(0).bold());
    EXPECT_EQ(text.attributesAt(9).foregroundColor(), QColor(0xfb, 0x02, 0x07));
    EXPECT_EQ(text.attributesAt(13).link(), QStringLiteral("https://example.org/"));
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 1);
    // The contents must be the very bytes of the fixture, taken out of base64 but not encoded anew
    // as another picture.
    EXPECT_EQ(attachments[0].attachment.contents(), png);
    EXPECT_EQ(attachments[0].attachment.fileType(), QStringLiteral("public.png"));
    // CSS counts 96 pixels to the inch and a point is 1/72 inch, so 4 pixels become 4 × 72 / 96 =
    // 3 points.
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(3, 3)); // 4 px

    // Written out and read again: the same characters and the image.
    const QString written = HtmlConversion::write(text);
    // The image has to travel inside the HTML, because the reader loads no file that a document
    // names.
    EXPECT_TRUE(written.contains(QStringLiteral("data:image/png;base64,")));
    const auto again = HtmlConversion::read(written);
    EXPECT_EQ(again->string(), text.string());
    ASSERT_EQ(again->attachments().size(), 1);
    EXPECT_EQ(again->attachments()[0].attachment.contents(), png);
    // The 3 points must be written in a form that the reader turns into 3 points again. Written as
    // 3 pixels they would come back as 2.25.
    EXPECT_EQ(again->attachments()[0].attachment.displaySize(), QSizeF(3, 3));
}

// The style sheet and the image really exist and have valid contents. If the reader opened them,
// the text would turn red and bold or gain a U+FFFC, so the checks cannot pass just because a file
// is missing.
TEST(HtmlConversion, loadsNothingThatADocumentNames)
{
    // Removes the folder and its files when the test ends, also when an ASSERT leaves it early.
    QTemporaryDir folder;
    QFile css(folder.filePath(QStringLiteral("red.css")));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("p { color: #ff0000; font-weight: bold }");
    // Closing writes out what QFile still buffers. Before that, the file on disk could be empty.
    css.close();
    QFile image(folder.filePath(QStringLiteral("dot.png")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(textFixture("dot.png"));
    image.close();
    const QString cssUrl = QUrl::fromLocalFile(css.fileName()).toString();
    const QString imageUrl = QUrl::fromLocalFile(image.fileName()).toString();
    // %1 stands twice, for the link element and for the @import rule, and one arg() call fills
    // both. Passing both URLs in a single call also keeps a percent sign in the first URL from
    // being taken for a place marker. The images cover a local file, a network address and a
    // relative name.
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\">"
                                        "<style>@import url(\"%1\");</style></head><body>"
                                        "<p>a<img src=\"%2\">b<img src=\"http://127.0.0.1:9/x.png\">c"
                                        "<img src=\"dot.png\">d</p></body></html>")
                             .arg(cssUrl, imageUrl);
    const auto read = HtmlConversion::read(html);
    ASSERT_TRUE(read.ok());
    // A picture that is not loaded takes up no character, so the letters around the three images
    // close up.
    EXPECT_EQ(read->string(), QStringLiteral("abcd"));
    EXPECT_FALSE(read->attributesAt(0).foregroundColor());
    EXPECT_FALSE(read->attributesAt(0).bold());
}

// The bytes go in through the QByteArrayView overload, so the reader has to find the encoding
// itself; a QString would already be decoded. The first page declares ISO-8859-1, where the byte
// E9 is é. The second declares nothing and is read as UTF-8, where C3 A9 is é and E2 82 AC is the
// euro sign.
TEST(HtmlConversion, decodesTheDeclaredCharacterSet)
{
    // The hex escape ends at the < because that is no hex digit. A letter from a to f in its place
    // would be taken into the escape.
    const QByteArray latin1 = "<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\xe9</body></html>";
    EXPECT_EQ(HtmlConversion::read(QByteArrayView(latin1))->string(), QStringLiteral("Café"));
    const QByteArray utf8 = "<html><body>Caf\xc3\xa9 \xe2\x82\xac</body></html>";
    EXPECT_EQ(HtmlConversion::read(QByteArrayView(utf8))->string(), QStringLiteral("Café €"));
}

TEST(HtmlConversion, refusesDeepNestingAndReadsStallingDocumentsAsBestItCan)
{
    // 300 open div elements exceed the limit of 256, and the document is refused as a whole, not
    // cut off at the limit.
    const QString deep =
        QStringLiteral("<html><body>") + QStringLiteral("<div>").repeated(300) + QStringLiteral("x");
    EXPECT_EQ(HtmlConversion::read(deep).error(),
              QStringLiteral("The HTML text nests elements deeper than 256 levels."));
    // Elements that end by themselves do not nest.
    const QString flat = QStringLiteral("<html><body><table>") +
                         QStringLiteral("<tr><td>a<td>b<br>").repeated(300) + QStringLiteral("</table><ul>") +
                         QStringLiteral("<li><p>c").repeated(300) +
                         QStringLiteral("</ul><!-- <div><div> -->");
    // Counting start tags alone would pass the limit here: each round of the table has four of
    // them and no end tag, 1200 over 300 rounds. A new tr, td or li ends the one before it, br has
    // no content, and tags inside a comment do not count, so the real depth stays small.
    ASSERT_TRUE(HtmlConversion::read(flat).ok());

    // A very long list keeps its items, as paragraphs.
    const QString list = QStringLiteral("<html><body><ul>") +
                         QStringLiteral("<li>item</li>").repeated(HtmlConversion::MaximumListItems + 1) +
                         QStringLiteral("</ul><link rel=\"x\"></body></html>");
    // One item more than the limit must not cost any text. The count below would be lower if items
    // past MaximumListItems were cut off.
    const auto items = HtmlConversion::read(list);
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(items->string().count(QStringLiteral("item")), HtmlConversion::MaximumListItems + 1);

    // Many style rules over many elements: the text without the style sheets.
    const QString styled = QStringLiteral("<html><head><style>") +
                           QStringLiteral("p { color: red } ").repeated(2001) +
                           QStringLiteral("</style></head><body>") +
                           QStringLiteral("<p>x</p>").repeated(1001) + QStringLiteral("</body></html>");
    // 2001 rules against 1001 paragraphs make about two million pairs to match. At this size the
    // reader gives up the styles and keeps the text, so the paragraphs arrive complete but without
    // the red colour.
    const auto plain = HtmlConversion::read(styled);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->string().count(u'x'), 1001);
    EXPECT_FALSE(plain->attributesAt(0).foregroundColor());
}

namespace {

// Empty paragraphs count as entries, because split() keeps empty parts. A line break, U+2028, does
// not end a paragraph here.
QList<QString> paragraphsOf(const AttributedString& text)
{
    return text.string().split(u'\n');
}

// The attributes of the paragraph that starts with `start`.
TextAttributes paragraphStarting(const AttributedString& text, const QString& start)
{
    // Finds the first match anywhere, also in the middle of a paragraph, so the words must not
    // occur earlier in the text. The search minds case: "Half an inch" does not match "Also half
    // an inch".
    const qsizetype at = text.string().indexOf(start);
    // An ASSERT macro returns without a value and so cannot stand in a function that returns one.
    // EXPECT_GE reports the failed search and the words it looked for.
    EXPECT_GE(at, 0) << start.toStdString();
    return text.attributesAt(at);
}

} // namespace

TEST(HtmlConversion, readsWhatWordProcessorsWrite)
{
    const auto read = HtmlConversion::read(QByteArrayView(textFixture("wordprocessor.html")));
    ASSERT_TRUE(read.ok());
    const AttributedString& text = read.value();
    // The whole list is compared, so a stray empty paragraph fails as surely as a lost one. The
    // empty entry is a blank paragraph that must survive, and the last paragraph holds just the
    // image.
    EXPECT_EQ(
        paragraphsOf(text),
        (QList<QString>{QStringLiteral("Plain and struck text."), QStringLiteral("Half an inch"),
                        QStringLiteral("Also half an inch"), QStringLiteral("Half an inch again"),
                        QStringLiteral("In a div"),
                        QStringLiteral("Justified in a div, long enough to wrap over more than one line."),
                        QStringLiteral("First item"), QStringLiteral("Nested item"),
                        QStringLiteral("Second item"), QString(), QStringLiteral("\uFFFC")}));
    EXPECT_TRUE(paragraphStarting(text, QStringLiteral("struck")).strikeThrough());
    EXPECT_FALSE(paragraphStarting(text, QStringLiteral(" text.")).strikeThrough());
    // The body's margin and padding place the page; they indent no paragraph.
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Plain")).leftIndent(), 0);
    // 36 points are half an inch, and the negative first line hangs 18 points, a quarter inch, to
    // the left of it. The two other half-inch paragraphs must come to the same 36.
    const TextAttributes inch = paragraphStarting(text, QStringLiteral("Half an inch"));
    EXPECT_EQ(inch.leftIndent(), 36);
    EXPECT_EQ(inch.firstLineIndent(), -18);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Also half")).leftIndent(), 36);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Half an inch again")).leftIndent(), 36);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Half an inch again")).rightIndent(), 18);
    // 56.7 points are 2 cm: 2 / 2.54 × 72 = 56.69. The tolerance leaves room for rounding.
    EXPECT_NEAR(paragraphStarting(text, QStringLiteral("In a div")).leftIndent(), 56.7, 1);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Justified")).alignment(),
              TextAttributes::Alignment::Justified);
    const TextAttributes first = paragraphStarting(text, QStringLiteral("First item"));
    EXPECT_EQ(first.listStyle(), TextAttributes::ListStyle::Decimal);
    EXPECT_EQ(first.listLevel(), 1);
    // Levels start at 1, so an item in a list within a list has level 2. Its marker is a circle
    // although the outer list is numbered, and the item after it goes back to the outer list's
    // decimal marker.
    const TextAttributes nested = paragraphStarting(text, QStringLiteral("Nested item"));
    EXPECT_EQ(nested.listStyle(), TextAttributes::ListStyle::Circle);
    EXPECT_EQ(nested.listLevel(), 2);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Second item")).listStyle(),
              TextAttributes::ListStyle::Decimal);
    // The list must not run on into the paragraph of the image that follows it.
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("\uFFFC")).listStyle(), TextAttributes::ListStyle::None);
    // 57 pixels of 96 to the inch.
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(42.75, 42.75));
}

TEST(HtmlConversion, readsWhatDocumentConvertersWrite)
{
    const auto read = HtmlConversion::read(QByteArrayView(textFixture("converter-standalone.html")));
    ASSERT_TRUE(read.ok());
    const AttributedString& text = read.value();
    // The newline must follow the full stop directly, and nothing may come after the image. White
    // space left over from the HTML source would break either check.
    EXPECT_TRUE(text.string().startsWith(QStringLiteral("Plain and struck text.\n")));
    EXPECT_TRUE(text.string().endsWith(QStringLiteral("\uFFFC")));
    EXPECT_TRUE(paragraphStarting(text, QStringLiteral("struck")).strikeThrough());
    // Line ends and spaces before an end tag are layout of the source. Left in, they would show up
    // as a space at the end of a paragraph.
    for (const QString& paragraph : paragraphsOf(text))
        EXPECT_FALSE(paragraph.endsWith(u' ')) << paragraph.toStdString();
    // body { padding-left: 50px } is the page's.
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Plain")).leftIndent(), 0);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("First item")).listStyle(),
              TextAttributes::ListStyle::Disc);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Second item")).listStyle(),
              TextAttributes::ListStyle::Disc);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Two")).listStyle(), TextAttributes::ListStyle::Decimal);
    EXPECT_EQ(paragraphStarting(text, QStringLiteral("Plain")).listStyle(), TextAttributes::ListStyle::None);
    // width: 1.5cm, and the square picture's height to match.
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 1);
    // 1.5 / 2.54 × 72 = 42.52 points.
    EXPECT_NEAR(attachments[0].attachment.displaySize().width(), 42.52, 0.01);
    EXPECT_NEAR(attachments[0].attachment.displaySize().height(), 42.52, 0.01);
}

TEST(HtmlConversion, strikesThroughEveryWayHtmlSaysIt)
{
    // Character 0 lies inside the element and character 1 right behind it, so the last check fails
    // if the strike-through does not end with its element. One spelling is in upper case and
    // carries an attribute, so the tag name has to match in any case and apart from what follows
    // it.
    for (const char* html : {"<strike>x</strike>y", "<del>x</del>y", "<DEL datetime=\"2024-01-01\">x</DEL>y",
                             "<s>x</s>y", "<span style=\"text-decoration: line-through\">x</span>y"}) {
        const auto read = HtmlConversion::read(
            QStringLiteral("<html><body><p>%1</p></body></html>").arg(QLatin1StringView(html)));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->string(), QStringLiteral("xy")) << html;
        EXPECT_TRUE(read->attributesAt(0).strikeThrough()) << html;
        EXPECT_FALSE(read->attributesAt(1).strikeThrough()) << html;
    }
}

TEST(HtmlConversion, readsIndentsInEveryAbsoluteUnit)
{
    // Expected values are points, 72 to the inch: 2.54 cm and 25.4 mm are an inch, and 6 picas of
    // 12 points are 72. A pixel counts as a whole point in an indent, while image sizes take it as
    // 0.75. The fourth value of the margin shorthand is the left one. One case leaves out the
    // spaces and the zero before the decimal point. The last length is far too large and is held
    // at 100000.
    const struct {
        const char* style;
        qreal left;
        qreal firstLine;
    } cases[] = {
        {"margin-left: 1in", 72, 0},
        {"margin-left: 2.54cm", 72, 0},
        {"margin-left: 25.4mm", 72, 0},
        {"margin-left: 72pt; text-indent: -18pt", 72, -18},
        {"margin-left: 6pc", 72, 0},
        {"margin-left:.5in;text-indent:-.25in", 36, -18},
        {"margin: 0in 0in 0in 0.5in", 36, 0},
        {"margin-left: 72px", 72, 0}, // what this program writes: points
        {"margin-left: 1e30in", 100000, 0},
    };
    for (const auto& c : cases) {
        const auto read =
            HtmlConversion::read(QStringLiteral("<html><body><div style=\"%1\">x</div></body></html>")
                                     .arg(QLatin1StringView(c.style)));
        ASSERT_TRUE(read.ok());
        EXPECT_NEAR(read->attributesAt(0).leftIndent(), c.left, 0.5) << c.style;
        EXPECT_NEAR(read->attributesAt(0).firstLineIndent(), c.firstLine, 0.5) << c.style;
    }
    // A style sheet's lengths too, and its body rule is no indent.
    const auto sheet = HtmlConversion::read(
        QStringLiteral("<html><head><style>/* p { margin-left: 9in } */ body { padding: 1in; margin: 1in } "
                       "@media screen { p.quote { margin-left: 1cm } }</style></head>"
                       "<body style=\"margin-left: 30px\"><p class=\"quote\">x</p><p>y</p></body></html>"));
    // The rule inside the CSS comment would give 9 × 72 = 648 points and must be passed over,
    // while the one inside @media screen applies: 1 / 2.54 × 72 = 28.35. Neither the body rule nor
    // the body's own style adds to it.
    ASSERT_TRUE(sheet.ok());
    EXPECT_NEAR(sheet->attributesAt(0).leftIndent(), 28.35, 0.5);
    // Offset 2 is the y, after the x and the newline. Its paragraph has no class, so the p.quote
    // rule must not reach it.
    EXPECT_EQ(sheet->attributesAt(2).leftIndent(), 0);
}

TEST(HtmlConversion, keepsJustifiedAlignmentFromStyles)
{
    using Alignment = TextAttributes::Alignment;
    // Alignment can come from a parent div, the element's own style, the align attribute or a
    // style sheet. Where several apply, p.c beats plain p, which gives Center, and a style
    // attribute beats a class rule, which gives Right. A class attribute may name several classes:
    // "a j" matches .j.
    const struct {
        const char* html;
        Alignment alignment;
    } cases[] = {
        {"<div style=\"text-align: justify\"><p>x</p></div>", Alignment::Justified},
        {"<p style=\"text-align:justify;\">x</p>", Alignment::Justified},
        {"<p align=\"justify\">x</p>", Alignment::Justified},
        {"<div style='color: red; text-align: justify'>x</div>", Alignment::Justified},
        // Style sheet rules as word processors write them, the most specific one winning.
        {"<style>p.p1 {margin: 0.0px; text-align: justify; font: 12.0px Helvetica}</style><p "
         "class=\"p1\">x</p>",
         Alignment::Justified},
        {"<style>.j { text-align: justify }</style><div class=\"a j\">x</div>", Alignment::Justified},
        {"<style>p { text-align: justify } p.c { text-align: center }</style><p class=\"c\">x</p>",
         Alignment::Center},
        {"<style>.j { text-align: justify }</style><p class=\"j\" style=\"text-align: right\">x</p>",
         Alignment::Right},
    };
    for (const auto& c : cases) {
        // A style element within the body counts like one in the head, which lets a case bring its
        // own rules.
        const auto read = HtmlConversion::read(
            QStringLiteral("<html><body>%1</body></html>").arg(QLatin1StringView(c.html)));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->attributesAt(0).alignment(), c.alignment) << c.html;
    }
}

TEST(HtmlConversion, sizesImagesInPixels)
{
    const QString png = QString::fromLatin1(textFixture("dot.png").toBase64()); // 4 × 4
    // Sizes are points: 57 × 0.75 = 42.75 and 38 × 0.75 = 28.5. A style beats the attribute, so
    // 1in wins over 10 pixels. A missing side follows from the square picture: width 1in gives 72
    // by 72, height 8 gives 6 by 6. Without any size the result is the default QSizeF, -1 by -1,
    // which is not a size of zero.
    const struct {
        const char* attributes;
        QSizeF size;
    } cases[] = {
        {"width=\"57\" height=\"38\"", {42.75, 28.5}},
        {"style=\"width: 1in; height: 0.5in\"", {72, 36}},
        {"width=\"10\" style=\"width: 1in\"", {72, 72}},
        {"height=\"8\"", {6, 6}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto read = HtmlConversion::read(
            QStringLiteral("<html><body><img %1 src=\"data:image/png;base64,%2\"></body></html>")
                .arg(QLatin1StringView(c.attributes), png));
        ASSERT_TRUE(read.ok());
        ASSERT_EQ(read->attachments().size(), 1) << c.attributes;
        const QSizeF size = read->attachments()[0].attachment.displaySize();
        EXPECT_NEAR(size.width(), c.size.width(), 0.01) << c.attributes;
        EXPECT_NEAR(size.height(), c.size.height(), 0.01) << c.attributes;
    }
}

TEST(HtmlConversion, showsNoSpaceOrBreakThatHtmlDoesNotShow)
{
    // White space between blocks and before an end tag goes. A br that ends a paragraph adds no
    // line: <p><br></p> is one empty paragraph, and c<br><br> keeps one U+2028. pre and pre-wrap
    // keep spaces, though pre still loses its last newline. In the last case the space stands
    // after the code element, so the rule for p > code does not keep it.
    const struct {
        const char* body;
        QString text;
    } cases[] = {
        {"<p>one</p>\n", QStringLiteral("one")},
        {"<ul>\n<li>First item\n</li>\n<li>Second <b>item</b> </li></ul>\n",
         QStringLiteral("First item\nSecond item")},
        {"<p>one</p><p><br></p><p>two</p>", QStringLiteral("one\n\ntwo")},
        {"<p>one</p><p><br/>\n\n</p><p>two <br>\n</p>", QStringLiteral("one\n\ntwo")},
        {"<p>a<br>b</p><p>c<br><br></p>", QStringLiteral("a\u2028b\nc\u2028")},
        {"<pre>code  \n</pre>", QStringLiteral("code  ")},
        {"<p style=\"white-space: pre-wrap\">kept </p>", QStringLiteral("kept ")},
        {"<style>p.c { white-space: pre-wrap }</style><p class=\"c\">kept </p>", QStringLiteral("kept ")},
        {"<style>p > code { white-space: pre-wrap }</style><p><code>x</code> </p>", QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        const auto read = HtmlConversion::read(
            QStringLiteral("<html><body>%1</body></html>").arg(QLatin1StringView(c.body)));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->string(), c.text) << c.body;
    }
    // What this program writes comes back as it was.
    const AttributedString own(QStringLiteral("First item \n\nLast\u2028"));
    // The trailing space, the empty paragraph and the final line break are things the reader can
    // drop from ordinary HTML, so the writer has to mark them in a way that makes the reader keep
    // them.
    EXPECT_EQ(HtmlConversion::read(HtmlConversion::write(own))->string(), own.string());
}

TEST(HtmlConversion, readsListsWithTheirMarkersAndLevelsAndWritesThemBack)
{
    using Style = TextAttributes::ListStyle;
    // Without further word, ul markers go by depth: disc, circle, square. A class rule, a type
    // attribute or a style attribute overrides that. The ul inside the ol is at level 2 and would
    // have a circle, but .keep makes it a disc.
    const QString html =
        QStringLiteral("<html><head><style>ul.keep { list-style-type: disc }</style></head><body><p>Intro</p>"
                       "<ul><li>disc<ul><li>circle<ul><li>square</li></ul></li></ul></li></ul>"
                       "<ol><li>decimal<ul class=\"keep\"><li>own disc</li></ul></li></ol>"
                       "<ol type=\"a\"><li>lower alpha</li></ol><ol type=\"I\"><li>upper roman</li></ol>"
                       "<ol style=\"list-style-type: lower-roman\"><li>lower roman</li></ol>"
                       "<ul type=\"square\"><li>own square</li></ul><p>After</p></body></html>");
    const struct {
        const char* paragraph;
        Style style;
        // Depth counted over ul and ol alike; 0 is text outside a list.
        int level;
    } expected[] = {
        {"Intro", Style::None, 0},
        {"disc", Style::Disc, 1},
        {"circle", Style::Circle, 2},
        {"square", Style::Square, 3},
        {"decimal", Style::Decimal, 1},
        {"own disc", Style::Disc, 2},
        {"lower alpha", Style::LowerAlpha, 1},
        {"upper roman", Style::UpperRoman, 1},
        {"lower roman", Style::LowerRoman, 1},
        {"own square", Style::Square, 1},
        {"After", Style::None, 0},
    };
    const auto read = HtmlConversion::read(html);
    ASSERT_TRUE(read.ok());
    const auto again = HtmlConversion::read(HtmlConversion::write(read.value()));
    ASSERT_TRUE(again.ok());
    // The text as read and the text written and read again are held to the same table, so a marker
    // or level that the writer loses fails in the second round.
    for (const AttributedString* text : {&read.value(), &again.value()}) {
        ASSERT_EQ(paragraphsOf(*text).size(), std::size(expected));
        // Start of the paragraph under test: Intro is at 0, disc at 5 + 1 = 6 and circle at 6 + 4
        // + 1 = 11, the 1 being the newline. Walking on like this also shows that nothing else
        // stands between the items, such as a marker written out as characters.
        qsizetype position = 0;
        for (const auto& item : expected) {
            const QString paragraph = QString::fromUtf8(item.paragraph);
            EXPECT_EQ(text->string().mid(position, paragraph.size()), paragraph);
            const TextAttributes attributes = text->attributesAt(position);
            EXPECT_EQ(attributes.listStyle(), item.style) << item.paragraph;
            EXPECT_EQ(attributes.listLevel(), item.level) << item.paragraph;
            position += paragraph.size() + 1;
        }
    }
}
