#include "Platform/Text/HtmlConversion.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

using namespace Platform;

TEST(HtmlConversion, readsTextAttributesLinksAndEmbeddedImages)
{
    const QByteArray png = textFixture("dot.png");
    const QString html = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<style type=\"text/css\">p.p1 {margin: 0.0px 0.0px 0.0px 0.0px; font: 12.0px Helvetica} "
        "span.s1 {color: #fb0207}</style></head><body>"
        "<p class=\"p1\"><b>Bold</b> and <span class=\"s1\">red</span> <a href=\"https://example.org/\">link</a></p>"
        "<p class=\"p1\">Image <img src=\"data:image/png;base64,%1\" width=\"4\" height=\"4\"> here</p>"
        "</body></html>").arg(QString::fromLatin1(png.toBase64()));
    const auto read = HtmlConversion::read(html);
    ASSERT_TRUE(read.ok());
    const AttributedString& text = read.value();
    EXPECT_EQ(text.string(), QStringLiteral("Bold and red link\nImage \uFFFC here"));
    EXPECT_TRUE(text.attributesAt(0).bold());
    EXPECT_EQ(text.attributesAt(9).foregroundColor(), QColor(0xfb, 0x02, 0x07));
    EXPECT_EQ(text.attributesAt(13).link(), QStringLiteral("https://example.org/"));
    const auto attachments = text.attachments();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].attachment.contents(), png);
    EXPECT_EQ(attachments[0].attachment.fileType(), QStringLiteral("public.png"));
    EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(4, 4));

    // Written out and read again: the same characters and the image.
    const QString written = HtmlConversion::write(text);
    EXPECT_TRUE(written.contains(QStringLiteral("data:image/png;base64,")));
    const auto again = HtmlConversion::read(written);
    EXPECT_EQ(again->string(), text.string());
    ASSERT_EQ(again->attachments().size(), 1);
    EXPECT_EQ(again->attachments()[0].attachment.contents(), png);
}

TEST(HtmlConversion, loadsNothingThatADocumentNames)
{
    QTemporaryDir folder;
    QFile css(folder.filePath(QStringLiteral("red.css")));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("p { color: #ff0000; font-weight: bold }");
    css.close();
    QFile image(folder.filePath(QStringLiteral("dot.png")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(textFixture("dot.png"));
    image.close();
    const QString cssUrl = QUrl::fromLocalFile(css.fileName()).toString();
    const QString imageUrl = QUrl::fromLocalFile(image.fileName()).toString();
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\">"
                                        "<style>@import url(\"%1\");</style></head><body>"
                                        "<p>a<img src=\"%2\">b<img src=\"http://127.0.0.1:9/x.png\">c"
                                        "<img src=\"dot.png\">d</p></body></html>")
                             .arg(cssUrl, imageUrl);
    const auto read = HtmlConversion::read(html);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->string(), QStringLiteral("abcd"));
    EXPECT_FALSE(read->attributesAt(0).foregroundColor());
    EXPECT_FALSE(read->attributesAt(0).bold());
}

TEST(HtmlConversion, decodesTheDeclaredCharacterSet)
{
    const QByteArray latin1 = "<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\xe9</body></html>";
    EXPECT_EQ(HtmlConversion::read(QByteArrayView(latin1))->string(), QStringLiteral("Café"));
    const QByteArray utf8 = "<html><body>Caf\xc3\xa9 \xe2\x82\xac</body></html>";
    EXPECT_EQ(HtmlConversion::read(QByteArrayView(utf8))->string(), QStringLiteral("Café €"));
}

TEST(HtmlConversion, refusesDeepNestingAndReadsStallingDocumentsAsBestItCan)
{
    const QString deep = QStringLiteral("<html><body>") + QStringLiteral("<div>").repeated(300) + QStringLiteral("x");
    EXPECT_EQ(HtmlConversion::read(deep).error(), QStringLiteral("The HTML text nests elements deeper than 256 levels."));
    // Elements that end by themselves do not nest.
    const QString flat = QStringLiteral("<html><body><table>") + QStringLiteral("<tr><td>a<td>b<br>").repeated(300)
                         + QStringLiteral("</table><ul>") + QStringLiteral("<li><p>c").repeated(300)
                         + QStringLiteral("</ul><!-- <div><div> -->");
    ASSERT_TRUE(HtmlConversion::read(flat).ok());

    // A very long list keeps its items, as paragraphs.
    const QString list = QStringLiteral("<html><body><ul>")
                         + QStringLiteral("<li>item</li>").repeated(HtmlConversion::MaximumListItems + 1)
                         + QStringLiteral("</ul><link rel=\"x\"></body></html>");
    const auto items = HtmlConversion::read(list);
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(items->string().count(QStringLiteral("item")), HtmlConversion::MaximumListItems + 1);

    // Many style rules over many elements: the text without the style sheets.
    const QString styled = QStringLiteral("<html><head><style>") + QStringLiteral("p { color: red } ").repeated(2001)
                           + QStringLiteral("</style></head><body>") + QStringLiteral("<p>x</p>").repeated(1001)
                           + QStringLiteral("</body></html>");
    const auto plain = HtmlConversion::read(styled);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->string().count(u'x'), 1001);
    EXPECT_FALSE(plain->attributesAt(0).foregroundColor());
}
