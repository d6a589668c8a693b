/*
 * Tests AttributedString as a value: text with attributes and attachments that can be cut, joined,
 * replaced and compared, and that is laid out as a QTextDocument. Positions and lengths count
 * UTF-16 units, and a paragraph end is one '\n'. The small helpers build attributes, and listShape
 * turns the document's lists into strings so that their grouping can be compared. The tests go
 * from plain text and range edits through runs and attachments to tables and lists.
 */
#include "Platform/Text/AttributedString.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextTable>
#include <QTextCursor>
#include <QTextList>

using namespace Platform;

namespace {

TextAttributes bold()
{
    TextAttributes attributes;
    attributes.setBold(true);
    return attributes;
}

TextAttributes sized(qreal points)
{
    TextAttributes attributes;
    attributes.setFontPointSize(points);
    return attributes;
}

// Style and level belong together: without a style the level reads back as 0.
TextAttributes listItem(TextAttributes::ListStyle style, int level = 1)
{
    TextAttributes attributes;
    attributes.setListStyle(style);
    attributes.setListLevel(level);
    return attributes;
}

// Each paragraph of the document as "text:style/level#number" of its QTextList, or "text".
QStringList listShape(const AttributedString& text)
{
    QStringList shape;
    // The second disc item of a list that starts with "a" gives "b:S/1#2@a", where S is the
    // style's number in QTextListFormat. itemNumber() counts from 0, hence the 1 added. A
    // paragraph outside any list gives its text alone.
    for (QTextBlock block = text.document().begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        if (!list) {
            shape.append(block.text());
            continue;
        }
        // The lists of one document are told apart by the first item's text.
        shape.append(QStringLiteral("%1:%2/%3#%4@%5")
                         .arg(block.text())
                         .arg(int(list->format().style()))
                         .arg(list->format().indent())
                         .arg(list->itemNumber(block) + 1)
                         .arg(list->item(0).text()));
    }
    return shape;
}

// A payload of the test's own. It is handed over in a shared_ptr and found again by type with
// payloadAs<Token>().
struct Token : TextAttachmentPayload {
    explicit Token(QString text)
        : macroString(std::move(text))
    {
    }
    QString payloadKind() const override { return QStringLiteral("Token"); }
    QString macroString;
};

} // namespace

TEST(AttributedString, keepsStringLengthAndParagraphEnds)
{
    // '\r' and U+2029 become '\n' one for one; U+2028, U+00A0 and U+FFFC stay as they are.
    const QString given = QStringLiteral("a\rb\u2029c\u2028d\u00a0e\nf");
    const AttributedString text(given);
    EXPECT_EQ(text.string(), QStringLiteral("a\nb\nc\u2028d\u00a0e\nf"));
    // Equal lengths mean that a position in the given string is still right in the stored one.
    EXPECT_EQ(text.length(), given.size());
    // A QTextDocument has one paragraph even when it is empty; its end must not be counted.
    EXPECT_EQ(AttributedString().length(), 0);
    EXPECT_EQ(AttributedString(QStringLiteral("x\n")).string(), QStringLiteral("x\n"));
    // Characters outside the BMP count two units.
    EXPECT_EQ(AttributedString(QStringLiteral("\U0001F600")).length(), 2);
}

TEST(AttributedString, replacesRangesWithPlainTextInTheAttributesAtTheRange)
{
    // The positions used below: "plain " takes 0 to 5, the bold word 6 to 9 and " end" 10 to 13.
    AttributedString text(QStringLiteral("plain "));
    text.append(QStringLiteral("bold"), bold());
    text.append(QStringLiteral(" end"), {});

    AttributedString replaced = text;
    // Takes out "ol" between b and d. Position 8 is then the Y, which has to be bold like the text
    // it replaced.
    replaced.replace({7, 2}, QStringLiteral("XYZ"));          // inside the bold run
    EXPECT_EQ(replaced.string(), QStringLiteral("plain bXYZd end"));
    EXPECT_TRUE(replaced.attributesAt(8).bold());

    AttributedString inserted = text;
    // Between two runs the new text follows the character before it, the bold d, and not the plain
    // space after it.
    inserted.replace({10, 0}, QStringLiteral("er"));          // right after the bold run
    EXPECT_EQ(inserted.string(), QStringLiteral("plain bolder end"));
    EXPECT_TRUE(inserted.attributesAt(11).bold());

    AttributedString atStart = text;
    // Nothing stands before position 0, so the text takes the attributes of the first character,
    // which is plain.
    atStart.replace({0, 0}, QStringLiteral(">"));
    EXPECT_EQ(atStart.string(), QStringLiteral(">plain bold end"));
    EXPECT_FALSE(atStart.attributesAt(0).bold());

    // The original value is unchanged by changes to its copies.
    EXPECT_EQ(text.string(), QStringLiteral("plain bold end"));
    EXPECT_TRUE(text.attributesAt(6).bold());

    // Ranges beyond the end are clipped.
    AttributedString clipped = text;
    // The text has 14 units, so only the two from 12 on, "nd", are replaced.
    clipped.replace({12, 100}, QStringLiteral("!"));
    EXPECT_EQ(clipped.string(), QStringLiteral("plain bold e!"));
}

