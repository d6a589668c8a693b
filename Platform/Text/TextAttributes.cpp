/*
 * Translates between plain attribute values and the properties of two Qt formats, one for the
 * character and one for its paragraph. An attribute is unset when its property is absent, so
 * setters that switch something off or back to its default remove the property instead of storing
 * a default. Merging and comparing rely on this: a merge carries over just the properties that are
 * present, and equality looks at the stored properties, not at what the getters return. What Qt's
 * formats have no place for is kept under property ids of our own.
 */
#include "Platform/Text/TextAttributes.h"

#include <QBrush>
#include <QFont>
#include <QHash>

#include <algorithm>

namespace Platform {

namespace {

std::optional<QColor> brushColor(const QTextFormat& format, int property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    // A brush without a style still reports a colour (black by default), which would pass for one
    // that was set.
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color();
}

std::optional<QColor> colorProperty(const QTextFormat& format, int property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QColor color = format.colorProperty(property);
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

} // namespace

TextAttributes::TextAttributes(const QTextCharFormat& character, const QTextBlockFormat& paragraph)
    : m_character(character)
    , m_paragraph(paragraph)
{
    // Only the block's own properties belong to a paragraph: a frame or list has no meaning here.
    // (Clearing copies a shared format, so only when there is something to clear.)
    if (m_paragraph.hasProperty(QTextFormat::ObjectIndex))
        m_paragraph.clearProperty(QTextFormat::ObjectIndex);
}

// The family list takes precedence, and only its first name is used. An empty first name falls
// through to the older single-family property.
std::optional<QString> TextAttributes::fontFamily() const
{
    if (m_character.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = m_character.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            return families.first();
    }
    if (m_character.hasProperty(QTextFormat::FontFamily))
        return m_character.stringProperty(QTextFormat::FontFamily);
    return std::nullopt;
}

void TextAttributes::setFontFamily(const QString& family)
{
    // The single name is dropped so that it cannot disagree with the list or show through when the
    // new family is empty. The face name under FontNameProperty is left as it is.
    m_character.clearProperty(QTextFormat::FontFamily);
    m_character.setProperty(QTextFormat::FontFamilies, QStringList{family});
}

std::optional<QString> TextAttributes::fontName() const
{
    if (!m_character.hasProperty(FontNameProperty))
        return std::nullopt;
    return m_character.stringProperty(FontNameProperty);
}

void TextAttributes::setFontName(const QString& name) { m_character.setProperty(FontNameProperty, name); }

std::optional<qreal> TextAttributes::fontPointSize() const
{
    if (!m_character.hasProperty(QTextFormat::FontPointSize))
        return std::nullopt;
    return m_character.doubleProperty(QTextFormat::FontPointSize);
}

void TextAttributes::setFontPointSize(qreal points) { m_character.setFontPointSize(points); }

bool TextAttributes::bold() const
{
    // DemiBold (600) and heavier count as bold, Medium (500) does not. Setting bold stores 700, so
    // a 600 is not kept once setBold(true) has run.
    return m_character.hasProperty(QTextFormat::FontWeight) && m_character.fontWeight() >= QFont::DemiBold;
}

void TextAttributes::setBold(bool on)
{
    if (on)
        m_character.setFontWeight(QFont::Bold);
    else
        m_character.clearProperty(QTextFormat::FontWeight);
}

bool TextAttributes::italic() const { return m_character.fontItalic(); }

void TextAttributes::setItalic(bool on)
{
    if (on)
        m_character.setFontItalic(true);
    else
        m_character.clearProperty(QTextFormat::FontItalic);
}

bool TextAttributes::underline() const { return m_character.fontUnderline(); }

void TextAttributes::setUnderline(bool on)
{
    // Underlining can stand under two properties, so switching it off has to remove both. The
    // underline colour stays and applies again when underlining returns.
    m_character.clearProperty(QTextFormat::FontUnderline);
    if (on)
        m_character.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    else
        m_character.clearProperty(QTextFormat::TextUnderlineStyle);
}

std::optional<QColor> TextAttributes::underlineColor() const
{
    return colorProperty(m_character, QTextFormat::TextUnderlineColor);
}

void TextAttributes::setUnderlineColor(const QColor& color) { m_character.setUnderlineColor(color); }

bool TextAttributes::strikeThrough() const { return m_character.fontStrikeOut(); }

void TextAttributes::setStrikeThrough(bool on)
{
    if (on)
        m_character.setFontStrikeOut(true);
    else
        m_character.clearProperty(QTextFormat::FontStrikeOut);
}

std::optional<QColor> TextAttributes::strikeThroughColor() const
{
    return colorProperty(m_character, StrikeThroughColorProperty);
}

void TextAttributes::setStrikeThroughColor(const QColor& color)
{
    // Qt's character format has no colour for strike-through, hence a property of our own.
    m_character.setProperty(StrikeThroughColorProperty, color);
}

std::optional<QColor> TextAttributes::foregroundColor() const
{
    return brushColor(m_character, QTextFormat::ForegroundBrush);
}

void TextAttributes::setForegroundColor(const QColor& color) { m_character.setForeground(color); }

std::optional<QColor> TextAttributes::backgroundColor() const
{
    return brushColor(m_character, QTextFormat::BackgroundBrush);
}

void TextAttributes::setBackgroundColor(const QColor& color) { m_character.setBackground(color); }

TextAttributes::VerticalPosition TextAttributes::verticalPosition() const
{
    switch (m_character.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
        return VerticalPosition::Superscript;
    case QTextCharFormat::AlignSubScript:
        return VerticalPosition::Subscript;
    // Every other alignment Qt knows, such as middle or top, reads as baseline.
    default:
        return VerticalPosition::Baseline;
    }
}

void TextAttributes::setVerticalPosition(VerticalPosition position)
{
    switch (position) {
    case VerticalPosition::Superscript:
        m_character.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    case VerticalPosition::Subscript:
        m_character.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    case VerticalPosition::Baseline:
        // Removed rather than set to normal, so that the text equals text that was never raised or
        // lowered.
        m_character.clearProperty(QTextFormat::TextVerticalAlignment);
        break;
    }
}

std::optional<QString> TextAttributes::link() const
{
    if (!m_character.hasProperty(QTextFormat::AnchorHref))
        return std::nullopt;
    const QString href = m_character.anchorHref();
    // An anchor with an empty target counts as no link.
    return href.isEmpty() ? std::nullopt : std::optional<QString>(href);
}

void TextAttributes::setLink(const QString& url)
{
    m_character.setAnchor(true);
    m_character.setAnchorHref(url);
}

std::optional<TextAttachment> TextAttributes::attachment() const
{
    return attachmentOf(m_character);
}

std::optional<TextAttachment> TextAttributes::attachmentOf(const QTextFormat& format)
{
    const QVariant value = format.property(AttachmentProperty);
    // The exact type is required, because a value that merely converts to an attachment is none.
    // An absent property gives an invalid variant and fails here too.
    if (!value.canConvert<TextAttachment>() || value.metaType() != QMetaType::fromType<TextAttachment>())
        return std::nullopt;
    return value.value<TextAttachment>();
}

void TextAttributes::setAttachment(const TextAttachment& attachment)
{
    m_character.setProperty(AttachmentProperty, QVariant::fromValue(attachment));
    // The format collection hashes our own types by name alone; the key spreads them out.
    const size_t key = qHashMulti(0, attachment.fileName(), attachment.contents().size(),
                                  quintptr(attachment.payloadObject().get()));
    // The top bit is masked off so that the signed value is never negative. Everything that goes
    // into the key also takes part in the attachment's equality, so equal attachments get equal
    // keys and the key cannot make equal formats differ. The reverse does not hold: two files of
    // one name and size share a key and are told apart by the attachment itself.
    m_character.setProperty(AttachmentKeyProperty, qint64(key & 0x7fffffffffffffff));
    // Lets a text document find the object handler that is registered for this type.
    m_character.setObjectType(AttachmentObjectType);
}

void TextAttributes::clearAttachment()
{
    // Leaves early when nothing is there, since clearing would copy a shared format for no gain.
    if (!m_character.hasProperty(AttachmentProperty) && !m_character.hasProperty(AttachmentKeyProperty)
        && m_character.objectType() != AttachmentObjectType)
        return;
    m_character.clearProperty(AttachmentProperty);
    m_character.clearProperty(AttachmentKeyProperty);
    // An object type that is not ours stays untouched.
    if (m_character.objectType() == AttachmentObjectType)
        m_character.clearProperty(QTextFormat::ObjectType);
}

// Unset and Natural differ here: Natural comes back only when an alignment is stored without any
// of the four directions, for example a purely vertical one. After
// setAlignment(Alignment::Natural) the result is therefore nullopt.
std::optional<TextAttributes::Alignment> TextAttributes::alignment() const
{
    if (!m_paragraph.hasProperty(QTextFormat::BlockAlignment))
        return std::nullopt;
    const Qt::Alignment value = m_paragraph.alignment() & Qt::AlignHorizontal_Mask;
    // Justify is tested first, so it wins when several flags are set together.
    if (value & Qt::AlignJustify)
        return Alignment::Justified;
    if (value & Qt::AlignHCenter)
        return Alignment::Center;
    if (value & Qt::AlignRight)
        return Alignment::Right;
    if (value & Qt::AlignLeft)
        return Alignment::Left;
    return Alignment::Natural;
}

void TextAttributes::setAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Left:
        m_paragraph.setAlignment(Qt::AlignLeft);
        break;
    case Alignment::Center:
        m_paragraph.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Right:
        m_paragraph.setAlignment(Qt::AlignRight);
        break;
    case Alignment::Justified:
        m_paragraph.setAlignment(Qt::AlignJustify);
        break;
    case Alignment::Natural:
        m_paragraph.clearProperty(QTextFormat::BlockAlignment);
        break;
    }
}

