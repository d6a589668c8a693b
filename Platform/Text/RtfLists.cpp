/*
 * Translates between the list markers of RTF and the list styles of the document. For reading,
 * paragraphs name an override number, which leads to a list and from there to the style of a
 * level; where that is not to be had, the style can be guessed from the visible marker. For
 * writing, a style gives back its number format, its name, its bullet and the marker text of an
 * item. The number formats written are the ones that the reading side maps back to the same kind
 * of list.
 */
#include "Platform/Text/RtfLists.h"

#include <QRegularExpression>
#include <algorithm>

namespace Platform {

namespace {

using ListStyle = TextAttributes::ListStyle;

constexpr int kBulletFormat = 23;
constexpr int kNoNumberFormat = 255;

ListStyle bulletStyle(QChar ch)
{
    switch (ch.unicode()) {
    case 0x25E6: // ◦
    case 0x25CB: // ○
    case u'o':
        return ListStyle::Circle;
    case 0x25AA: // ▪
    case 0x25A0: // ■
    case 0xF0A7: // the square of a symbol font
    case 0x00A7: // the same, read in code page 1252
        return ListStyle::Square;
    default:
        return ListStyle::Disc;
    }
}

// Takes the largest value that still fits again and again; the subtractive pairs are in the table,
// so 14 becomes x and then iv.
QString roman(int number, bool upper)
{
    static const std::pair<int, const char*> digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString result;
    for (const auto& [value, text] : digits) {
        // The length limit bounds the result, since a large number needs an m for each thousand:
        // 999999 stops after 32 of them.
        while (number >= value && result.size() < 32) {
            result += QLatin1String(text);
            number -= value;
        }
    }
    return upper ? result.toUpper() : result;
}

// 1 = a, 26 = z, 27 = aa, as lists count.
QString letters(int number, bool upper)
{
    QString result;
    while (number > 0) {
        // There is no digit for zero, so one is taken off before each division: 28 becomes 27,
        // gives b and leaves 1, which becomes 0 and gives a, hence "ab".
        --number;
        result.prepend(QChar(char16_t((upper ? u'A' : u'a') + number % 26)));
        number /= 26;
    }
    return result;
}

} // namespace

void RtfLists::addList(int listId, const QList<ListStyle>& levels)
{
    // A full table still lets a known id be replaced; it is only new ids that are dropped.
    if (m_lists.size() < MaximumLists || m_lists.contains(listId))
        m_lists.insert(listId, levels);
}

void RtfLists::addOverride(int ls, int listId)
{
    if (m_overrides.size() < MaximumLists || m_overrides.contains(ls))
        m_overrides.insert(ls, listId);
}

// Two lookups, either of which may fail: the override gives a list id, and the list gives its
// levels. A level beyond those that the list defines has no style either.
std::optional<RtfLists::ListStyle> RtfLists::style(int ls, int levelIndex) const
{
    const auto override = m_overrides.constFind(ls);
    if (override == m_overrides.constEnd())
        return std::nullopt;
    const auto list = m_lists.constFind(*override);
    if (list == m_lists.constEnd() || levelIndex < 0 || levelIndex >= list->size())
        return std::nullopt;
    return list->at(levelIndex);
}

// The marker name decides first, as it is the most exact; then the number format; and for bullets,
// or when no format was given, the characters of the level's text.
RtfLists::ListStyle RtfLists::levelStyle(const Level& level)
{
    static const std::pair<const char*, ListStyle> names[] = {
        {"{disc}", ListStyle::Disc},
        {"{circle}", ListStyle::Circle},
        {"{square}", ListStyle::Square},
        {"{decimal}", ListStyle::Decimal},
        {"{lower-alpha}", ListStyle::LowerAlpha},
        {"{lower-latin}", ListStyle::LowerAlpha},
        {"{upper-alpha}", ListStyle::UpperAlpha},
        {"{upper-latin}", ListStyle::UpperAlpha},
        {"{lower-roman}", ListStyle::LowerRoman},
        {"{upper-roman}", ListStyle::UpperRoman},
    };
    for (const auto& [name, style] : names) {
        // The name may stand among other characters: "{decimal}." is found as "{decimal}".
        if (level.marker.contains(QLatin1String(name)))
            return style;
    }
    // The text after its length: a level's number, or a bullet.
    const QString text = level.text.mid(1);
    switch (level.numberFormat) {
    case 0:
        return ListStyle::Decimal;
    case 1:
        return ListStyle::UpperRoman;
    case 2:
        return ListStyle::LowerRoman;
    case 3:
        return ListStyle::UpperAlpha;
    case 4:
        return ListStyle::LowerAlpha;
    case kNoNumberFormat:
        return ListStyle::None;
    case kBulletFormat:
        break;
    case -1:
        // Without a number format, a character from U+0000 to U+0008 stands for the number of a
        // level, so the level counts; otherwise its text is a bullet.
        if (std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 9; }))
            return ListStyle::Decimal;
        break;
    default:
        return ListStyle::Decimal;
    }
    for (const QChar ch : text) {
        if (!ch.isSpace() && ch.unicode() >= 0x20)
            return bulletStyle(ch);
    }
    return ListStyle::Disc;
}