TEST(AttributedString, replacesRangesWithAttributedTextAndReportsRuns)
{
    AttributedString text(QStringLiteral("one two"), sized(12));
    AttributedString middle(QStringLiteral("BIG"), sized(30));
    middle.append(QStringLiteral("\nnext"), sized(9));
    // The range is the space between the words, so the 12 pt text is split into a run on each side
    // of the insertion.
    text.replace({3, 1}, middle);
    EXPECT_EQ(text.string(), QStringLiteral("oneBIG\nnexttwo"));

    const auto runs = text.runs();
    // Fatal, since the lines below index into the list. The runs are "one", "BIG\n", "next" and
    // "two". The line break was appended with 9 pt but counts to the 30 pt run, which makes that
    // one 4 long.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].range, (TextRange{0, 3}));
    // The '\n' carries the attributes of the character before it.
    EXPECT_EQ(runs[1].range, (TextRange{3, 4}));
    EXPECT_EQ(runs[1].attributes.fontPointSize(), 30);
    EXPECT_EQ(runs[2].range, (TextRange{7, 4}));
    EXPECT_EQ(runs[2].attributes.fontPointSize(), 9);
    EXPECT_EQ(runs[3].range, (TextRange{11, 3}));
    EXPECT_EQ(runs[3].attributes.fontPointSize(), 12);

    // Receives the whole run around position 4, not just the part from there on.
    TextRange effective;
    EXPECT_EQ(text.attributesAt(4, &effective).fontPointSize(), 30);
    EXPECT_EQ(effective, (TextRange{3, 4}));
    // Positions 4 to 7 are "IG\n" and "n", which touch two runs.
    EXPECT_EQ(text.runs({4, 4}).size(), 2);

    // Replacing a range with a copy of the same text.
    AttributedString self(QStringLiteral("ab"));
    // The argument is the object being changed, so its content has to be taken before the edit
    // starts: a, then "ab", then b.
    self.replace({1, 0}, self);
    EXPECT_EQ(self.string(), QStringLiteral("aabb"));
}

TEST(AttributedString, substringAppendAndEqualityKeepAttributes)
{
    AttributedString text(QStringLiteral("Hello "), sized(15));
    text.append(QStringLiteral("world"), bold());
    const AttributedString world = text.substring({6, 5});
    EXPECT_EQ(world.string(), QStringLiteral("world"));
    EXPECT_TRUE(world.attributesAt(0).bold());
    // A range that starts beyond the end gives an empty text and is no error.
    EXPECT_EQ(text.substring({100, 3}).length(), 0);

    // Taken apart and joined again, the text equals the original, so equality does not depend on
    // how a value was built up.
    AttributedString rebuilt = text.substring({0, 6});
    rebuilt.append(world);
    EXPECT_EQ(rebuilt, text);
    // The characters stay the same and one of them turns bold, which is enough to make the two
    // unequal.
    rebuilt.addAttributes(bold(), {0, 1});
    EXPECT_FALSE(rebuilt == text);
}