// The indents and spacings read as 0 when unset, so a caller cannot tell that from a stored 0. A
// merge can: a stored 0 replaces the other value, an unset one does not.
qreal TextAttributes::leftIndent() const { return m_paragraph.leftMargin(); }
void TextAttributes::setLeftIndent(qreal points) { m_paragraph.setLeftMargin(points); }
qreal TextAttributes::rightIndent() const { return m_paragraph.rightMargin(); }
void TextAttributes::setRightIndent(qreal points) { m_paragraph.setRightMargin(points); }
// With a left indent of 36 and a first-line indent of -18, the first line starts at 18.
qreal TextAttributes::firstLineIndent() const { return m_paragraph.textIndent(); }
void TextAttributes::setFirstLineIndent(qreal points) { m_paragraph.setTextIndent(points); }
qreal TextAttributes::spaceBefore() const { return m_paragraph.topMargin(); }
void TextAttributes::setSpaceBefore(qreal points) { m_paragraph.setTopMargin(points); }
qreal TextAttributes::spaceAfter() const { return m_paragraph.bottomMargin(); }
void TextAttributes::setSpaceAfter(qreal points) { m_paragraph.setBottomMargin(points); }

qreal TextAttributes::lineHeightMultiple() const
{
    // Fixed, minimum and other height types are no multiple and read as unset.
    if (m_paragraph.lineHeightType() != QTextBlockFormat::ProportionalHeight)
        return 0;
    return m_paragraph.lineHeight() / 100.0;
}

