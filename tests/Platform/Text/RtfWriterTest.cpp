#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

TextAttributes font(const QString& family, qreal points, const QString& face = {})
{
    TextAttributes attributes;
    attributes.setFontFamily(family);
    attributes.setFontPointSize(points);
    if (!face.isEmpty())
        attributes.setFontName(face);
    return attributes;
}

template <typename Change>
TextAttributes with(TextAttributes attributes, Change change)
{
    change(attributes);
    return attributes;
}

AttributedString runs(std::initializer_list<std::pair<QString, TextAttributes>> parts)
{
    AttributedString text;
    for (const auto& [string, attributes] : parts)
        text.append(string, attributes);
    return text;
}

AttributedString image(const QString& name, const QByteArray& bytes, const TextAttributes& attributes)
{
    return AttributedString::fromAttachment(TextAttachment::image(name, bytes, {}, QSizeF(4, 4)), attributes);
}

struct Document {
    const char* name;
    AttributedString text;
};

QList<Document> documents()
{
    const TextAttributes base = font(QStringLiteral("Helvetica"), 12);
    const QByteArray png = textFixture("dot.png");
    QList<Document> list;
    list.append({"plain", AttributedString(QStringLiteral("Just text.\nTwo paragraphs."), base)});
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
    list.append({"colours",
                 runs({{QStringLiteral("red "), with(base, [](auto& a) { a.setForegroundColor(QColor(251, 2, 7)); })},
                       {QStringLiteral("on white "), with(base, [](auto& a) { a.setBackgroundColor(Qt::white); })},
                       {QStringLiteral("half "), with(base, [](auto& a) { a.setForegroundColor(QColor(0, 0, 238, 128)); })},
                       {QStringLiteral("default"), base}})});
    list.append({"fonts and sizes",
                 runs({{QStringLiteral("Courier "), font(QStringLiteral("Courier"), 15)},
                       {QStringLiteral("odd size "), font(QStringLiteral("Times New Roman"), 26.667)},
                       {QStringLiteral("no font "), TextAttributes()},
                       {QStringLiteral("semi;colon{} "), font(QStringLiteral("We;rd {Font}"), 9.5)},
                       {QStringLiteral("back"), base}})});
    list.append({"links",
                 runs({{QStringLiteral("see "), base},
                       {QStringLiteral("the menu"), with(base, [](auto& a) {
                            a.setLink(QStringLiteral("https://example.org/menu?a=1&b=2"));
                            a.setUnderline(true);
                        })},
                       {QStringLiteral(" and "), base},
                       {QStringLiteral("bold link"), with(base, [](auto& a) {
                            a.setLink(QStringLiteral("https://example.org/"));
                            a.setBold(true);
                        })},
                       {QStringLiteral("\nnext"), base}})});
    list.append({"Unicode outside the code page and the BMP",
                 AttributedString(QStringLiteral("Café €3 — Привет 日本 \U0001F600 ¬ \\{}\u2028line\tTab \u0001"), base)});
    list.append({"paragraph attributes and tab stops",
                 runs({{QStringLiteral("centred\n"), with(base, [](auto& a) {
                            a.setAlignment(TextAttributes::Alignment::Center);
                            a.setSpaceBefore(6);
                            a.setSpaceAfter(12);
                        })},
                       {QStringLiteral("\n"), base},
                       {QStringLiteral("tabs\there\n"), with(base, [](auto& a) {
                            a.setTabStops({QTextOption::Tab(28, QTextOption::LeftTab),
                                           QTextOption::Tab(100, QTextOption::RightTab),
                                           QTextOption::Tab(150, QTextOption::CenterTab),
                                           QTextOption::Tab(200, QTextOption::DelimiterTab, u'.')});
                            a.setLeftIndent(36);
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
    AttributedString two = one;
    two.append(image(QStringLiteral("second picture.png"), png, base));
    list.append({"two images", two});
    list.append({"empty", AttributedString()});
    return list;
}

// The runs of a text with their properties, for a failure message.
QString describe(const AttributedString& text)
{
    QString out;
    for (const auto& run : text.runs()) {
        out += QStringLiteral("\n[%1,%2) ").arg(run.range.location).arg(run.range.length);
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
        const auto written = RtfWriter::write(document.text);
        ASSERT_TRUE(written.ok()) << document.name;
        const auto read = RtfReader::read(*written, [&](const QString&) { return std::optional<QByteArray>(png); });
        ASSERT_TRUE(read.ok()) << document.name;
        EXPECT_EQ(read->string(), document.text.string()) << document.name;
        EXPECT_TRUE(read.value() == document.text) << document.name << "\n" << written->constData() << "\nread:" << describe(read.value()).toStdString() << "\nwritten:"
                                                 << describe(document.text).toStdString();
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
    EXPECT_EQ(link->attributesAt(0).link(), QStringLiteral("https://example.org/?q=%22x%22}{\\rtf"));
    EXPECT_EQ(link->string(), QStringLiteral("q"));

    struct Token : TextAttachmentPayload {
        QString payloadKind() const override { return QStringLiteral("Token"); }
    };
    const AttributedString token = AttributedString::fromAttachment(TextAttachment::payload(std::make_shared<Token>()));
    EXPECT_EQ(RtfWriter::write(token).error(), QStringLiteral("The text holds an attachment that cannot be archived."));

    // A font name longer than any real one is cut, and what is written reads back the same.
    const QByteArray longName = "{\\rtf1{\\fonttbl\\f0 " + QByteArray(300, 'N') + ";}\\f0 x}";
    const auto cut = RtfReader::read(longName);
    EXPECT_EQ(cut->attributesAt(0).fontFamily()->size(), 256);
    const QByteArray once = RtfWriter::write(cut.value()).value();
    EXPECT_EQ(RtfWriter::write(RtfReader::read(once).value()).value(), once);

    // The sample read and written again reads to the same text.
    const auto sample = RtfReader::read(textFixture("02-escapes-link.rtf"));
    const auto rewritten = RtfReader::read(RtfWriter::write(sample.value()).value());
    EXPECT_TRUE(rewritten.value() == sample.value());
}