TEST(AttributedString, holdsAttributesOfCharactersAndParagraphs)
{
    TextAttributes attributes;
    attributes.setFontFamily(QStringLiteral("Helvetica"));
    attributes.setFontName(QStringLiteral("Helvetica-Bold"));
    attributes.setFontPointSize(15);
    attributes.setBold(true);
    attributes.setItalic(true);
    attributes.setUnderline(true);
    attributes.setUnderlineColor(QColor(1, 2, 3));
    attributes.setStrikeThrough(true);
    attributes.setForegroundColor(QColor(251, 2, 7));
    attributes.setBackgroundColor(QColor(0, 0, 238));
    attributes.setLink(QStringLiteral("https://example.org/"));
    attributes.setAlignment(TextAttributes::Alignment::Center);
    attributes.setLeftIndent(36);
    attributes.setFirstLineIndent(-18);
    attributes.setRightIndent(10);
    attributes.setTabStops({QTextOption::Tab(28, QTextOption::LeftTab), QTextOption::Tab(56, QTextOption::RightTab)});

    AttributedString text(QStringLiteral("x\ny"), attributes);
    // Reads the second paragraph, so the alignment, indents and tab stops must have been applied
    // to both paragraphs and not just the first.
    const TextAttributes read = text.attributesAt(2);
    EXPECT_EQ(read, attributes);
    EXPECT_EQ(read.fontFamily(), QStringLiteral("Helvetica"));
    EXPECT_EQ(read.fontName(), QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(read.foregroundColor(), QColor(251, 2, 7));
    EXPECT_EQ(read.link(), QStringLiteral("https://example.org/"));
    EXPECT_EQ(read.alignment(), TextAttributes::Alignment::Center);
    EXPECT_EQ(read.tabStops().size(), 2);
    EXPECT_EQ(read.firstLineIndent(), -18);

    // Attributes never set read as empty, not as some default colour or font; bold is plainly
    // false.
    const TextAttributes none = AttributedString(QStringLiteral("z")).attributesAt(0);
    EXPECT_FALSE(none.fontFamily());
    EXPECT_FALSE(none.foregroundColor());
    EXPECT_FALSE(none.alignment());
    EXPECT_FALSE(none.bold());

    // Paragraph attributes set over part of a paragraph apply to the whole paragraph.
    TextAttributes right;
    right.setAlignment(TextAttributes::Alignment::Right);
    AttributedString paragraphs(QStringLiteral("first\nsecond"));
    // Position 7 is the e of "second". The alignment has to reach from 6 to 11, the whole second
    // paragraph, and leave the first one alone.
    paragraphs.addAttributes(right, {7, 1});
    EXPECT_FALSE(paragraphs.attributesAt(0).alignment());
    EXPECT_EQ(paragraphs.attributesAt(6).alignment(), TextAttributes::Alignment::Right);
    EXPECT_EQ(paragraphs.attributesAt(11).alignment(), TextAttributes::Alignment::Right);
}

TEST(AttributedString, emptyParagraphsKeepTheirOwnAttributes)
{
    // A line break that ends a paragraph with text takes the attributes of the character before
    // it, whatever it was appended with. So the one at 1 has 12 pt like the a, although 20 was
    // given.
    AttributedString text(QStringLiteral("a"), sized(12));
    text.append(QStringLiteral("\n"), sized(20));
    text.append(QStringLiteral("b"), sized(12));
    // "a\n" then "\n" of 20 pt in an empty paragraph: a's '\n' follows a.
    text.append(QStringLiteral("\n\n"), sized(20));
    EXPECT_EQ(text.string(), QStringLiteral("a\nb\n\n"));
    EXPECT_EQ(text.attributesAt(1).fontPointSize(), 12);
    // The paragraph before this last line break is empty, so there is no character to follow and
    // the break keeps its own 20 pt.
    EXPECT_EQ(text.attributesAt(4).fontPointSize(), 20);
    // Such a line break can also be given attributes directly.
    text.setAttributes(sized(8), {4, 1});
    EXPECT_EQ(text.attributesAt(4).fontPointSize(), 8);
}

TEST(AttributedString, attachmentsCarryTheirPayloadThroughEdits)
{
    // The length is passed along: the byte 0x89 and the eight characters after it.
    const QByteArray png("\x89PNG fake", 9);
    auto token = std::make_shared<Token>(QStringLiteral("%cursor%"));
    AttributedString text(QStringLiteral("A"));
    text.append(AttributedString::fromAttachment(TextAttachment::image(QStringLiteral("pic.png"), png), sized(15)));
    text.append(QStringLiteral("B"), {});
    text.append(AttributedString::fromAttachment(TextAttachment::payload(token)));
    // Each attachment stands in the text as one U+FFFC, here at positions 1 and 3.
    EXPECT_EQ(text.string(), QStringLiteral("A\uFFFCB\uFFFC"));

    const auto found = text.attachments();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].position, 1);
    EXPECT_EQ(found[0].attachment.kind(), TextAttachment::Kind::Image);
    EXPECT_EQ(found[0].attachment.contents(), png);
    EXPECT_EQ(found[0].attachment.fileType(), QStringLiteral("public.png"));
    EXPECT_EQ(found[0].attributes.fontPointSize(), 15);
    EXPECT_EQ(found[1].position, 3);
    ASSERT_TRUE(found[1].attachment.payloadAs<Token>());
    EXPECT_EQ(found[1].attachment.payloadAs<Token>()->macroString, QStringLiteral("%cursor%"));

    // Replacing the token by its text, from the last attachment back, as the macro layer does.
    AttributedString copy = text;
    const auto all = copy.attachments();
    // Going from the back keeps the remaining positions right: putting the eight units of
    // "%cursor%" in place of one shifts only what comes after. The image has no Token payload and
    // is left as it is.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (const auto macro = it->attachment.payloadAs<Token>())
            copy.replace({it->position, 1}, AttributedString(macro->macroString, it->attributes));
    }
    EXPECT_EQ(copy.string(), QStringLiteral("A\uFFFCB%cursor%"));
    EXPECT_EQ(copy.attachments().size(), 1);            // plain text never carries the attachment
    // The edits were made on a copy, so the original still has both attachments.
    EXPECT_EQ(text.attachments().size(), 2);

    // Changing attributes keeps attachments; plain text typed over one does not inherit it.
    copy.setAttributes(bold(), copy.fullRange());
    // setAttributes replaces the attributes of the whole range, yet the image at position 1 has to
    // survive it.
    ASSERT_EQ(copy.attachments().size(), 1);
    EXPECT_TRUE(copy.attachments()[0].attributes.bold());
    copy.replace({1, 1}, QStringLiteral("x"));
    EXPECT_TRUE(copy.attachments().isEmpty());
}