void TextAttributes::setLineHeightMultiple(qreal multiple)
{
    // Height and type only have meaning together, so both go.
    if (multiple <= 0) {
        m_paragraph.clearProperty(QTextFormat::LineHeight);
        m_paragraph.clearProperty(QTextFormat::LineHeightType);
        return;
    }
    // Qt counts in percent: 1.5 is stored as 150 and read back as 1.5.
    m_paragraph.setLineHeight(multiple * 100.0, QTextBlockFormat::ProportionalHeight);
}

QList<QTextOption::Tab> TextAttributes::tabStops() const { return m_paragraph.tabPositions(); }

void TextAttributes::setTabStops(const QList<QTextOption::Tab>& tabs)
{
    // An empty list is not stored, so it equals tab stops that were never set.
    if (tabs.isEmpty())
        m_paragraph.clearProperty(QTextFormat::TabPositions);
    else
        m_paragraph.setTabPositions(tabs);
}

TextAttributes::ListStyle TextAttributes::listStyle() const
{
    const int style = m_paragraph.intProperty(ListStyleProperty);
    // A missing property reads as 0, which is None, and a number past the last style is treated as
    // None too, so the cast below yields a declared style. The check depends on None staying first
    // and UpperRoman last in the enum.
    if (style <= int(ListStyle::None) || style > int(ListStyle::UpperRoman))
        return ListStyle::None;
    return ListStyle(style);
}

int TextAttributes::listLevel() const
{
    if (listStyle() == ListStyle::None)
        return 0;
    // A list item without a stored level reads as level 1, and a stored 12 reads as 9.
    return std::clamp(m_paragraph.intProperty(ListLevelProperty), 1, MaximumListLevel);
}

void TextAttributes::setListStyle(ListStyle style)
{
    if (style == ListStyle::None) {
        // The level goes with the style; otherwise the paragraph would still count as having
        // attributes and a later list item would inherit the old level.
        m_paragraph.clearProperty(ListStyleProperty);
        m_paragraph.clearProperty(ListLevelProperty);
        return;
    }
    m_paragraph.setProperty(ListStyleProperty, int(style));
    // An existing level survives a change of style: a Disc item at level 3 becomes a Decimal item
    // at level 3.
    if (!m_paragraph.hasProperty(ListLevelProperty))
        m_paragraph.setProperty(ListLevelProperty, 1);
}

void TextAttributes::setListLevel(int level)
{
    // The style has to be set first, as a level given to a plain paragraph is dropped.
    if (listStyle() != ListStyle::None)
        m_paragraph.setProperty(ListLevelProperty, std::clamp(level, 1, MaximumListLevel));
}

// Counts stored properties, so an indent explicitly set to 0 is enough for true.
bool TextAttributes::hasParagraphAttributes() const { return !m_paragraph.properties().isEmpty(); }

TextAttributes TextAttributes::merged(const TextAttributes& other) const
{
    TextAttributes result = *this;
    // On a conflict the other side wins, but it can only add or replace. An attachment's value,
    // key and object type are separate properties that travel together here.
    result.m_character.merge(other.m_character);
    result.m_paragraph.merge(other.m_paragraph);
    return result;
}

TextAttributes TextAttributes::characterAttributes() const { return TextAttributes(m_character, {}); }

TextAttributes TextAttributes::paragraphAttributes() const { return TextAttributes({}, m_paragraph); }

bool TextAttributes::operator==(const TextAttributes& other) const
{
    // A format compares its properties in the order they were set; attributes do not. Formats
    // of one document mostly agree in order too, which is the cheap comparison.
    if (m_character == other.m_character && m_paragraph == other.m_paragraph)
        return true;
    // These are maps sorted by property id, so the order of setting no longer matters.
    return m_character.properties() == other.m_character.properties()
        && m_paragraph.properties() == other.m_paragraph.properties();
}

} // namespace Platform
