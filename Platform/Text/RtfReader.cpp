/*
 * Reads RTF in a single pass over its bytes and builds an attributed string. Braces save and
 * restore a group's state, control words change that state, and text bytes are collected and
 * decoded when something ends the stretch they belong to. The group's destination decides where
 * decoded text goes: into the runs of the current paragraph, or into a font name, a field
 * instruction, a list marker and so on. Paragraphs keep table indexes rather than finished
 * attributes; fonts, colours, links and attachments are looked up at the end, when the whole text
 * has been read.
 */
#include "Platform/Text/RtfReader.h"

#include "Platform/Text/CodePage.h"
#include "Platform/Text/RtfCharacterStyle.h"
#include "Platform/Text/RtfLists.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace Platform {

namespace {

// Where the characters of the current group go. A nested group inherits it, so a check that a
// destination has really ended must compare the closing group with the one around it.
enum class Destination {
    Text, FontTable, ColorTable, ExpandedColorTable, FieldInstruction, Attachment, Picture, Skip, ListTable, List,
    ListLevel, LevelText, LevelMarker, ListOverrideTable, ListOverride, ListMarker, ParagraphNumbering,
};

using ListStyle = TextAttributes::ListStyle;

// The widest page that word processors offer (22 inches), in twips: no indent, tab stop or
// picture of a real document is larger, and a font is at most as high.
constexpr int kPageTwips = 31680;

// Negative values stay possible because a hanging indent is a negative first-line indent.
int pageTwips(int twips) { return std::clamp(twips, -kPageTwips, kPageTwips); }

// A display size in points, shrunk as a whole to fit a page, and at least a twip each way so
// that it is still a size when written again.
QSizeF onPage(qreal width, qreal height)
{
    constexpr qreal page = kPageTwips / 20.0;
    constexpr qreal twip = 1 / 20.0;
    const qreal larger = std::max(width, height);
    // Both sides shrink by the same factor, so the proportions hold: 3168 by 1584 points becomes
    // 1584 by 792.
    if (larger > page) {
        width = width * page / larger;
        height = height * page / larger;
    }
    return {std::max(width, twip), std::max(height, twip)};
}

using CharState = RtfCharacterStyle;

// Everything that sets one run apart from the next. The link and the attachment are indexes into
// the parser's lists, -1 for none. Equality decides whether new text joins the last run and
// whether cached attributes fit, so a field added here must take part in it.
struct TextStyle {
    CharState character;
    int link = -1;
    int attachment = -1;
    bool operator==(const TextStyle&) const = default;
};

struct Tab {
    int twips = 0;
    QTextOption::TabType type = QTextOption::LeftTab;
};

// The paragraph formatting in force, with lengths in twips (20 to a point). It belongs to the
// group and is read when the paragraph ends, so the values that count are those at the paragraph
// mark and not those at its first character.
struct ParagraphState {
    int alignment = 0; // 0 natural, 1 left, 2 centre, 3 right, 4 justified
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    QList<Tab> tabs;
    // A tab's kind comes in a word before the one with its position, so it waits here for the next
    // stop and then falls back to left.
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    int listOverride = 0;                  // \ls, 0 = none
    int listLevelIndex = 0;                // \ilvl
    ListStyle numbering = ListStyle::None; // of an older \pn group
    int numberingLevel = 1;
};

// All that an opening brace saves and a closing brace brings back. The whole struct is copied, so
// formatting set inside a group ends with it, and a new member is inherited by nested groups
// unless openGroup resets it.
struct Group {
    TextStyle style;
    ParagraphState paragraph;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
    // Index into the parser's open fields. Nested groups inherit it, which is how the instruction
    // and the result, each in a group of its own, find the same field.
    int field = -1;
    // Set in the group that holds the \field word and not inherited, so that a nested group does
    // not end the field when it closes.
    bool ownsField = false;
    bool hostsAttachment = false; // the group around a \NeXTGraphic group: its text is the marker
};

enum class Word {
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, UnicodeSkip, Unicode, Bin,
    FontTable, ColorTable, ExpandedColorTable, SkipDestination, Field, FieldInstruction, FieldResult,
    NeXTGraphic, Width, Height, Picture, ShapePicture, PictureKind, PictureWidth, PictureHeight,
    Plain, Bold, Italic, Underline, UnderlineNone, UnderlineStyle, UnderlineColor, Strike, StrikeDouble,
    StrikeColor, Foreground, Background, Font, FontSize, FontSizeMilli, FontCharset, Super, Sub, NoSuperSub, Up, Down,
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustified, LeftIndent, RightIndent, FirstIndent, SpaceBefore,
    SpaceAfter, LineSpacing, LineMultiple, TabStop, TabCenter, TabRight, TabDecimal, BarTab,
    Par, Line, TabChar, Cell, Row, Red, Green, Blue, ColorSpace, ColorSpaceGray, Component, Symbol,
    PictureScaleX, PictureScaleY, PicturePixelWidth, PicturePixelHeight,
    ListTable, List, ListLevel, LevelNumberFormat, LevelText, LevelMarker, ListId, ListOverrideTable, ListOverride,
    ListOverrideIndex, ListLevelIndex, ListText, Numbering, NumberingBullet, NumberingBody, NumberingLevel,
    NumberingContinue, NumberingFormat,
};

// The symbol carries what tells apart the words that share one kind: the character to insert, the
// letter of a picture type, or a list style cast to a number.
struct WordInfo {
    Word word;
    char16_t symbol = 0;
};

// The table is built on first use and shared by later calls. Its keys are views of string
// literals, which last as long as the program, and the parser looks names up by a view into the
// data, so no string is made for a control word.
const std::unordered_map<std::string_view, WordInfo>& words()
{
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t = {
            {"ansi", {Word::Ansi}}, {"mac", {Word::Mac}}, {"pc", {Word::Pc}}, {"pca", {Word::Pca}},
            {"ansicpg", {Word::AnsiCodePage}}, {"deff", {Word::DefaultFont}}, {"uc", {Word::UnicodeSkip}},
            {"u", {Word::Unicode}}, {"bin", {Word::Bin}},
            {"fonttbl", {Word::FontTable}}, {"colortbl", {Word::ColorTable}},
            {"expandedcolortbl", {Word::ExpandedColorTable}},
            {"field", {Word::Field}}, {"fldinst", {Word::FieldInstruction}}, {"fldrslt", {Word::FieldResult}},
            {"NeXTGraphic", {Word::NeXTGraphic}}, {"width", {Word::Width}}, {"height", {Word::Height}},
            {"pict", {Word::Picture}}, {"shppict", {Word::ShapePicture}}, {"pngblip", {Word::PictureKind, u'p'}},
            {"jpegblip", {Word::PictureKind, u'j'}}, {"picwgoal", {Word::PictureWidth}},
            {"pichgoal", {Word::PictureHeight}},
            {"plain", {Word::Plain}}, {"b", {Word::Bold}}, {"i", {Word::Italic}}, {"ul", {Word::Underline}},
            {"ulnone", {Word::UnderlineNone}}, {"ulc", {Word::UnderlineColor}}, {"strike", {Word::Strike}},
            {"striked", {Word::StrikeDouble}}, {"strikec", {Word::StrikeColor}}, {"cf", {Word::Foreground}},
            {"cb", {Word::Background}}, {"chcbpat", {Word::Background}}, {"highlight", {Word::Background}},
            {"f", {Word::Font}}, {"fs", {Word::FontSize}}, {"fsmilli", {Word::FontSizeMilli}},
            {"fcharset", {Word::FontCharset}}, {"super", {Word::Super}}, {"sub", {Word::Sub}},
            {"nosupersub", {Word::NoSuperSub}}, {"up", {Word::Up}}, {"dn", {Word::Down}},
            {"pard", {Word::Pard}}, {"ql", {Word::AlignLeft}}, {"qc", {Word::AlignCenter}},
            {"qr", {Word::AlignRight}}, {"qj", {Word::AlignJustified}}, {"li", {Word::LeftIndent}},
            {"ri", {Word::RightIndent}}, {"fi", {Word::FirstIndent}}, {"sb", {Word::SpaceBefore}},
            {"sa", {Word::SpaceAfter}}, {"sl", {Word::LineSpacing}}, {"slmult", {Word::LineMultiple}},
            {"tx", {Word::TabStop}}, {"tqc", {Word::TabCenter}}, {"tqr", {Word::TabRight}},
            {"tqdec", {Word::TabDecimal}}, {"tb", {Word::BarTab}},
            {"par", {Word::Par}}, {"sect", {Word::Par}}, {"page", {Word::Par}}, {"line", {Word::Line}},
            {"tab", {Word::TabChar}}, {"cell", {Word::Cell}}, {"nestcell", {Word::Cell}}, {"row", {Word::Row}},
            {"nestrow", {Word::Row}}, {"red", {Word::Red}}, {"green", {Word::Green}}, {"blue", {Word::Blue}},
            {"csgenericrgb", {Word::ColorSpace}}, {"cssrgb", {Word::ColorSpace}}, {"cspthree", {Word::ColorSpace}},
            {"csgray", {Word::ColorSpaceGray}}, {"csgenericgray", {Word::ColorSpaceGray}}, {"c", {Word::Component}},
            {"emdash", {Word::Symbol, 0x2014}}, {"endash", {Word::Symbol, 0x2013}},
            {"emspace", {Word::Symbol, 0x2003}}, {"enspace", {Word::Symbol, 0x2002}},
            {"qmspace", {Word::Symbol, 0x2005}}, {"bullet", {Word::Symbol, 0x2022}},
            {"lquote", {Word::Symbol, 0x2018}}, {"rquote", {Word::Symbol, 0x2019}},
            {"ldblquote", {Word::Symbol, 0x201C}}, {"rdblquote", {Word::Symbol, 0x201D}},
            {"zwj", {Word::Symbol, 0x200D}}, {"zwnj", {Word::Symbol, 0x200C}},
            {"ltrmark", {Word::Symbol, 0x200E}}, {"rtlmark", {Word::Symbol, 0x200F}},
            {"picscalex", {Word::PictureScaleX}}, {"picscaley", {Word::PictureScaleY}},
            {"picw", {Word::PicturePixelWidth}}, {"pich", {Word::PicturePixelHeight}},
            {"listtable", {Word::ListTable}}, {"list", {Word::List}}, {"listlevel", {Word::ListLevel}},
            {"levelnfc", {Word::LevelNumberFormat}}, {"levelnfcn", {Word::LevelNumberFormat}},
            {"leveltext", {Word::LevelText}}, {"levelmarker", {Word::LevelMarker}}, {"listid", {Word::ListId}},
            {"listoverridetable", {Word::ListOverrideTable}}, {"listoverride", {Word::ListOverride}},
            {"ls", {Word::ListOverrideIndex}}, {"ilvl", {Word::ListLevelIndex}}, {"listtext", {Word::ListText}},
            {"pntext", {Word::ListText}}, {"pn", {Word::Numbering}}, {"pnlvlblt", {Word::NumberingBullet}},
            {"pnlvlbody", {Word::NumberingBody}}, {"pnlvl", {Word::NumberingLevel}},
            {"pnlvlcont", {Word::NumberingContinue}},
            {"pndec", {Word::NumberingFormat, char16_t(ListStyle::Decimal)}},
            {"pnucltr", {Word::NumberingFormat, char16_t(ListStyle::UpperAlpha)}},
            {"pnlcltr", {Word::NumberingFormat, char16_t(ListStyle::LowerAlpha)}},
            {"pnucrm", {Word::NumberingFormat, char16_t(ListStyle::UpperRoman)}},
            {"pnlcrm", {Word::NumberingFormat, char16_t(ListStyle::LowerRoman)}},
        };
        // Destinations whose contents are not text of the document.
        for (const char* name : {"stylesheet", "info", "object", "header", "headerl", "headerr", "headerf",
                                 "footer", "footerl", "footerr", "footerf", "footnote", "listname",
                                 "levelnumbers", "revtbl", "rsidtbl", "filetbl", "xe", "tc", "txe", "rxe", "pntxta",
                                 "pntxtb", "pnseclvl", "annotation", "atnid", "atnauthor", "atrfstart", "atrfend", "themedata",
                                 "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "generator",
                                 "docvar", "userprops", "mmathPr", "pgdsctbl", "bkmkstart", "bkmkend", "fldtype",
                                 "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "objdata", "result",
                                 "shp", "shpinst", "nonshppict", "template", "NeXTHelpLink", "NeXTHelpMarker"})
            t.emplace(name, WordInfo{Word::SkipDestination});
        // The skipped names went in by emplace, which leaves an existing entry alone: a word
        // defined in the list above keeps its meaning even if it is named in both.
        return t;
    }();
    return table;
}