TEST(AttributedString, flattensTablesOfATextDocument)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    // One row with two cells, whose texts have to come out as ordinary paragraphs.
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    const AttributedString text = AttributedString::fromTextDocument(document);
    // Exactly one line contains an a: "before" has none, so the cell's text appears once and is
    // not doubled.
    EXPECT_EQ(text.string().split(u'\n').filter(QStringLiteral("a")).size(), 1);
    EXPECT_TRUE(text.string().startsWith(QStringLiteral("before")));
    // U+FDD0 is the mark Qt puts into a document's text where a frame or table cell begins; it
    // must not leak into the string.
    EXPECT_FALSE(text.string().contains(QChar(0xFDD0)));
    EXPECT_EQ(text.length(), text.string().size());
}

TEST(AttributedString, listItemsBecomeTextListsByStyleAndLevel)
{
    using Style = TextAttributes::ListStyle;
    const int disc = QTextListFormat::ListDisc;
    const int decimal = QTextListFormat::ListDecimal;
    AttributedString text(QStringLiteral("intro\n"));
    text.append(QStringLiteral("a\n"), listItem(Style::Disc));
    text.append(QStringLiteral("b\n"), listItem(Style::Disc));
    text.append(QStringLiteral("b1\nb2\n"), listItem(Style::Decimal, 2));
    text.append(QStringLiteral("c\n"), listItem(Style::Disc));
    text.append(QStringLiteral("c1\n"), listItem(Style::Decimal, 2)); // a new nested list
    text.append(QStringLiteral("between\n"), {});
    text.append(QStringLiteral("d"), listItem(Style::Disc)); // a new list after plain text
    // Builds the same form as listShape, so the two patterns have to be changed together.
    const auto item = [](const char* t, int style, int level, int number, const char* first) {
        return QStringLiteral("%1:%2/%3#%4@%5")
            .arg(QLatin1String(t))
            .arg(style)
            .arg(level)
            .arg(number)
            .arg(QLatin1String(first));
    };
    // A nested list does not end the one around it: c comes after b1 and b2 and is still number 3
    // of the list that starts with a. c1 begins again at 1, as c stands between it and b2. The
    // plain paragraph does end the outer list, so d is number 1 of a new one.
    EXPECT_EQ(listShape(text),
              (QStringList{QStringLiteral("intro"), item("a", disc, 1, 1, "a"), item("b", disc, 1, 2, "a"),
                           item("b1", decimal, 2, 1, "b1"), item("b2", decimal, 2, 2, "b1"),
                           item("c", disc, 1, 3, "a"), item("c1", decimal, 2, 1, "c1"),
                           QStringLiteral("between"), item("d", disc, 1, 1, "d")}));
    EXPECT_EQ(text.attributesAt(text.string().indexOf(QLatin1String("b2"))).listLevel(), 2);
    EXPECT_EQ(text.attributesAt(0).listStyle(), Style::None);
    EXPECT_EQ(text.attributesAt(0).listLevel(), 0);

    // Levels are clamped; a level alone makes no list item.
    TextAttributes deep = listItem(Style::Square, 40);
    EXPECT_EQ(deep.listLevel(), TextAttributes::MaximumListLevel);
    TextAttributes levelOnly;
    levelOnly.setListLevel(2);
    EXPECT_EQ(levelOnly.listLevel(), 0);
    EXPECT_FALSE(levelOnly.hasParagraphAttributes());
}

