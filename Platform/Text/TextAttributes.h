#pragma once

#include "Platform/Text/TextAttachment.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextOption>

#include <optional>

namespace Platform {

// The attributes of one character of an attributed string: character attributes (font,
// colours, underline, strike-through, link, attachment) and the attributes of the paragraph
// it belongs to (alignment, indentation, spacing, tab stops, list). Every attribute may be unset;
// an unset colour is the system's text colour, an unset font the default font.
//
// Stored as a QTextCharFormat and a QTextBlockFormat, so that a text document takes them as
// they are; sizes and indents are in points.
class TextAttributes {
public:
    enum class Alignment { Left, Center, Right, Justified, Natural };
    enum class VerticalPosition { Baseline, Superscript, Subscript };
    // The marker of a list item; None: the paragraph is no list item.
    enum class ListStyle {
        None,
        Disc,
        Circle,
        Square,
        Decimal,
        LowerAlpha,
        UpperAlpha,
        LowerRoman,
        UpperRoman
    };
    static constexpr int MaximumListLevel = 9;

    TextAttributes() = default;
    TextAttributes(const QTextCharFormat& character, const QTextBlockFormat& paragraph);

    // Character attributes.
    std::optional<QString> fontFamily() const;
    void setFontFamily(const QString& family);
    // The face name a rich-text file names ("Helvetica-Bold"), kept so that it is written back.
    std::optional<QString> fontName() const;
    void setFontName(const QString& name);
    std::optional<qreal> fontPointSize() const;
    void setFontPointSize(qreal points);
    bool bold() const;
    void setBold(bool on);
    bool italic() const;
    void setItalic(bool on);
    bool underline() const;
    void setUnderline(bool on);
    std::optional<QColor> underlineColor() const;
    void setUnderlineColor(const QColor& color);
    bool strikeThrough() const;
    void setStrikeThrough(bool on);
    std::optional<QColor> strikeThroughColor() const;
    void setStrikeThroughColor(const QColor& color);
    std::optional<QColor> foregroundColor() const;
    void setForegroundColor(const QColor& color);
    std::optional<QColor> backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    VerticalPosition verticalPosition() const;
    void setVerticalPosition(VerticalPosition position);
    std::optional<QString> link() const;
    void setLink(const QString& url);
    std::optional<TextAttachment> attachment() const;
    // The attachment of a character format, as a text object handler receives it.
    static std::optional<TextAttachment> attachmentOf(const QTextFormat& format);
    void setAttachment(const TextAttachment& attachment);
    void clearAttachment();

    // Paragraph attributes.
    std::optional<Alignment> alignment() const;
    void setAlignment(Alignment alignment);
    qreal leftIndent() const;
    void setLeftIndent(qreal points);
    qreal rightIndent() const;
    void setRightIndent(qreal points);
    // Of the first line, relative to the left indent (negative for a hanging indent).
    qreal firstLineIndent() const;
    void setFirstLineIndent(qreal points);
    qreal spaceBefore() const;
    void setSpaceBefore(qreal points);
    qreal spaceAfter() const;
    void setSpaceAfter(qreal points);
    // A multiple of the normal line height; 0 = unset.
    qreal lineHeightMultiple() const;
    void setLineHeightMultiple(qreal multiple);
    QList<QTextOption::Tab> tabStops() const;
    void setTabStops(const QList<QTextOption::Tab>& tabs);
    // A list item: its marker style and its nesting level (1 = top level; 0 when no list item).
    // Consecutive items of one style and level belong to one list, which a text document shows
    // as a QTextList; a deeper item nests in the list of the item before it.
    ListStyle listStyle() const;
    int listLevel() const;
    // Setting a style other than None makes a list item, at level 1 unless a level is set.
    void setListStyle(ListStyle style);
    // Clamped to 1 ... MaximumListLevel; has an effect only on a list item.
    void setListLevel(int level);
    bool hasParagraphAttributes() const;

    // These attributes with every attribute that `other` sets taken from `other`.
    TextAttributes merged(const TextAttributes& other) const;
    // The character attributes alone, and the paragraph attributes alone.
    TextAttributes characterAttributes() const;
    TextAttributes paragraphAttributes() const;

    const QTextCharFormat& charFormat() const { return m_character; }
    const QTextBlockFormat& blockFormat() const { return m_paragraph; }

    bool operator==(const TextAttributes& other) const;

    // Property ids of our own in the character format.
    static constexpr int FontNameProperty = QTextFormat::UserProperty + 0x100;
    static constexpr int StrikeThroughColorProperty = QTextFormat::UserProperty + 0x101;
    static constexpr int AttachmentProperty = QTextFormat::UserProperty + 0x102;
    static constexpr int AttachmentKeyProperty = QTextFormat::UserProperty + 0x103;
    // Property ids of our own in the paragraph format.
    static constexpr int ListStyleProperty = QTextFormat::UserProperty + 0x110;
    static constexpr int ListLevelProperty = QTextFormat::UserProperty + 0x111;
    // The object type of an attachment character, for a view that draws attachments.
    static constexpr int AttachmentObjectType = QTextFormat::UserObject + 0x10;

private:
    QTextCharFormat m_character;
    QTextBlockFormat m_paragraph;
};

} // namespace Platform
