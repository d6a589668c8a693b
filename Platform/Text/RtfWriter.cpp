/*
 * Turns an attributed string into RTF bytes in two passes over its runs. The first gives fonts and
 * colours their table indexes and works out the list place of each paragraph; the second writes
 * the body, and the header with the finished tables goes in front at the end. The writer remembers
 * the formatting, paragraph settings and link in effect at the end of the body, so that it writes
 * control words where something changes. Both passes must meet the paragraphs in the same order,
 * since list places are matched by position. An attachment that cannot be written fails the whole
 * result.
 */
#include "Platform/Text/RtfWriter.h"

#include "Platform/Text/CodePage.h"
#include "Platform/Text/RtfCharacterStyle.h"
#include "Platform/Text/RtfLists.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <charconv>
#include <cmath>

namespace Platform {

namespace {

using Style = RtfCharacterStyle;
using ListStyle = TextAttributes::ListStyle;

// A paragraph's place in the list table: its \ls (0 = none), level and visible marker.
struct ParagraphList {
    int ls = 0;
    int levelIndex = 0;
    QString marker;
};

QByteArray number(qint64 value) { return QByteArray::number(value); }

// A control word with its number, appended without temporary strings: this runs per character.
void appendWord(QByteArray& out, const char* word, qint64 value)
{
    // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(word).append(digits, end - digits);
}

// RTF measures lengths in twips, twenty to a point: 36.03 points are 720.6 twips and round to 721.
int twips(qreal points) { return int(std::lround(points * 20.0)); }

// Picks the family word of a font table entry, a hint for readers that lack the font. Names are
// compared by prefix and without case, so "Helvetica-Bold" gives \fswiss; a name that fits no
// prefix gives \fnil.
QByteArray familyWord(const QString& name)
{
    const QString lower = name.toLower();
    for (const char* prefix : {"helvetica", "arial", "verdana", "tahoma", "lucida grande", "dejavu sans"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return "\\fswiss";
    }
    for (const char* prefix : {"courier", "menlo", "monaco", "consolas", "dejavu sans mono"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return "\\fmodern";
    }
    for (const char* prefix : {"times", "georgia", "palatino"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return "\\froman";
    }
    return "\\fnil";
}

// One UTF-16 unit of text; `inTable` escapes the separator of a table entry as well.
void appendEscaped(QByteArray& out, char16_t ch, bool inTable = false)
{
    // These three are RTF syntax: unescaped, they would start a control word or open or close a
    // group.
    if (ch == u'\\' || ch == u'{' || ch == u'}') {
        out += '\\';
        out += char(ch);
    } else if (ch == u';' && inTable) {
        // A bare semicolon would end the table entry in the middle of the name.
        out += "\\'3b";
    } else if (ch == u'\t') {
        out += '\t';
    } else if (ch >= 0x20 && ch < 0x7F) {
        out += char(ch);
    } else if (const auto byte = CodePage::encodeWindows1252(ch); byte && ch >= 0x80) {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[] = {'\\', '\'', hex[*byte >> 4], hex[*byte & 0xF]};
        out.append(escape, sizeof escape);
    } else {
        appendWord(out, "\\uc0\\u", ch);
        out += ' ';
    }
}

void appendEscaped(QByteArray& out, const QString& text, bool inTable = false)
{
    for (const QChar ch : text)
        appendEscaped(out, ch.unicode(), inTable);
}

// Holds the state for writing one text. The tables, counters and body are filled and not reset, so
// an instance serves for a single run().
class Writer {
public:
    Writer(const AttributedString& text, const RtfWriter::AttachmentNaming& naming)
        : m_text(text)
        , m_naming(naming)
    {
    }

    Outcome<QByteArray> run();

private:
    Style styleOf(const TextAttributes& attributes);
    int colorIndex(const std::optional<QColor>& color);
    void collectTables(const QList<AttributedString::Run>& runs, const QString& string);
    void collectList(const TextAttributes& paragraph);
    QByteArray header() const;
    QByteArray listTables() const;
    void emitStyle(const Style& wanted);
    void emitParagraph(const TextAttributes& attributes, const ParagraphList& list);
    void emitParagraphWords(const TextAttributes& paragraph, const ParagraphList& list);
    void openLink(const QString& url);
    void closeLink();
    bool emitAttachment(const TextAttachment& attachment);

    // Both are references, so the text and the naming function must outlive the writer.
    const AttributedString& m_text;
    const RtfWriter::AttachmentNaming& m_naming;
    QStringList m_fonts;
    // Maps a font name to its position in m_fonts, which is also its \f number.
    QHash<QString, int> m_fontIndexes;
    QList<QColor> m_colors;
    // The key includes alpha, so colours that differ in alpha alone get separate entries; the
    // expanded colour table can tell them apart.
    QHash<QRgb, int> m_colorIndexes;
    QByteArray m_body;
    // The formatting that a reader has in effect at the end of m_body. Code that changes it by
    // other means than emitStyle(), such as closing a group, must update this too.
    Style m_current;
    Style m_beforeLink;
    // The link whose field is still open in m_body, or nothing.
    std::optional<QString> m_link;
    // Empty until the first paragraph is written, which makes that paragraph write its settings.
    std::optional<TextAttributes> m_paragraph;
    ParagraphList m_paragraphList;
    qsizetype m_attachmentIndex = 0;
    // One list definition per run of list items: the style of each of its levels.
    QList<QList<ListStyle>> m_lists;
    // One entry for each paragraph in text order, also outside lists, so that run() can find them
    // by counting.
    QList<ParagraphList> m_paragraphLists;
    // The number of the latest item at each level of the current list.
    int m_itemNumbers[TextAttributes::MaximumListLevel] = {};
};

// Turns attributes into table indexes and plain numbers, adding fonts and colours not met before.
// Equal attributes give an equal style, so run() can call it again after collectTables() without
// growing the tables.
Style Writer::styleOf(const TextAttributes& attributes)
{
    Style style;
    const QString font = attributes.fontName().value_or(attributes.fontFamily().value_or(QString()));
    if (!font.isEmpty()) {
        const auto found = m_fontIndexes.constFind(font);
        if (found != m_fontIndexes.constEnd()) {
            style.font = *found;
        } else {
            style.font = int(m_fonts.size());
            m_fonts.append(font);
            m_fontIndexes.insert(font, style.font);
        }
    }
    if (const auto points = attributes.fontPointSize(); points && *points > 0) {
        // \fs counts half points. 12.5 points are exactly 25; 12.3 points give 24.6, which rounds
        // to 25 and is 0.2 points off, so 12300 is kept as well for \fsmilli.
        style.halfPoints = int(std::lround(*points * 2));
        if (std::abs(style.halfPoints / 2.0 - *points) > 1e-9)
            style.milliPoints = int(std::lround(*points * 1000));
    } else {
        style.halfPoints = 24; // what RTF reads without a size
    }
    style.bold = attributes.bold();
    style.italic = attributes.italic();
    style.underline = attributes.underline();
    style.strike = attributes.strikeThrough();
    style.foreground = colorIndex(attributes.foregroundColor());
    // A transparent background (as HTML gives it) is none: a table entry has no transparency.
    const auto background = attributes.backgroundColor();
    style.background = colorIndex(background && background->alpha() > 0 ? background : std::nullopt);
    // Line colours count only where the line is drawn. Otherwise an unseen colour would enter the
    // table and make runs that look the same differ.
    if (style.underline)
        style.underlineColor = colorIndex(attributes.underlineColor());
    if (style.strike)
        style.strikeColor = colorIndex(attributes.strikeThroughColor());
    switch (attributes.verticalPosition()) {
    case TextAttributes::VerticalPosition::Superscript: style.vertical = 1; break;
    case TextAttributes::VerticalPosition::Subscript: style.vertical = 2; break;
    case TextAttributes::VerticalPosition::Baseline: break;
    }
    return style;
}

// Entry 1 is the white that the table always starts with; our colours follow from 2.
int Writer::colorIndex(const std::optional<QColor>& color)
{
    // Index 0 is the empty first entry of the colour table and stands for no colour.
    if (!color)
        return 0;
    const QRgb rgba = color->rgba();
    const auto found = m_colorIndexes.constFind(rgba);
    if (found != m_colorIndexes.constEnd())
        return *found;
    m_colors.append(QColor::fromRgba(rgba));
    // The first colour gives 1 - 1 + 2 = 2, so header() has to write exactly two entries before
    // ours.
    const int index = int(m_colors.size() - 1 + 2);
    m_colorIndexes.insert(rgba, index);
    return index;
}

// Visits the first character of each paragraph: "a\nb" in one run gives positions 0 and 2. A run
// that begins inside a paragraph moves on to the next newline, so a paragraph takes its list from
// the run that holds its first character, as it does in run().
void Writer::collectTables(const QList<AttributedString::Run>& runs, const QString& string)
{
    for (const auto& run : runs) {
        styleOf(run.attributes);
        // Each paragraph that starts in this run.
        for (qsizetype at = run.range.location; at < run.range.end(); at = string.indexOf(u'\n', at) + 1) {
            if (at == 0 || string.at(at - 1) == u'\n')
                collectList(run.attributes);
            // Leaves before the loop's step, where a missing newline would give -1 + 1 = 0 and
            // start again at the beginning of the text.
            if (string.indexOf(u'\n', at) < 0)
                break;
        }
    }
}

// Consecutive items make one list; an item whose level had another style starts a new one.
void Writer::collectList(const TextAttributes& paragraph)
{
    const ListStyle style = paragraph.listStyle();
    if (style == ListStyle::None) {
        m_paragraphLists.append(ParagraphList());
        return;
    }
    // Levels count from 1 in the attributes and from 0 here. An item's level must lie between 1
    // and MaximumListLevel, or the index misses m_itemNumbers.
    const int index = paragraph.listLevel() - 1;
    const bool continues = !m_paragraphLists.isEmpty() && m_paragraphLists.last().ls > 0;
    // A level that the list has not used yet reads as None, which lets a deeper item join the
    // list. A plain paragraph in between has ls 0 and ends it.
    const ListStyle known = continues ? m_lists.last().value(index, ListStyle::None) : ListStyle::None;
    if (!continues || (known != ListStyle::None && known != style)) {
        m_lists.append(QList<ListStyle>());
        std::fill(std::begin(m_itemNumbers), std::end(m_itemNumbers), 0);
    }
    QList<ListStyle>& levels = m_lists.last();
    while (levels.size() <= index)
        levels.append(ListStyle::None);
    levels[index] = style;
    ++m_itemNumbers[index];
    // An item restarts the numbering below it: items at levels 1, 2, 2, 1, 2 get the numbers 1, 1,
    // 2, 2, 1.
    std::fill(std::begin(m_itemNumbers) + index + 1, std::end(m_itemNumbers), 0);
    m_paragraphLists.append(
        ParagraphList{int(m_lists.size()), index, RtfLists::markerText(style, m_itemNumbers[index])});
}

// Builds what stands before the text. It needs the finished tables, and leaves its first brace
// open for run() to close.
QByteArray Writer::header() const
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        out += "\\f" + number(i) + familyWord(m_fonts.at(i)) + "\\fcharset0 ";
        appendEscaped(out, m_fonts.at(i), true);
        out += ';';
    }
    out += "}\n{\\colortbl;\\red255\\green255\\blue255;";
    for (const QColor& color : m_colors)
        out += "\\red" + number(color.red()) + "\\green" + number(color.green()) + "\\blue" + number(color.blue()) + ';';
    // Runs parallel to \colortbl: two empty entries for indexes 0 and 1, then ours. Unlike
    // \colortbl it can carry alpha.
    out += "}\n{\\*\\expandedcolortbl;;";
    // Scales 0 to 255 up to 0 to 100000: 128 becomes 50196.
    const auto component = [](int value) { return number(std::lround(value * 100000.0 / 255.0)); };
    for (const QColor& color : m_colors) {
        out += "\\csgenericrgb\\c" + component(color.red()) + "\\c" + component(color.green()) + "\\c"
               + component(color.blue());
        if (color.alpha() != 255)
            out += "\\c" + component(color.alpha());
        out += ';';
    }
    out += "}\n";
    return out + listTables();
}

// The list table in the form the other platform writes, which word processors read as well.
QByteArray Writer::listTables() const
{
    if (m_lists.isEmpty())
        return {};
    QByteArray out = "{\\*\\listtable";
    for (qsizetype list = 0; list < m_lists.size(); ++list) {
        const QByteArray id = number(list + 1);
        out += "{\\list\\listtemplateid" + id + "\\listhybrid";
        for (qsizetype level = 0; level < m_lists.at(list).size(); ++level) {
            // A level that no item uses still needs a marker.
            const ListStyle given = m_lists.at(list).at(level);
            const ListStyle style = given == ListStyle::None ? ListStyle::Disc : given;
            const QByteArray format = number(RtfLists::numberFormat(style));
            const bool bullet = RtfLists::numberFormat(style) == RtfLists::numberFormat(ListStyle::Disc);
            // In twips: the text of the first level starts at 720 and of the second at 1440, with
            // the marker 360 to its left through \fi-360.
            const QByteArray indent = number(720 * (level + 1));
            out += "{\\listlevel\\levelnfc" + format + "\\levelnfcn" + format +
                   "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\levelindent0{\\*"
                   "\\levelmarker \\{" +
                   RtfLists::markerName(style).toLatin1() + "\\}" + (bullet ? "" : ".") +
                   "}{\\leveltext\\leveltemplateid" +
                   number(list * TextAttributes::MaximumListLevel + level + 1) + ' ';
            if (bullet) {
                // \'01 is the length of the marker text, so a bullet has to be a single UTF-16
                // unit.
                out += "\\'01";
                appendEscaped(out, RtfLists::bullet(style).unicode());
                out += ";}{\\levelnumbers;}";
            } else {
                // The marker is two characters long: a placeholder for the number at this level,
                // then a period. \levelnumbers points to the placeholder as character 1. There is
                // room for one digit after \'0, so the level index must stay below 10.
                out += "\\'02\\'0" + number(level) + ".;}{\\levelnumbers\\'01;}";
            }
            out += "\\fi-360\\li" + indent + "\\lin" + indent + " }";
        }
        out += "{\\listname ;}\\listid" + id + '}';
    }
    out += "}\n{\\*\\listoverridetable";
    // \ls in the body refers to an override and not to a list, so each list gets one that changes
    // nothing and has the same number.
    for (qsizetype list = 0; list < m_lists.size(); ++list)
        out += "{\\listoverride\\listid" + number(list + 1) + "\\listoverridecount0\\ls" + number(list + 1) +
               '}';
    out += "}\n";
    return out;
}

// Writes the difference between the formatting in effect and the wanted one, then takes the wanted
// one as current.
void Writer::emitStyle(const Style& wanted)
{
    if (wanted == m_current)
        return;
    const qsizetype start = m_body.size();
    // A font or a size cannot be switched off alone.
    if ((m_current.font >= 0 && wanted.font < 0) || (m_current.halfPoints >= 0 && wanted.halfPoints < 0)) {
        // \plain resets the other character formatting too, so the comparisons below start from
        // the defaults and write again what is still wanted.
        m_body += "\\plain";
        m_current = Style();
    }
    if (wanted.font != m_current.font)
        appendWord(m_body, "\\f", wanted.font);
    if (wanted.halfPoints != m_current.halfPoints || wanted.milliPoints != m_current.milliPoints) {
        // Going from 12.3 to 12.5 points keeps \fs25 but drops the thousandths, so \fs25 is
        // written again without \fsmilli.
        appendWord(m_body, "\\fs", wanted.halfPoints);
        if (wanted.milliPoints > 0)
            appendWord(m_body, "\\fsmilli", wanted.milliPoints);
    }
    if (wanted.bold != m_current.bold)
        m_body += wanted.bold ? "\\b" : "\\b0";
    if (wanted.italic != m_current.italic)
        m_body += wanted.italic ? "\\i" : "\\i0";
    if (wanted.underline != m_current.underline)
        m_body += wanted.underline ? "\\ul" : "\\ulnone";
    if (wanted.underlineColor != m_current.underlineColor)
        appendWord(m_body, "\\ulc", wanted.underlineColor);
    if (wanted.strike != m_current.strike)
        m_body += wanted.strike ? "\\strike" : "\\strike0\\striked0";
    if (wanted.strikeColor != m_current.strikeColor)
        appendWord(m_body, "\\strikec", wanted.strikeColor);
    if (wanted.foreground != m_current.foreground)
        appendWord(m_body, "\\cf", wanted.foreground);
    if (wanted.background != m_current.background)
        appendWord(m_body, "\\cb", wanted.background);
    if (wanted.vertical != m_current.vertical)
        m_body += wanted.vertical == 1 ? "\\super" : wanted.vertical == 2 ? "\\sub" : "\\nosupersub";
    m_current = wanted;
    // The space ends the last control word and is not text. Without it, \b before "old" would read
    // as \bold.
    if (m_body.size() > start)
        m_body += ' ';
}

void Writer::emitParagraph(const TextAttributes& attributes, const ParagraphList& list)
{
    const TextAttributes paragraph = attributes.paragraphAttributes();
    // RTF carries paragraph settings over to the next paragraph, so unchanged ones are not
    // repeated.
    if (!(m_paragraph && *m_paragraph == paragraph && m_paragraphList.ls == list.ls))
        emitParagraphWords(paragraph, list);
    m_paragraph = paragraph;
    m_paragraphList = list;
    // The marker, for readers without lists; readers with lists drop it.
    if (list.ls > 0) {
        // The marker changes from item to item, so it is written even where the paragraph words
        // were left out.
        m_body += "{\\listtext\t";
        appendEscaped(m_body, list.marker);
        m_body += "\t}";
    }
}

void Writer::emitParagraphWords(const TextAttributes& paragraph, const ParagraphList& list)
{
    // \pard clears the earlier paragraph settings, tab stops included, so zero and unset values
    // can be left out below.
    QByteArray words = "\\pard";
    for (const QTextOption::Tab& tab : paragraph.tabStops()) {
        // The kind of a tab applies to the \tx that follows it, so it has to come first. A left
        // tab has no word.
        if (tab.type == QTextOption::CenterTab)
            words += "\\tqc";
        else if (tab.type == QTextOption::RightTab)
            words += "\\tqr";
        else if (tab.type == QTextOption::DelimiterTab)
            words += "\\tqdec";
        words += "\\tx" + number(twips(tab.position));
    }
    const auto measure = [&](const char* word, qreal points) {
        // Tests the rounded value: 0.02 points are 0.4 twips and are left out.
        if (twips(points) != 0)
            words += word + number(twips(points));
    };
    measure("\\li", paragraph.leftIndent());
    measure("\\fi", paragraph.firstLineIndent());
    measure("\\ri", paragraph.rightIndent());
    measure("\\sb", paragraph.spaceBefore());
    measure("\\sa", paragraph.spaceAfter());
    if (paragraph.lineHeightMultiple() > 0)
        words += "\\sl" + number(std::lround(paragraph.lineHeightMultiple() * 240)) + "\\slmult1";
    words += "\\pardirnatural";
    if (const auto alignment = paragraph.alignment()) {
        switch (*alignment) {
        case TextAttributes::Alignment::Left: words += "\\ql"; break;
        case TextAttributes::Alignment::Center: words += "\\qc"; break;
        case TextAttributes::Alignment::Right: words += "\\qr"; break;
        case TextAttributes::Alignment::Justified: words += "\\qj"; break;
        case TextAttributes::Alignment::Natural: break;
        }
    }
    words += "\\partightenfactor0";
    if (list.ls > 0)
        words += "\\ls" + number(list.ls) + "\\ilvl" + number(list.levelIndex);
    // The line break ends the last control word and does not count as text.
    m_body += words + '\n';
}

void Writer::openLink(const QString& url)
{
    // Formatting set inside the field ends with its group, so the state from before it is kept for
    // closeLink().
    m_beforeLink = m_current;
    m_link = url;
    m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
    QString quoted = url;
    // A quotation mark would end the address early inside the field instruction.
    quoted.replace(u'"', QLatin1String("%22"));
    appendEscaped(m_body, quoted);
    m_body += "\"}}{\\fldrslt ";
}

void Writer::closeLink()
{
    if (!m_link)
        return;
    // Closes the result group and then the field.
    m_body += "}}";
    m_link.reset();
    m_current = m_beforeLink;
}

bool Writer::emitAttachment(const TextAttachment& attachment)
{
    if (attachment.kind() == TextAttachment::Kind::Payload)
        return false;
    const QString name = m_naming ? m_naming(m_attachmentIndex, attachment) : attachment.safeFileName();
    // The naming function gets 0, 1, 2 and so on in text order; RtfdArchive::write() relies on
    // this to match names with files.
    ++m_attachmentIndex;
    const QSizeF size = RtfWriter::displaySize(attachment);
    m_body += "{{\\NeXTGraphic ";
    appendEscaped(m_body, name);
    m_body += " \\width" + number(twips(size.width())) + " \\height" + number(twips(size.height()))
              + " \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xAC}";
    return true;
}

Outcome<QByteArray> Writer::run()
{
    const QString string = m_text.string();
    const QList<AttributedString::Run> runs = m_text.runs();
    collectTables(runs, string);
    bool paragraphStart = true;
    qsizetype paragraphIndex = 0;
    for (const auto& run : runs) {
        const Style style = styleOf(run.attributes);
        const QStringView text = QStringView(string).mid(run.range.location, run.range.length);
        const auto attachment = run.attributes.attachment();
        const auto link = run.attributes.link();
        for (const QChar ch : text) {
            if (paragraphStart) {
                // Takes one entry per paragraph start, in step with collectTables(). No link is
                // open at this point, so paragraph words stay outside fields.
                emitParagraph(run.attributes, m_paragraphLists.value(paragraphIndex++));
                paragraphStart = false;
            }
            if (ch == u'\n') {
                // A field ends with its paragraph. Since this clears m_link, a link that goes on
                // is opened again at the next character that is not a newline.
                closeLink();
                emitStyle(style);
                m_body += "\\\n";
                paragraphStart = true;
                continue;
            }
            if (link != m_link) {
                closeLink();
                if (link)
                    openLink(*link);
            }
            emitStyle(style);
            if (isStrayControl(ch))
                continue;
            // Other characters in a run with an attachment are written as text.
            if (attachment && ch == QChar::ObjectReplacementCharacter) {
                if (!emitAttachment(*attachment))
                    return Outcome<QByteArray>::failure(
                        QStringLiteral("The text holds an attachment that cannot be archived."));
                continue;
            }
            appendEscaped(m_body, ch.unicode());
        }
    }
    closeLink();
    // An empty text has no character to start a paragraph, so its settings are written here.
    if (paragraphStart && m_text.isEmpty())
        emitParagraph(TextAttributes(), {});
    return header() + m_body + '}';
}

} // namespace

Outcome<QByteArray> RtfWriter::write(const AttributedString& text, const AttachmentNaming& naming)
{
    return Writer(text, naming).run();
}

QSizeF RtfWriter::displaySize(const TextAttachment& attachment)
{
    if (attachment.displaySize().isValid() && !attachment.displaySize().isEmpty())
        return attachment.displaySize();
    if (!attachment.hasContents())
        return {0, 0};
    // The buffer reads from this variable, which therefore has to live as long as the reader.
    QByteArray contents = attachment.contents();
    QBuffer buffer(&contents);
    QImageReader reader(&buffer);
    // A size with an empty side reads back as no size; write none, so the bytes stay the same.
    const QSize pixels = reader.size();
    return pixels.isEmpty() ? QSizeF(0, 0) : QSizeF(pixels);
}

} // namespace Platform