bool isUnderlineStyleWord(std::string_view name)
{
    return name.size() > 2 && name.substr(0, 2) == "ul" && name != "ulc" && name != "ulnone";
}

// Cuts the style off a face name: "Helvetica-BoldOblique" gives "Helvetica", as the part after the
// last dash is made up wholly of style words. A name whose last part is anything else stays whole,
// because the dash may belong to the family.
QString familyOf(const QString& faceName)
{
    static const QRegularExpression style(QStringLiteral(
        "^(Regular|Roman|Book|Plain|Bold|Italic|Oblique|Light|Medium|Semibold|SemiBold|Demi|DemiBold|Heavy|Black|"
        "Thin|UltraLight|ExtraLight|ExtraBold|UltraBold|Condensed|Cond|Narrow|Wide)+$"));
    const qsizetype dash = faceName.lastIndexOf(u'-');
    if (dash > 0 && style.match(faceName.mid(dash + 1)).hasMatch())
        return faceName.left(dash);
    return faceName;
}

// Unpaired surrogates are no text; they become U+FFFD.
QString withPairedSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A proper pair is stepped over as one; otherwise its low half would be met next and
        // replaced as unpaired.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

int hexValue(unsigned char byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

// Names and instructions are short; a longer one is cut, always at the same place.
void appendCapped(QString& target, QStringView text, qsizetype cap)
{
    if (target.size() < cap)
        target += text.left(cap - target.size());
}

// Splits the instruction into arguments at white space, keeping quoted ones whole. The first plain
// argument is the address and the one after \l the anchor: HYPERLINK "page.html" \l "top" gives
// page.html#top. Any other kind of field gives an empty string, which the caller takes as no link.
QString hyperlinkOf(const QString& instruction)
{
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString url;
    QString anchor;
    bool anchorNext = false;
    // The search starts after the nine letters of the field's name.
    qsizetype i = 9;
    while (i < trimmed.size()) {
        while (i < trimmed.size() && trimmed.at(i).isSpace())
            ++i;
        if (i >= trimmed.size())
            break;
        QString argument;
        if (trimmed.at(i) == u'"') {
            const qsizetype close = trimmed.indexOf(u'"', i + 1);
            // A quoted argument that is never closed runs to the end of the instruction.
            const qsizetype stop = close < 0 ? trimmed.size() : close;
            argument = trimmed.mid(i + 1, stop - i - 1);
            i = stop + 1;
        } else {
            const qsizetype start = i;
            while (i < trimmed.size() && !trimmed.at(i).isSpace())
                ++i;
            argument = trimmed.mid(start, i - start);
            // Only an unquoted argument can be a switch, so a quoted one may begin with a
            // backslash. Each switch sets the flag anew, so one that follows \l directly takes the
            // anchor's place away.
            if (argument.startsWith(u'\\')) {
                anchorNext = argument == QLatin1String("\\l");
                continue;
            }
        }
        if (anchorNext)
            anchor = argument;
        else if (url.isEmpty())
            url = argument;
        anchorNext = false;
    }
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    return url;
}

// The state of reading one text, meant for a single call of run. It keeps a view of the data and a
// reference to the lookup, so both must outlive it.
class Parser {
public:
    Parser(QByteArrayView data, const RtfReader::AttachmentLookup& lookup)
        : m_data(data)
        , m_lookup(lookup)
    {
    }

    Outcome<AttributedString> run();

private:
    struct Font {
        QString name;
        int charset = 0;
    };
    struct Run {
        QString text;
        TextStyle style;
    };
    struct ListItem {
        ListStyle style = ListStyle::None;
        int level = 0;
    };
    // A finished paragraph. Its list item is settled when it ends, while its runs still hold
    // unresolved indexes.
    struct Paragraph {
        QList<Run> runs;
        ParagraphState state;
        ListItem list;
    };
    struct PendingPicture {
        QString extension;
        QByteArray data;
        // The first hex digit of a byte whose second has not come yet, or -1.
        int nibble = -1;
        int width = 0;
        int height = 0;
        int pixelWidth = 0;
        int pixelHeight = 0;
        int scaleX = 100;
        int scaleY = 100;
    };
    struct PendingAttachment {
        QString name;
        // Set by the first control word after the name, so that later text in the group does not
        // lengthen it.
        bool nameDone = false;
        int width = 0;
        int height = 0;
    };

    bool openGroup();
    void closeGroup();
    void skipScan(char ch);
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void parseControl();
    void textByte(unsigned char byte);
    void takePlainText();
    void flush();
    void appendText(QStringView text);
    void appendUnit(char16_t unit);
    void paragraphEnd();
    void finishFont();
    void finishColor();
    void emitAttachment();
    void emitPicture();
    void appendAttachmentRun(const TextAttachment& attachment);
    void finishListGroup(const Group& closing);
    ListItem listItem(const ParagraphState& state) const;
    void endParagraph(const ParagraphState& state);
    int currentCodePage() const;
    TextAttributes characterAttributes(const TextStyle& style) const;
    TextAttributes newCharacterAttributes(const TextStyle& style) const;
    static TextAttributes paragraphAttributes(const Paragraph& paragraph);
    std::optional<QColor> color(int index) const;
    AttributedString assemble();

    QByteArrayView m_data;
    const RtfReader::AttachmentLookup& m_lookup;
    qsizetype m_pos = 0;

    // The saved states of the outer groups; the state in force is m_group. The lowest entry is the
    // state from before the first brace, so an empty stack after a closing brace means that the
    // document has ended.
    QList<Group> m_stack;
    Group m_group;
    // Groups opened inside a skipped one. They are counted rather than saved, so they take no
    // place on the stack and do not count towards the depth limit.
    int m_skipDepth = 0;
    bool m_starPending = false;
    bool m_done = false;
    int m_pendingSkip = 0;
    // Text bytes not decoded yet. They are kept together because a character of some code pages
    // takes two bytes, which may come as two separate escapes. They must be flushed before the
    // font, the group or the destination changes, as they belong to the old one.
    QByteArray m_pendingBytes;
    QString m_decoded;

    int m_ansiCodePage = CodePage::Windows1252;
    int m_defaultFont = -1;
    bool m_cocoa = false;
    CodePage m_codePages;

    QHash<int, Font> m_fonts;
    // The number of the font whose name is being read, or -1 between entries.
    int m_fontEntry = -1;
    int m_fontCharset = 0;
    QString m_fontName;
    // An entry without a value is the automatic colour; it still takes its place, since text
    // refers to colours by position.
    QList<std::optional<QColor>> m_colors;
    int m_rgb[3] = {-1, -1, -1};
    // The same colours in finer steps and with opacity, matched to m_colors by position.
    QList<std::optional<QColor>> m_expandedColors;
    QList<int> m_components;
    int m_colorModel = 0; // 0 none, 1 rgb, 2 gray

    // The instruction texts of the fields now open, used as a stack: the group that owns a field
    // removes it on closing.
    QStringList m_fields;
    // Grows and never shrinks, because the styles of finished runs refer to links by index.
    QStringList m_links;
    PendingAttachment m_attachment;
    PendingPicture m_picture;
    QList<TextAttachment> m_attachments;

    RtfLists m_lists;
    QList<ListStyle> m_listLevels;
    int m_listId = 0;
    RtfLists::Level m_listLevel;
    int m_overrideListId = 0;
    int m_overrideIndex = 0;
    QString m_listMarker;

    QList<Run> m_runs;
    QList<Paragraph> m_paragraphs;
    // The character attributes of the styles met last: most runs repeat one of a few.
    mutable QList<std::pair<TextStyle, TextAttributes>> m_styleCache;
    // The state for the text after the last paragraph mark, which no mark of its own ends.
    ParagraphState m_lastParagraph;
};

Outcome<AttributedString> Parser::run()
{
    // Anything before the first brace, such as a byte-order mark, is passed over.
    while (m_pos < m_data.size() && m_data[m_pos] != '{')
        ++m_pos;
    while (m_pos < m_data.size() && !m_done) {
        const char ch = m_data[m_pos];
        // A control word can turn a group into a skipped one at any point; from the next byte on,
        // skipScan does the reading until that group's closing brace.
        if (m_skipDepth > 0 || m_group.destination == Destination::Skip) {
            skipScan(ch);
            continue;
        }
        switch (ch) {
        case '{':
            ++m_pos;
            // Text before the brace is decoded and placed while its own group is still in force.
            flush();
            if (!openGroup())
                return Outcome<AttributedString>::failure(
                    QStringLiteral("The RTF text nests groups deeper than %1 levels.").arg(RtfReader::MaximumDepth));
            break;
        case '}':
            ++m_pos;
            flush();
            closeGroup();
            break;
        case '\\':
            parseControl();
            break;
        // Line ends in the file are only layout of the RTF source; paragraphs end by control
        // words.
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            ++m_pos;
            textByte(static_cast<unsigned char>(ch));
            takePlainText();
            break;
        }
    }
    flush();
    // The data ran out before the document group closed, so the current group's paragraph state is
    // the last one.
    if (!m_done)
        m_lastParagraph = m_group.paragraph;
    // The empty end after the last paragraph mark is no list item of its own.
    if (m_runs.isEmpty() && m_listMarker.isEmpty() && !m_paragraphs.isEmpty()) {
        m_lastParagraph.listOverride = 0;
        m_lastParagraph.numbering = ListStyle::None;
    }
    // Runs even when no text is left, so the paragraph list is never empty when the string is put
    // together.
    endParagraph(m_lastParagraph);
    return assemble();
}

// The state in force goes on the stack and stays as the start of the new group, less the two flags
// that describe the outer group alone. At the depth limit nothing changes, and run gives up with
// an error.
bool Parser::openGroup()
{
    if (m_stack.size() >= RtfReader::MaximumDepth)
        return false;
    m_stack.append(m_group);
    m_group.ownsField = false;
    m_group.hostsAttachment = false;
    return true;
}

// Restores the outer state first and then finishes what the closed group had gathered, because the
// results, such as a picture's run, belong to the group around it.
void Parser::closeGroup()
{
    if (m_stack.isEmpty()) {
        m_done = true;
        return;
    }
    const Group closing = m_group;
    // The last font of a table may lack its semicolon; it is stored here.
    if (closing.destination == Destination::FontTable)
        finishFont();
    if (closing.ownsField && !m_fields.isEmpty())
        m_fields.removeLast();
    m_group = m_stack.takeLast();
    // Groups inside the graphic's group inherit its destination. Asking that the outer one be text
    // lets the outermost of them alone emit, so one graphic gives one attachment.
    if (closing.destination == Destination::Attachment && m_group.destination == Destination::Text)
        emitAttachment();
    // A picture in a group that hosts an attachment would show the same place twice, so it is left
    // out there.
    if (closing.destination == Destination::Picture && m_group.destination == Destination::Text
        && !m_group.hostsAttachment)
        emitPicture();
    // Equal destinations mean that a mere nested group has closed and that the level, list or
    // override around it goes on.
    if (closing.destination != m_group.destination)
        finishListGroup(closing);
    if (m_stack.isEmpty()) {
        // The document group itself has closed; what follows is not part of the document.
        m_lastParagraph = closing.paragraph;
        m_done = true;
    }
}

// Inside a destination that is skipped: only braces and binary data matter.
void Parser::skipScan(char ch)
{
    ++m_pos;
    if (ch == '{') {
        m_skipDepth = std::min(m_skipDepth + 1, 0x3fffffff);
        return;
    }
    // At depth zero the brace closes the skipped group itself, which is on the stack and needs the
    // full treatment.
    if (ch == '}') {
        if (m_skipDepth > 0)
            --m_skipDepth;
        else
            closeGroup();
        return;
    }
    if (ch != '\\' || m_pos >= m_data.size())
        return;
    // Stepping over the character after the backslash keeps an escaped brace from being counted.
    if (!std::isalpha(static_cast<unsigned char>(m_data[m_pos]))) {
        ++m_pos; // an escaped brace or backslash, or another symbol
        return;
    }
    const qsizetype start = m_pos;
    while (m_pos < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos;
    // Binary data may contain any byte, braces included; unless its length is honoured, the
    // nesting would be lost from here on.
    const bool isBin = std::string_view(m_data.data() + start, size_t(m_pos - start)) == "bin";
    qint64 value = 0;
    while (m_pos < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
        // The cap at the data's size keeps a long row of digits from overflowing, and no skip can
        // usefully be longer.
        value = std::min<qint64>(value * 10 + (m_data[m_pos] - '0'), m_data.size());
        ++m_pos;
    }
    if (isBin) {
        if (m_pos < m_data.size() && m_data[m_pos] == ' ')
            ++m_pos;
        m_pos = std::min<qsizetype>(m_data.size(), m_pos + value);
    }
}

// Reads one control: a backslash with either a single symbol or a word of letters, an optional
// signed number and an optional space. The position is past all of it before the word is acted on,
// which \bin relies on, as its data starts right there.
void Parser::parseControl()
{
    ++m_pos; // the backslash
    if (m_pos >= m_data.size())
        return;
    const char first = m_data[m_pos];
    if (!std::isalpha(static_cast<unsigned char>(first))) {
        ++m_pos;
        controlSymbol(first);
        return;
    }
    const qsizetype start = m_pos;
    while (m_pos < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos;
    // No name in the table is as long as 32 letters, so a cut name stays unknown.
    const std::string_view name(m_data.data() + start, size_t(std::min<qsizetype>(m_pos - start, 32)));
    bool negative = false;
    // A minus counts as a sign only when a digit follows; otherwise it is text after the word.
    if (m_pos < m_data.size() && m_data[m_pos] == '-' && m_pos + 1 < m_data.size()
        && std::isdigit(static_cast<unsigned char>(m_data[m_pos + 1]))) {
        negative = true;
        ++m_pos;
    }
    bool hasParameter = false;
    qint64 value = 0;
    while (m_pos < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
        hasParameter = true;
        // The cap keeps the multiplication in range however many digits come; the clamp below then
        // brings the value into an int, and the symmetric bounds let it be negated.
        value = std::min<qint64>(value * 10 + (m_data[m_pos] - '0'), qint64(1) << 32);
        ++m_pos;
    }
    // One space after a word ends it and is no text; a second one is text.
    if (m_pos < m_data.size() && m_data[m_pos] == ' ')
        ++m_pos;
    const int parameter = int(std::clamp<qint64>(negative ? -value : value, -0x7fffffff, 0x7fffffff));
    controlWord(name, hasParameter, parameter);
}

void Parser::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        // Both digits must be present. At the end of the data the high digit is reported as
        // missing, and the low one is then not read.
        const int high = m_pos + 1 < m_data.size() ? hexValue(static_cast<unsigned char>(m_data[m_pos])) : -1;
        const int low = high >= 0 ? hexValue(static_cast<unsigned char>(m_data[m_pos + 1])) : -1;
        if (low < 0) {
            // Not an escape after all: what stands there is text.
            textByte('\\');
            textByte('\'');
            return;
        }
        const int byte = high * 16 + low;
        m_pos += 2;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (m_group.hostsAttachment)
            return;
        switch (m_group.destination) {
        case Destination::Text:
        case Destination::FontTable:
        case Destination::FieldInstruction:
        case Destination::Attachment:
        case Destination::ListMarker:
        case Destination::LevelText:
        case Destination::LevelMarker:
            // The byte waits undecoded, since the next escape may be the second half of the same
            // character.
            m_pendingBytes.append(char(byte));
            break;
        default:
            break;
        }
        return;
    }
    if (symbol == '*') {
        m_starPending = true;
        return;
    }
    // Escaped backslashes and braces are left out here because textByte counts them itself;
    // counted in both places, they would use up two skips.
    if (m_pendingSkip > 0 && symbol != '\\' && symbol != '{' && symbol != '}') {
        --m_pendingSkip;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textByte(static_cast<unsigned char>(symbol));
        break;
    case '~':
        appendUnit(0x00A0);
        break;
    case '_':
        appendUnit(0x2011);
        break;
    // A backslash at the end of a line means the same as \par.
    case '\n':
    case '\r':
        paragraphEnd();
        break;
    case '\t':
        appendUnit(u'\t');
        break;
    default:
        break; // \- (optional hyphen), \: and the rest are no text
    }
}

void Parser::controlWord(std::string_view name, bool hasParameter, int parameter)
{
    // The star applies to the very next word, so it is taken and cleared at once.
    const bool star = std::exchange(m_starPending, false);
    const auto& table = words();
    const auto found = table.find(name);
    const bool known = found != table.end();
    // An unknown word is given the kind of a skipped destination, but that matters only after a
    // star; without one, it is ignored further down and the group's text is kept.
    const WordInfo info = known ? found->second : WordInfo{Word::SkipDestination};
    if (name == "bin") {
        // A missing, zero or negative length gives no data, and a length past the end is cut to
        // what is there.
        const qsizetype end = hasParameter && parameter > 0 ? std::min<qsizetype>(m_data.size(), m_pos + parameter) : m_pos;
        if (m_group.destination == Destination::Picture)
            m_picture.data.append(m_data.sliced(m_pos, end - m_pos));
        m_pos = end;
        return;
    }
    // A picture of a drawing shape is an ordinary picture, a starred field result is the field's
    // text; the other \* destinations that we know carry what they carry without the star, and
    // the rest are skipped.
    if (star && !(known && (info.word == Word::ExpandedColorTable || info.word == Word::FieldInstruction
                            || info.word == Word::FieldResult || info.word == Word::ShapePicture
                            || info.word == Word::ListTable || info.word == Word::ListOverrideTable
                            || info.word == Word::LevelMarker || info.word == Word::Numbering))) {
        m_group.destination = Destination::Skip;
        return;
    }
    if (name == "u") {
        // A signed 16-bit unit; some writers give a whole code point instead.
        if (parameter < -32768 || parameter > 0x10FFFF) {
            appendUnit(QChar::ReplacementCharacter);
        } else if (parameter <= 0xFFFF) {
            // Values above 32767 are written as negative numbers: -10179 stands for 55357, which
            // is U+D83D, the first half of a surrogate pair.
            appendUnit(char16_t(parameter < 0 ? parameter + 65536 : parameter));
        } else {
            appendUnit(QChar::highSurrogate(char32_t(parameter)));
            appendUnit(QChar::lowSurrogate(char32_t(parameter)));
        }
        m_pendingSkip = m_group.unicodeSkip;
        return;
    }
    if (name == "uc") {
        m_group.unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    }
    // A control word inside the fallback stands for one character of it and has no other effect.
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    flush();
    if (m_group.destination == Destination::Attachment)
        m_attachment.nameDone = true;
    // \cocoartf marks text from the other platform, whose habits with background colours need care
    // later.
    if (!known) {
        if (isUnderlineStyleWord(name))
            m_group.style.character.underline = !hasParameter || parameter != 0;
        else if (name == "cocoartf")
            m_cocoa = true;
        return;
    }
    // A toggle without a number turns on; with 0, as in \b0, it turns off.
    const bool on = !hasParameter || parameter != 0;
    CharState& character = m_group.style.character;
    ParagraphState& paragraph = m_group.paragraph;
    switch (info.word) {
    case Word::Ansi: m_ansiCodePage = CodePage::Windows1252; break;
    case Word::Mac: m_ansiCodePage = 10000; break;
    case Word::Pc: m_ansiCodePage = 437; break;
    case Word::Pca: m_ansiCodePage = 850; break;
    case Word::AnsiCodePage:
        if (parameter > 0)
            m_ansiCodePage = parameter;
        break;
    case Word::DefaultFont: m_defaultFont = parameter; break;
    case Word::FontTable: m_group.destination = Destination::FontTable; break;
    case Word::ColorTable: m_group.destination = Destination::ColorTable; break;
    case Word::ExpandedColorTable: m_group.destination = Destination::ExpandedColorTable; break;
    case Word::SkipDestination: m_group.destination = Destination::Skip; break;
    case Word::Field:
        // Past the limit the group keeps the outer field, if there is one, and does not own it, so
        // closing stays balanced.
        if (m_fields.size() < RtfReader::MaximumDepth) {
            m_fields.append(QString());
            m_group.field = int(m_fields.size() - 1);
            m_group.ownsField = true;
        }
        break;
    case Word::FieldInstruction:
        // Outside any field there is nowhere to put an instruction.
        m_group.destination = m_group.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        break;
    case Word::FieldResult:
        // The result is ordinary text even where the group had another destination. Its link is
        // worked out now, so the instruction must have come before it, and it lasts until this
        // group closes.
        m_group.destination = Destination::Text;
        if (m_group.field >= 0 && m_group.field < m_fields.size()) {
            const QString url = hyperlinkOf(m_fields.at(m_group.field));
            if (!url.isEmpty()) {
                m_links.append(url);
                m_group.style.link = int(m_links.size() - 1);
            }
        }
        break;
    // A graphic is a name followed by its size, all in one group; outside document text it is
    // skipped.
    case Word::NeXTGraphic:
        if (m_group.destination != Destination::Text) {
            m_group.destination = Destination::Skip;
            break;
        }
        m_group.destination = Destination::Attachment;
        m_attachment = PendingAttachment();
        // The mark goes on the saved state of the group around, which comes back into force when
        // the graphic closes; the marker character that follows is then not taken as text.
        if (m_stack.size() >= 2)
            m_stack.last().hostsAttachment = true;
        break;
    case Word::Picture:
        // A picture inside a skipped or special destination is not wanted; the pending picture is
        // reset all the same, so that nothing of an earlier one is left in it.
        m_group.destination = m_group.destination == Destination::Text ? Destination::Picture : Destination::Skip;
        m_picture = PendingPicture();
        break;
    // Keeps the destination, so the \pict group inside is still met as part of the text.
    case Word::ShapePicture: break;
    case Word::PictureKind:
        m_picture.extension = info.symbol == u'p' ? QStringLiteral("png") : QStringLiteral("jpeg");
        break;
    case Word::PictureWidth: m_picture.width = parameter; break;
    case Word::PictureHeight: m_picture.height = parameter; break;
    case Word::PicturePixelWidth: m_picture.pixelWidth = parameter; break;
    case Word::PicturePixelHeight: m_picture.pixelHeight = parameter; break;
    // Zero, negative or missing means unscaled.
    case Word::PictureScaleX: m_picture.scaleX = parameter > 0 ? std::min(parameter, 100000) : 100; break;
    case Word::PictureScaleY: m_picture.scaleY = parameter > 0 ? std::min(parameter, 100000) : 100; break;
    case Word::Width: m_attachment.width = parameter; break;
    case Word::Height: m_attachment.height = parameter; break;
    // Resets the character formatting but not the link, which belongs to the field around the
    // text.
    case Word::Plain: character = CharState(); break;
    case Word::Bold: character.bold = on; break;
    case Word::Italic: character.italic = on; break;
    case Word::Underline: character.underline = on; break;
    case Word::UnderlineNone: character.underline = false; break;
    case Word::UnderlineStyle: character.underline = on; break;
    case Word::UnderlineColor: character.underlineColor = parameter; break;
    case Word::Strike:
    case Word::StrikeDouble: character.strike = on; break;
    case Word::StrikeColor: character.strikeColor = parameter; break;
    case Word::Foreground: character.foreground = parameter; break;
    case Word::Background: character.background = parameter; break;
    case Word::Font:
        if (m_group.destination == Destination::FontTable) {
            // A new number also ends the entry before it, so fonts separated by nothing else are
            // still kept apart.
            finishFont();
            m_fontEntry = parameter;
            m_fontCharset = 0;
        } else {
            character.font = parameter;
        }
        break;
    case Word::FontCharset: m_fontCharset = parameter; break;
    case Word::FontSize:
        // The upper bound is 3168 half points, which is 1584 points, the height of the largest
        // page. Without a number the size is 24 half points, or 12 points.
        character.halfPoints = hasParameter ? std::clamp(parameter, 1, kPageTwips / 10) : 24;
        // A new \fs makes an earlier finer size out of date. The finer word has to follow \fs to
        // count, and then it wins.
        character.milliPoints = -1;
        break;
    case Word::FontSizeMilli: character.milliPoints = std::clamp(parameter, 1, kPageTwips * 50); break;
    case Word::Super: character.vertical = 1; break;
    case Word::Sub: character.vertical = 2; break;
    case Word::NoSuperSub: character.vertical = 0; break;
    // The distance is not kept: any raise is a superscript, any lowering a subscript, and 0 ends
    // either.
    case Word::Up: character.vertical = parameter > 0 ? 1 : 0; break;
    case Word::Down: character.vertical = parameter > 0 ? 2 : 0; break;
    // Clears the list membership along with the indents and tab stops.
    case Word::Pard: paragraph = ParagraphState(); break;
    case Word::AlignLeft: paragraph.alignment = 1; break;
    case Word::AlignCenter: paragraph.alignment = 2; break;
    case Word::AlignRight: paragraph.alignment = 3; break;
    case Word::AlignJustified: paragraph.alignment = 4; break;
    case Word::LeftIndent: paragraph.left = pageTwips(parameter); break;
    case Word::RightIndent: paragraph.right = pageTwips(parameter); break;
    case Word::FirstIndent: paragraph.first = pageTwips(parameter); break;
    case Word::SpaceBefore: paragraph.before = std::clamp(parameter, 0, kPageTwips); break;
    case Word::SpaceAfter: paragraph.after = std::clamp(parameter, 0, kPageTwips); break;
    case Word::LineSpacing: paragraph.lineSpacing = pageTwips(parameter); break;
    case Word::LineMultiple: paragraph.lineMultiple = on; break;
    case Word::TabCenter: paragraph.nextTabType = QTextOption::CenterTab; break;
    case Word::TabRight: paragraph.nextTabType = QTextOption::RightTab; break;
    case Word::TabDecimal: paragraph.nextTabType = QTextOption::DelimiterTab; break;
    case Word::TabStop:
    case Word::BarTab:
        // The limit keeps a paragraph's state small, as it is copied for each group.
        if (paragraph.tabs.size() < 256)
            paragraph.tabs.append(Tab{std::clamp(parameter, 0, kPageTwips), paragraph.nextTabType});
        paragraph.nextTabType = QTextOption::LeftTab;
        break;
    case Word::Par:
    // Table cells turn into tabs and rows into paragraphs, so a table is read as lines of
    // tab-separated text.
    case Word::Row: paragraphEnd(); break;
    // A line separator breaks the line inside the paragraph, so the paragraph's formatting and
    // list item go on.
    case Word::Line: appendUnit(0x2028); break;
    case Word::TabChar:
    case Word::Cell: appendUnit(u'\t'); break;
    case Word::Symbol: appendUnit(info.symbol); break;
    case Word::Red: m_rgb[0] = std::clamp(parameter, 0, 255); break;
    case Word::Green: m_rgb[1] = std::clamp(parameter, 0, 255); break;
    case Word::Blue: m_rgb[2] = std::clamp(parameter, 0, 255); break;
    case Word::ColorSpace:
        m_colorModel = 1;
        // Components that came before the colour space belong to no colour and are dropped.
        m_components.clear();
        break;
    case Word::ColorSpaceGray:
        m_colorModel = 2;
        m_components.clear();
        break;
    case Word::Component:
        if (m_components.size() < 4)
            m_components.append(std::clamp(parameter, 0, 100000));
        break;
    case Word::ListTable: m_group.destination = Destination::ListTable; break;
    case Word::List:
        // The word has this meaning just inside the list table; elsewhere it changes nothing.
        if (m_group.destination == Destination::ListTable) {
            m_group.destination = Destination::List;
            m_listLevels.clear();
            m_listId = 0;
        }
        break;
    case Word::ListLevel:
        if (m_group.destination == Destination::List) {
            m_group.destination = Destination::ListLevel;
            m_listLevel = RtfLists::Level();
        }
        break;
    case Word::LevelNumberFormat:
        if (m_group.destination == Destination::ListLevel)
            m_listLevel.numberFormat = parameter;
        break;
    case Word::LevelText:
    case Word::LevelMarker:
        if (m_group.destination == Destination::ListLevel)
            m_group.destination = info.word == Word::LevelText ? Destination::LevelText : Destination::LevelMarker;
        else
            m_group.destination = Destination::Skip;
        break;
    // The same word gives a list its id and tells an override which list it points to; the
    // destination tells the two apart.
    case Word::ListId:
        if (m_group.destination == Destination::List)
            m_listId = parameter;
        else if (m_group.destination == Destination::ListOverride)
            m_overrideListId = parameter;
        break;
    case Word::ListOverrideTable: m_group.destination = Destination::ListOverrideTable; break;
    case Word::ListOverride:
        if (m_group.destination == Destination::ListOverrideTable) {
            m_group.destination = Destination::ListOverride;
            m_overrideListId = m_overrideIndex = 0;
        }
        break;
    case Word::ListOverrideIndex:
        // In the override table the number is being defined; in text it is being used, and it puts
        // the paragraph in that list.
        if (m_group.destination == Destination::ListOverride)
            m_overrideIndex = parameter;
        else if (m_group.destination == Destination::Text)
            paragraph.listOverride = std::max(parameter, 0);
        break;
    case Word::ListLevelIndex:
        paragraph.listLevelIndex = std::clamp(parameter, 0, TextAttributes::MaximumListLevel - 1);
        break;
    case Word::ListText:
        // The marker is written out for readers without lists. It is gathered apart, as the
        // document draws its own and would otherwise show two.
        m_group.destination = m_group.destination == Destination::Text ? Destination::ListMarker : Destination::Skip;
        break;
    case Word::Numbering:
        m_group.destination =
            m_group.destination == Destination::Text ? Destination::ParagraphNumbering : Destination::Skip;
        // Numbers are assumed until a later word says otherwise. This is set on the inner group,
        // and finishListGroup passes it on when the group closes.
        paragraph.numbering = ListStyle::Decimal;
        paragraph.numberingLevel = 1;
        break;
    case Word::NumberingBullet:
        paragraph.numbering = ListStyle::Disc;
        break;
    case Word::NumberingBody:
        // Turns a bullet back into numbers but leaves a number style that was already given.
        if (paragraph.numbering == ListStyle::Disc)
            paragraph.numbering = ListStyle::Decimal;
        break;
    case Word::NumberingLevel:
        paragraph.numberingLevel = std::clamp(parameter, 1, TextAttributes::MaximumListLevel);
        break;
    case Word::NumberingContinue: paragraph.numbering = ListStyle::None; break;
    case Word::NumberingFormat:
        // A format word refines numbering that is in force; a bullet or a continued paragraph
        // stays what it is.
        if (paragraph.numbering != ListStyle::Disc && paragraph.numbering != ListStyle::None)
            paragraph.numbering = ListStyle(info.symbol);
        break;
    // These were dealt with by name above; they are listed so that the switch covers all the
    // words.
    case Word::Unicode:
    case Word::UnicodeSkip:
    case Word::Bin:
        break;
    }
}

// A group of the list tables has closed: it completes a level, a list or an override; a
// paragraph-numbering group hands its numbering to the paragraph.
void Parser::finishListGroup(const Group& closing)
{
    switch (closing.destination) {
    case Destination::ListLevel:
        // Levels beyond the deepest that the document knows are left out; the earlier ones keep
        // their positions.
        if (m_group.destination == Destination::List && m_listLevels.size() < TextAttributes::MaximumListLevel)
            m_listLevels.append(RtfLists::levelStyle(m_listLevel));
        break;
    case Destination::List:
        if (m_group.destination == Destination::ListTable)
            m_lists.addList(m_listId, m_listLevels);
        break;
    case Destination::ListOverride:
        if (m_group.destination == Destination::ListOverrideTable)
            m_lists.addOverride(m_overrideIndex, m_overrideListId);
        break;
    case Destination::ParagraphNumbering:
        // The group's state was dropped with its brace, so the numbering is carried over by hand;
        // without this it would never reach the paragraph.
        m_group.paragraph.numbering = closing.paragraph.numbering;
        m_group.paragraph.numberingLevel = closing.paragraph.numberingLevel;
        break;
    default:
        break;
    }
}

// Takes one byte that is no control. What it means depends on the destination: a separator in the
// tables, a hex digit in a picture, otherwise text to be decoded later.
void Parser::textByte(unsigned char byte)
{
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    switch (m_group.destination) {
    case Destination::ColorTable:
    case Destination::ExpandedColorTable:
        if (byte == ';')
            finishColor();
        return;
    case Destination::FontTable:
        if (byte == ';') {
            // The name must be decoded while the entry's character set is still known, and stored
            // before finishFont clears it.
            flush();
            finishFont();
        } else {
            m_pendingBytes.append(char(byte));
        }
        return;
    case Destination::Skip:
        return;
    case Destination::Picture:
        // Bytes that are not hex digits, such as spaces, are passed over. Two digits make a byte:
        // 4 and then F give 4 * 16 + 15 = 79.
        if (const int digit = hexValue(byte); digit >= 0) {
            if (m_picture.nibble < 0) {
                m_picture.nibble = digit;
            } else {
                m_picture.data.append(char(m_picture.nibble * 16 + digit));
                m_picture.nibble = -1;
            }
        }
        return;
    default:
        break;
    }
    if (byte == '\t') {
        appendUnit(u'\t');
        return;
    }
    if (byte < 0x20)
        return;
    m_pendingBytes.append(char(byte));
}

// The bytes after a text byte that are text as well, taken at once rather than one by one.
void Parser::takePlainText()
{
    // These destinations give no byte of plain text a meaning of its own. The font and colour
    // tables do, with their semicolons, and so must go byte by byte.
    switch (m_group.destination) {
    case Destination::Text:
    case Destination::FieldInstruction:
    case Destination::Attachment:
    case Destination::ListMarker:
        break;
    default:
        return;
    }
    // Fallback characters have to be counted one at a time, which textByte does.
    if (m_pendingSkip > 0)
        return;
    const qsizetype start = m_pos;
    while (m_pos < m_data.size()) {
        const auto byte = static_cast<unsigned char>(m_data[m_pos]);
        if (byte < 0x20 || byte == '\\' || byte == '{' || byte == '}')
            break;
        ++m_pos;
    }
    m_pendingBytes.append(m_data.sliced(start, m_pos - start));
}

// The code page of the bytes now pending: in the font table that of the entry being read, since a
// name is written in its font's own character set, and elsewhere that of the current font. A
// character set without a code page of its own falls back to the document's.
int Parser::currentCodePage() const
{
    const int font = m_group.destination == Destination::FontTable ? -1 : m_group.style.character.font;
    const int charset = m_group.destination == Destination::FontTable ? m_fontCharset
                                                                       : m_fonts.value(font).charset;
    return CodePage::forCharset(charset).value_or(m_ansiCodePage);
}

// Decodes the pending bytes in the code page in force and hands the text to the current
// destination. With nothing pending it does nothing, so it may be called before any change of
// state.
void Parser::flush()
{
    if (m_pendingBytes.isEmpty())
        return;
    // Printable ASCII is the same in every code page; it needs no decoder and no new string.
    if (std::all_of(m_pendingBytes.cbegin(), m_pendingBytes.cend(),
                    [](char byte) { return byte >= 0x20 && byte < 0x7F; })) {
        m_decoded.resize(m_pendingBytes.size());
        std::transform(m_pendingBytes.cbegin(), m_pendingBytes.cend(), m_decoded.begin(),
                       [](char byte) { return QChar(char16_t(byte)); });
        // Resizing to nothing keeps the buffer's memory for the next stretch of text.
        m_pendingBytes.resize(0);
        appendText(m_decoded);
        return;
    }
    QString text = m_codePages.decode(m_pendingBytes, currentCodePage());
    m_pendingBytes.resize(0);
    // A level's text names the numbers of levels by control characters.
    if (m_group.destination != Destination::LevelText)
        text.removeIf(isStrayControl);
    appendText(text);
}

// Adds a character given by its code, which needs no code page. The bytes before it go first, or
// it would overtake them.
void Parser::appendUnit(char16_t unit)
{
    flush();
    if (isStrayControl(QChar(unit)) && m_group.destination != Destination::LevelText)
        return;
    const QChar ch(unit);
    appendText(QStringView(&ch, 1));
}

void Parser::appendText(QStringView text)
{
    switch (m_group.destination) {
    case Destination::Text:
        if (m_group.hostsAttachment)
            return;
        // Text in an unchanged style joins the last run, so groups and control words that change
        // nothing do not split it.
        if (!m_runs.isEmpty() && m_runs.last().style == m_group.style)
            m_runs.last().text += text;
        else
            m_runs.append(Run{text.toString(), m_group.style});
        return;
    case Destination::FieldInstruction:
        if (m_group.field >= 0 && m_group.field < m_fields.size())
            appendCapped(m_fields[m_group.field], text, 4096);
        return;
    case Destination::Attachment:
        // Spaces and other text after the attachment's size are not part of its name.
        if (!m_attachment.nameDone)
            appendCapped(m_attachment.name, text, 1024);
        return;
    case Destination::FontTable:
        appendCapped(m_fontName, text, 256);
        return;
    case Destination::ListMarker:
        appendCapped(m_listMarker, text, 64);
        return;
    case Destination::LevelText:
        appendCapped(m_listLevel.text, text, 64);
        return;
    case Destination::LevelMarker:
        appendCapped(m_listLevel.marker, text, 64);
        return;
    default:
        return;
    }
}

void Parser::paragraphEnd()
{
    flush();
    // A paragraph end inside a marker, a table or an attachment's group ends nothing in the
    // document.
    if (m_group.destination != Destination::Text || m_group.hostsAttachment)
        return;
    TextStyle style = m_group.style;
    style.attachment = -1;
    appendText(QStringLiteral("\n"));
    if (!m_runs.isEmpty() && !(m_runs.last().style == m_group.style))
        m_runs.last().style = style;
    endParagraph(m_group.paragraph);
}

// Moves the gathered runs into a paragraph. The list item is worked out first because it may need
// the marker text, which is then cleared so that the next paragraph does not inherit it.
void Parser::endParagraph(const ParagraphState& state)
{
    m_paragraphs.append(Paragraph{m_runs, state, listItem(state)});
    m_runs.clear();
    m_listMarker.clear();
}

// A paragraph is a list item by its \ls (and \ilvl), else by an older \pn group, else by the
// marker text that it carries for readers without lists; the marker itself is not text.
Parser::ListItem Parser::listItem(const ParagraphState& state) const
{
    if (state.listOverride > 0) {
        const auto style = m_lists.style(state.listOverride, state.listLevelIndex);
        // A list that the file does not define is guessed from its marker. Levels count from 0 in
        // \ilvl and from 1 in the document, hence the added one.
        return {style.value_or(RtfLists::markerStyle(m_listMarker)), state.listLevelIndex + 1};
    }
    if (state.numbering != ListStyle::None)
        return {state.numbering, state.numberingLevel};
    // With nothing but a marker to go by, its level cannot be known, so the item is put at the
    // first.
    if (!m_listMarker.isEmpty())
        return {RtfLists::markerStyle(m_listMarker), 1};
    return {};
}

// Stores the font entry that has been read, if there is one, and gets ready for the next. It may
// be called more than once for an entry: the number is -1 after the first time, so the entry is
// not overwritten with an empty name.
void Parser::finishFont()
{
    if (m_fontEntry >= 0) {
        m_fonts.insert(m_fontEntry, Font{m_fontName.trimmed(), m_fontCharset});
        m_fontEntry = -1;
    }
    m_fontName.clear();
    m_fontCharset = 0;
}

void Parser::finishColor()
{
    if (m_group.destination == Destination::ColorTable) {
        // One component is enough to make a colour, and the others then count as 0. With none it
        // is the automatic entry, as the bare semicolon at the head of most tables is.
        const bool given = m_rgb[0] >= 0 || m_rgb[1] >= 0 || m_rgb[2] >= 0;
        if (m_colors.size() < 0x10000)
            m_colors.append(given ? std::optional<QColor>(QColor(std::max(m_rgb[0], 0), std::max(m_rgb[1], 0),
                                                                  std::max(m_rgb[2], 0)))
                                  : std::nullopt);
        m_rgb[0] = m_rgb[1] = m_rgb[2] = -1;
        return;
    }
    std::optional<QColor> color;
    // Components run from 0 to 100000 and are rounded to the nearest of 256 steps: 50000 gives
    // 127.5 and so 128.
    const auto component = [&](qsizetype i) { return int(std::lround(m_components.value(i) * 255.0 / 100000.0)); };
    if (m_colorModel == 1 && m_components.size() >= 3)
        color = QColor(component(0), component(1), component(2), m_components.size() > 3 ? component(3) : 255);
    else if (m_colorModel == 2 && !m_components.isEmpty())
        color = QColor(component(0), component(0), component(0), m_components.size() > 1 ? component(1) : 255);
    // An entry that gives no colour is added too, or the later ones would no longer match the
    // plain table by position.
    if (m_expandedColors.size() < 0x10000)
        m_expandedColors.append(color);
    m_colorModel = 0;
    m_components.clear();
}

// Turns the finished graphic into an attachment. The contents come from the caller's lookup by
// name; without them the attachment still takes its place in the text and is marked as lacking its
// contents.
void Parser::emitAttachment()
{
    const QString name = m_attachment.name.trimmed();
    std::optional<QByteArray> contents;
    if (m_lookup && !name.isEmpty())
        contents = m_lookup(name);
    const bool isImage = TextAttachment::isImageType(TextAttachment::file(name, {}).fileType());
    // Both sides must be given; otherwise the size is left invalid, which means that none is
    // known.
    const QSizeF size = m_attachment.width > 0 && m_attachment.height > 0
                            ? onPage(m_attachment.width / 20.0, m_attachment.height / 20.0)
                            : QSizeF();
    TextAttachment attachment = isImage ? TextAttachment::image(name, contents.value_or(QByteArray()), {}, size)
                                    : TextAttachment::file(name, contents.value_or(QByteArray()));
    attachment.setDisplaySize(size);
    if (!contents)
        attachment.setContentsMissing();
    appendAttachmentRun(attachment);
}

// A picture embedded by a word processor, when it is PNG or JPEG; other kinds are left out.
void Parser::emitPicture()
{
    if (m_picture.extension.isEmpty() || m_picture.data.isEmpty())
        return;
    // The goal size in twips, else the size in pixels, scaled in per cent.
    QSizeF size;
    // A goal of 2880 twips is 144 points, and a scale of 50 per cent makes it 72. The pixel size
    // serves only when there is a scale to apply; without one the size stays unset.
    if (m_picture.width > 0 && m_picture.height > 0)
        size = QSizeF(m_picture.width / 20.0, m_picture.height / 20.0);
    else if ((m_picture.scaleX != 100 || m_picture.scaleY != 100) && m_picture.pixelWidth > 0
             && m_picture.pixelHeight > 0)
        size = QSizeF(m_picture.pixelWidth, m_picture.pixelHeight);
    if (size.isValid())
        size = onPage(size.width() * m_picture.scaleX / 100.0, size.height() * m_picture.scaleY / 100.0);
    appendAttachmentRun(TextAttachment::image(QStringLiteral("image.") + m_picture.extension, m_picture.data, {}, size));
    m_picture = PendingPicture();
}

// Adds the run directly rather than through appendText, which would drop it in a group that hosts
// an attachment. The rest of the style is kept, so a picture inside a hyperlink carries the link.
void Parser::appendAttachmentRun(const TextAttachment& attachment)
{
    m_attachments.append(attachment);
    TextStyle style = m_group.style;
    style.attachment = int(m_attachments.size() - 1);
    m_runs.append(Run{QString(QChar::ObjectReplacementCharacter), style});
}

std::optional<QColor> Parser::color(int index) const
{
    if (index < 0)
        return std::nullopt;
    // An expanded entry without a colour of its own falls through to the plain table, so the two
    // fill each other's gaps.
    if (index < m_expandedColors.size() && m_expandedColors.at(index))
        return m_expandedColors.at(index);
    if (index < m_colors.size())
        return m_colors.at(index);
    return std::nullopt;
}

// Looks among the few styles kept before building new attributes. The result for a style stays
// right because this runs after parsing, when fonts, colours, links and attachments no longer
// change.
TextAttributes Parser::characterAttributes(const TextStyle& style) const
{
    for (const auto& [cached, attributes] : std::as_const(m_styleCache)) {
        if (cached == style)
            return attributes;
    }
    TextAttributes attributes = newCharacterAttributes(style);
    // The entry that was added first makes room, whether or not it was used since.
    if (m_styleCache.size() >= 8)
        m_styleCache.removeFirst();
    m_styleCache.append({style, attributes});
    return attributes;
}

TextAttributes Parser::newCharacterAttributes(const TextStyle& style) const
{
    TextAttributes attributes;
    const CharState& character = style.character;
    const int fontIndex = character.font >= 0 ? character.font : m_defaultFont;
    const auto font = m_fonts.constFind(fontIndex);
    if (font != m_fonts.constEnd() && !font->name.isEmpty()) {
        const QString family = familyOf(font->name);
        attributes.setFontFamily(family);
        // The full face name is kept only where the family lost something, so that the exact face
        // can still be found.
        if (family != font->name)
            attributes.setFontName(font->name);
    }
    // Without \fs, RTF's size is 12 points.
    if (character.milliPoints > 0)
        attributes.setFontPointSize(character.milliPoints / 1000.0);
    else
        attributes.setFontPointSize(character.halfPoints > 0 ? character.halfPoints / 2.0 : 12);
    attributes.setBold(character.bold);
    attributes.setItalic(character.italic);
    attributes.setUnderline(character.underline);
    attributes.setStrikeThrough(character.strike);
    if (const auto foreground = color(character.foreground))
        attributes.setForegroundColor(*foreground);
    // Index 0 is no background, whatever the table's first entry; the other platform writes its
    // white entry as the background of paragraph ends, which is no colour either.
    const bool noBackground = character.background <= 0 || (m_cocoa && character.background == 1);
    if (const auto background = color(character.background); background && !noBackground)
        attributes.setBackgroundColor(*background);
    if (character.underline && character.underlineColor > 0) {
        if (const auto underline = color(character.underlineColor))
            attributes.setUnderlineColor(*underline);
    }
    if (character.strike && character.strikeColor > 0) {
        if (const auto strike = color(character.strikeColor))
            attributes.setStrikeThroughColor(*strike);
    }
    if (character.vertical == 1)
        attributes.setVerticalPosition(TextAttributes::VerticalPosition::Superscript);
    else if (character.vertical == 2)
        attributes.setVerticalPosition(TextAttributes::VerticalPosition::Subscript);
    if (style.link >= 0 && style.link < m_links.size())
        attributes.setLink(m_links.at(style.link));
    if (style.attachment >= 0 && style.attachment < m_attachments.size())
        attributes.setAttachment(m_attachments.at(style.attachment));
    return attributes;
}

TextAttributes Parser::paragraphAttributes(const Paragraph& paragraph)
{
    const ParagraphState& state = paragraph.state;
    TextAttributes attributes;
    if (paragraph.list.style != ListStyle::None) {
        attributes.setListStyle(paragraph.list.style);
        attributes.setListLevel(paragraph.list.level);
    }
    using Alignment = TextAttributes::Alignment;
    // The order follows the numbers that the alignment words store in the paragraph state.
    constexpr Alignment alignments[] = {Alignment::Natural, Alignment::Left, Alignment::Center, Alignment::Right,
                                        Alignment::Justified};
    if (state.alignment > 0)
        attributes.setAlignment(alignments[state.alignment]);
    if (state.left != 0)
        attributes.setLeftIndent(state.left / 20.0);
    if (state.right != 0)
        attributes.setRightIndent(state.right / 20.0);
    if (state.first != 0)
        attributes.setFirstLineIndent(state.first / 20.0);
    if (state.before != 0)
        attributes.setSpaceBefore(state.before / 20.0);
    if (state.after != 0)
        attributes.setSpaceAfter(state.after / 20.0);
    // With \slmult set, 240 is single spacing, so 360 gives 1.5. Spacing given as a fixed distance
    // is not carried over.
    if (state.lineMultiple && state.lineSpacing > 0)
        attributes.setLineHeightMultiple(state.lineSpacing / 240.0);
    if (!state.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const Tab& tab : state.tabs) {
            // A decimal tab needs the character to align on; the other kinds have none.
            tabs.append(QTextOption::Tab(tab.twips / 20.0, tab.type,
                                         tab.type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        }
        attributes.setTabStops(tabs);
    }
    return attributes;
}

// Resolves the runs of all paragraphs into text with attributes. It must come last, since it looks
// up tables that the parser fills as it goes.
AttributedString Parser::assemble()
{
    QList<std::pair<QString, TextAttributes>> runs;
    runs.reserve(m_paragraphs.size());
    for (const Paragraph& paragraph : std::as_const(m_paragraphs)) {
        const TextAttributes paragraphAttributes = Parser::paragraphAttributes(paragraph);
        for (const Run& run : paragraph.runs) {
            const TextAttributes character = characterAttributes(run.style);
            runs.append({withPairedSurrogates(run.text), paragraphAttributes.hasParagraphAttributes()
                                                             ? character.merged(paragraphAttributes)
                                                             : character});
        }
    }
    return AttributedString::fromRuns(runs);
}

} // namespace

// Checks the size and the opening before any parsing. The parser lives for this call alone, so the
// references it keeps stay valid.
Outcome<AttributedString> RtfReader::read(QByteArrayView rtf, const AttachmentLookup& lookup)
{
    if (rtf.size() > MaximumSize)
        return Outcome<AttributedString>::failure(QStringLiteral("The RTF text is larger than 256 MiB."));
    if (!looksLikeRtf(rtf))
        return Outcome<AttributedString>::failure(QStringLiteral("The data is not RTF text."));
    return Parser(rtf, lookup).run();
}

// Allows a UTF-8 byte-order mark and white space in front, which run passes over as well on its
// way to the first brace.
bool RtfReader::looksLikeRtf(QByteArrayView data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

} // namespace Platform