// "1." gives Decimal, "b)" LowerAlpha and "IV." UpperRoman; what does not look like a number is
// judged as a bullet by its first character, and an empty marker is a disc.
RtfLists::ListStyle RtfLists::markerStyle(const QString& marker)
{
    // Roman numerals must be of one case and a letter must stand alone, so a word is not taken for
    // a number.
    static const QRegularExpression numbered(
        QStringLiteral("^\\(?([0-9]+|[ivxlcdm]+|[IVXLCDM]+|[a-zA-Z])[.):]?$"));
    const QString trimmed = marker.trimmed();
    const auto match = numbered.match(trimmed);
    if (!match.hasMatch())
        return trimmed.isEmpty() ? ListStyle::Disc : bulletStyle(trimmed.front());
    const QString core = match.captured(1);
    if (core.front().isDigit())
        return ListStyle::Decimal;
    // "i" and "ii" count in roman numerals; "c" alone is more likely the third letter.
    const bool romanDigits = std::all_of(
        core.begin(), core.end(), [](QChar ch) { return QStringLiteral("ivxlcdm").contains(ch.toLower()); });
    const bool upper = core.front().isUpper();
    if (romanDigits && (core.size() > 1 || core.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0))
        return upper ? ListStyle::UpperRoman : ListStyle::LowerRoman;
    return upper ? ListStyle::UpperAlpha : ListStyle::LowerAlpha;
}

int RtfLists::numberFormat(ListStyle style)
{
    switch (style) {
    case ListStyle::Decimal:
        return 0;
    case ListStyle::UpperRoman:
        return 1;
    case ListStyle::LowerRoman:
        return 2;
    case ListStyle::UpperAlpha:
        return 3;
    case ListStyle::LowerAlpha:
        return 4;
    case ListStyle::None:
        return kNoNumberFormat;
    case ListStyle::Disc:
    case ListStyle::Circle:
    case ListStyle::Square:
        break;
    }
    return kBulletFormat;
}

QString RtfLists::markerName(ListStyle style)
{
    switch (style) {
    case ListStyle::None:
        return {};
    case ListStyle::Disc:
        return QStringLiteral("disc");
    case ListStyle::Circle:
        return QStringLiteral("circle");
    case ListStyle::Square:
        return QStringLiteral("square");
    case ListStyle::Decimal:
        return QStringLiteral("decimal");
    case ListStyle::LowerAlpha:
        return QStringLiteral("lower-alpha");
    case ListStyle::UpperAlpha:
        return QStringLiteral("upper-alpha");
    case ListStyle::LowerRoman:
        return QStringLiteral("lower-roman");
    case ListStyle::UpperRoman:
        return QStringLiteral("upper-roman");
    }
    return {};
}

QChar RtfLists::bullet(ListStyle style)
{
    switch (style) {
    case ListStyle::Circle:
        return QChar(0x25E6);
    case ListStyle::Square:
        return QChar(0x25AA);
    default:
        return QChar(0x2022);
    }
}

QString RtfLists::markerText(ListStyle style, int number)
{
    // The lower bound matters for letters and roman numerals, which have no form for zero and
    // would leave a bare full stop.
    number = std::clamp(number, 1, 999999);
    switch (style) {
    case ListStyle::None:
        return {};
    case ListStyle::Disc:
    case ListStyle::Circle:
    case ListStyle::Square:
        return bullet(style);
    case ListStyle::Decimal:
        return QString::number(number) + u'.';
    case ListStyle::LowerAlpha:
        return letters(number, false) + u'.';
    case ListStyle::UpperAlpha:
        return letters(number, true) + u'.';
    case ListStyle::LowerRoman:
        return roman(number, false) + u'.';
    case ListStyle::UpperRoman:
        return roman(number, true) + u'.';
    }
    return {};
}

} // namespace Platform