TEST(AttributedString, listsFollowEditsCopiesAndTextDocuments)
{
    using Style = TextAttributes::ListStyle;
    // Three neighbouring paragraphs of the same style and level form one list, so all three name
    // "one" as its first item.
    AttributedString text(QStringLiteral("one\ntwo\nthree"), listItem(Style::LowerRoman));
    ASSERT_EQ(listShape(text).filter(QStringLiteral("@one")).size(), 3);

    // Taking the middle item out of the list splits it; the copy keeps its own lists.
    const AttributedString before = text;
    TextAttributes plain;
    plain.setAlignment(TextAttributes::Alignment::Left);
    // Positions 4 to 6 are "two". setAttributes replaces what was there, and as `plain` has no
    // list style, the paragraph leaves the list and "three" starts again at 1.
    text.setAttributes(plain, {4, 3});
    EXPECT_EQ(listShape(text),
              (QStringList{QStringLiteral("one:%1/1#1@one").arg(int(QTextListFormat::ListLowerRoman)),
                           QStringLiteral("two"),
                           QStringLiteral("three:%1/1#1@three").arg(int(QTextListFormat::ListLowerRoman))}));
    EXPECT_EQ(listShape(before).filter(QStringLiteral("@one")).size(), 3);

    // Merging the style back joins them again; inserted items take the list of their neighbours.
    text.addAttributes(listItem(Style::LowerRoman), {4, 3});
    EXPECT_EQ(listShape(text).filter(QStringLiteral("@one")).size(), 3);
    // Position 4 is the start of "two", so the new paragraph lands inside the list, which then has
    // four items.
    text.insert(4, AttributedString(QStringLiteral("new\n"), listItem(Style::LowerRoman)));
    EXPECT_EQ(listShape(text).filter(QStringLiteral("@one")).size(), 4);
    EXPECT_EQ(text.substring({4, 8}).attributesAt(0).listStyle(), Style::LowerRoman);
    // The eight units are "new\ntwo\n". Cut out on their own they form a list that starts with
    // "new" and has two items.
    EXPECT_EQ(listShape(text.substring({4, 8})).filter(QStringLiteral("@new")).size(), 2);

    // A document's own lists (as HTML gives them) become list items.
    QTextDocument document;
    // The ordered list sits inside the first item, so n is at level 2, and b after it goes on as
    // number 2 of the outer list.
    document.setHtml(QStringLiteral("<p>x</p><ul><li>a<ol><li>n</li></ol></li><li>b</li></ul>"));
    const AttributedString read = AttributedString::fromTextDocument(document);
    const auto at = [&](const char* word) {
        return read.attributesAt(read.string().indexOf(QLatin1String(word)));
    };
    EXPECT_EQ(at("x").listStyle(), Style::None);
    EXPECT_EQ(at("a").listStyle(), Style::Disc);
    EXPECT_EQ(at("a").listLevel(), 1);
    EXPECT_EQ(at("n").listStyle(), Style::Decimal);
    EXPECT_EQ(at("n").listLevel(), 2);
    EXPECT_EQ(listShape(read).last(), QStringLiteral("b:%1/1#2@a").arg(int(QTextListFormat::ListDisc)));
}
