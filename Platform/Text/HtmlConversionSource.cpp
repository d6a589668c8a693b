#include "Platform/Text/HtmlConversionSource.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace Platform {

namespace {

constexpr double PixelsPerPoint = 96.0 / 72.0;
// Far beyond any page; keeps absurd values from overflowing the importer's integers.
constexpr double MaximumLength = 100000;

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool equals(QStringView text, QLatin1StringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// The points in one unit of an absolute CSS length.
std::optional<double> pointsPerUnit(QStringView unit)
{
    static const struct {
        QLatin1StringView unit;
        double points;
    } units[] = {{QLatin1StringView("pt"), 1.0},         {QLatin1StringView("px"), 72.0 / 96.0},
                 {QLatin1StringView("in"), 72.0},        {QLatin1StringView("cm"), 72.0 / 2.54},
                 {QLatin1StringView("mm"), 72.0 / 25.4}, {QLatin1StringView("pc"), 12.0},
                 {QLatin1StringView("q"), 72.0 / 101.6}};
    for (const auto& row : units) {
        if (equals(unit, row.unit))
            return row.points;
    }
    return std::nullopt;
}

struct Length {
    double number;
    QStringView unit;
};

std::optional<Length> lengthOf(QStringView token)
{
    qsizetype unitStart = token.size();
    while (unitStart > 0 && token.at(unitStart - 1).isLetter())
        --unitStart;
    bool ok = false;
    const double number = token.first(unitStart).toDouble(&ok);
    if (!ok || unitStart == token.size())
        return std::nullopt;
    return Length{number, token.sliced(unitStart)};
}

// "1.5cm" in points; nothing for relative lengths, percentages and words.
std::optional<double> lengthInPoints(QStringView token)
{
    const auto length = lengthOf(token);
    const auto perUnit = length ? pointsPerUnit(length->unit) : std::nullopt;
    if (!perUnit)
        return std::nullopt;
    return std::clamp(length->number * *perUnit, -MaximumLength, MaximumLength);
}

// The importer reads a px length as points and drops other units: each other absolute length
// becomes the px that stand for its points there.
QString withLengthsAsPoints(QStringView value)
{
    QString result;
    qsizetype i = 0;
    while (i < value.size()) {
        qsizetype end = i;
        while (end < value.size() && !isSpace(value.at(end)))
            ++end;
        const QStringView token = value.sliced(i, end - i);
        const auto length = lengthOf(token);
        const bool pixels = length && equals(length->unit, QLatin1StringView("px"));
        const auto points = pixels ? std::nullopt : lengthInPoints(token);
        if (points)
            result += QString::number(*points, 'g', 6) + QLatin1StringView("px");
        else
            result += token;
        while (end < value.size() && isSpace(value.at(end)))
            result += value.at(end++);
        i = end;
    }
    return result;
}

enum class Owner { Element, Body, Image };

struct Declarations {
    QString text;
    bool justify = false;
    bool keepsWhiteSpace = false;
    std::optional<double> widthPixels;
    std::optional<double> heightPixels;
};

// Splits at the semicolons that are not in quotes or parentheses (data: URLs have some).
QList<QStringView> declarationsOf(QStringView css)
{
    QList<QStringView> result;
    qsizetype start = 0;
    int parentheses = 0;
    QChar quote;
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++parentheses;
        } else if (c == u')') {
            parentheses = std::max(0, parentheses - 1);
        } else if (c == u';' && parentheses == 0) {
            result.append(css.sliced(start, i - start));
            start = i + 1;
        }
    }
    result.append(css.sliced(start));
    return result;
}

Declarations rewriteDeclarations(QStringView css, Owner owner)
{
    Declarations result;
    const QList<QStringView> declarations = declarationsOf(css);
    for (qsizetype index = 0; index < declarations.size(); ++index) {
        const QStringView declaration = declarations.at(index);
        const qsizetype colon = declaration.indexOf(u':');
        const QStringView property = colon < 0 ? QStringView() : declaration.first(colon).trimmed();
        const QStringView value = colon < 0 ? QStringView() : declaration.sliced(colon + 1).trimmed();
        const bool margin = property.startsWith(QLatin1StringView("margin"), Qt::CaseInsensitive);
        const bool padding = property.startsWith(QLatin1StringView("padding"), Qt::CaseInsensitive);
        QString rewritten = declaration.toString();
        if (owner == Owner::Body && (margin || padding)) {
            rewritten.clear();
        } else if (margin || padding || equals(property, QLatin1StringView("text-indent"))) {
            rewritten =
                declaration.first(colon + 1).toString() + withLengthsAsPoints(declaration.sliced(colon + 1));
        } else if (equals(property, QLatin1StringView("text-align"))) {
            result.justify = value.startsWith(QLatin1StringView("justify"), Qt::CaseInsensitive);
        } else if (equals(property, QLatin1StringView("white-space"))) {
            result.keepsWhiteSpace = value.startsWith(QLatin1StringView("pre"), Qt::CaseInsensitive) ||
                                     value.startsWith(QLatin1StringView("break-spaces"), Qt::CaseInsensitive);
        } else if (owner == Owner::Image && (equals(property, QLatin1StringView("width")) ||
                                             equals(property, QLatin1StringView("height")))) {
            if (const auto points = lengthInPoints(value))
                (property.size() == 5 ? result.widthPixels : result.heightPixels) = *points * PixelsPerPoint;
        }
        if (index > 0)
            result.text += u';';
        result.text += rewritten;
    }
    return result;
}

bool selectsTheBody(QStringView selectors)
{
    for (const QStringView selector : selectors.split(u',')) {
        const QStringView name = selector.trimmed();
        if (!equals(name, QLatin1StringView("body")) && !equals(name, QLatin1StringView("html")))
            return false;
    }
    return true;
}

// Whether every selector picks inline code (code, kbd, …, with a class or not): its white
// space does not reach the end of a paragraph.
bool selectsInlineCode(QStringView selectors)
{
    for (const QStringView selector : selectors.split(u',')) {
        QStringView subject = selector.trimmed();
        const qsizetype space = subject.lastIndexOf(u' ');
        const qsizetype child = subject.lastIndexOf(u'>');
        subject = subject.sliced(std::max(space, child) + 1).trimmed();
        qsizetype nameEnd = 0;
        while (nameEnd < subject.size() && subject.at(nameEnd).isLetter())
            ++nameEnd;
        const QStringView name = subject.first(nameEnd);
        bool code = false;
        for (const char* element : {"code", "kbd", "samp", "tt", "var"})
            code = code || equals(name, QLatin1StringView(element));
        if (!code)
            return false;
    }
    return true;
}

QString withoutComments(QStringView css)
{
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = css.indexOf(QLatin1StringView("/*"), from);
        if (start < 0)
            break;
        result += css.sliced(from, start - from);
        const qsizetype end = css.indexOf(QLatin1StringView("*/"), start + 2);
        if (end < 0)
            return result;
        from = end + 2;
    }
    result += css.sliced(from);
    return result;
}

QString rewriteStyleSheet(QStringView source, bool& keepsWhiteSpace)
{
    const QString css = withoutComments(source);
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = css.indexOf(u'{', from);
        if (open < 0)
            break;
        qsizetype preludeStart = open;
        while (preludeStart > from && css.at(preludeStart - 1) != u'}' && css.at(preludeStart - 1) != u';')
            --preludeStart;
        const QStringView prelude = QStringView(css).sliced(preludeStart, open - preludeStart);
        result += QStringView(css).sliced(from, open + 1 - from);
        from = open + 1;
        // The rules of @media and the like follow as they are.
        if (prelude.trimmed().startsWith(u'@'))
            continue;
        qsizetype close = css.indexOf(u'}', from);
        if (close < 0)
            close = css.size();
        const Declarations declarations =
            rewriteDeclarations(QStringView(css).sliced(from, close - from),
                                selectsTheBody(prelude) ? Owner::Body : Owner::Element);
        keepsWhiteSpace = keepsWhiteSpace || (declarations.keepsWhiteSpace && !selectsInlineCode(prelude));
        result += declarations.text;
        from = close;
    }
    result += QStringView(css).sliced(from);
    return result;
}

// Where the parts of one start or end tag are, from the end of its name.
struct Tag {
    qsizetype styleStart = -1;
    qsizetype styleEnd = -1;
    qsizetype insertAt = 0; // before '>' or "/>"
    qsizetype end = 0;      // after '>'
};

Tag scanTag(const QString& html, qsizetype from)
{
    Tag tag;
    const qsizetype size = html.size();
    qsizetype i = from;
    while (i < size) {
        while (i < size && isSpace(html.at(i)))
            ++i;
        if (i >= size)
            break;
        if (html.at(i) == u'>') {
            tag.insertAt = i;
            tag.end = i + 1;
            return tag;
        }
        if (html.at(i) == u'/' && i + 1 < size && html.at(i + 1) == u'>') {
            tag.insertAt = i;
            tag.end = i + 2;
            return tag;
        }
        const qsizetype nameStart = i;
        while (i < size && !isSpace(html.at(i)) && html.at(i) != u'=' && html.at(i) != u'>' &&
               html.at(i) != u'/')
            ++i;
        if (i == nameStart) {
            ++i;
            continue;
        }
        const bool style =
            equals(QStringView(html).sliced(nameStart, i - nameStart), QLatin1StringView("style"));
        while (i < size && isSpace(html.at(i)))
            ++i;
        if (i >= size || html.at(i) != u'=')
            continue;
        ++i;
        while (i < size && isSpace(html.at(i)))
            ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        if (i < size && (html.at(i) == u'"' || html.at(i) == u'\'')) {
            valueStart = i + 1;
            valueEnd = html.indexOf(html.at(i), valueStart);
            if (valueEnd < 0)
                valueEnd = size;
            i = std::min(valueEnd + 1, size);
        } else {
            while (i < size && !isSpace(html.at(i)) && html.at(i) != u'>')
                ++i;
            valueEnd = i;
        }
        if (style) {
            tag.styleStart = valueStart;
            tag.styleEnd = valueEnd;
        }
    }
    tag.insertAt = size;
    tag.end = size;
    return tag;
}

QString pixelAttribute(QLatin1StringView name, double pixels)
{
    return QStringLiteral(" %1=\"%2\"").arg(name, QString::number(pixels, 'f', 2));
}

} // namespace

HtmlConversionSource HtmlConversionSource::of(const QString& html)
{
    HtmlConversionSource result;
    // The HTML that text documents write keeps its white space and names every list's marker.
    const bool ofATextDocument = html.contains(QLatin1StringView("qrichtext"), Qt::CaseInsensitive);
    bool keepsWhiteSpace = ofATextDocument;
    QString& out = result.html;
    out.reserve(html.size() + html.size() / 16);
    // Browsers mark a bullet list in another list with circles, and deeper ones with squares;
    // the importer would use discs throughout. The document's own rules come later and win.
    if (!ofATextDocument) {
        out +=
            QLatin1StringView("<style>ul ul, ol ul { list-style-type: circle } "
                              "ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }</style>");
    }
    const qsizetype size = html.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype start = html.indexOf(u'<', from);
        if (start < 0)
            break;
        if (QStringView(html).sliced(start).startsWith(QLatin1StringView("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1StringView("-->"), start + 4);
            const qsizetype next = end < 0 ? size : end + 3;
            out += QStringView(html).sliced(from, next - from);
            from = next;
            continue;
        }
        const bool closing = start + 1 < size && html.at(start + 1) == u'/';
        const qsizetype nameStart = start + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < size && (html.at(nameEnd).isLetterOrNumber() || html.at(nameEnd) == u'-'))
            ++nameEnd;
        if (nameEnd == nameStart) {
            out += QStringView(html).sliced(from, start + 1 - from);
            from = start + 1;
            continue;
        }
        const QStringView name = QStringView(html).sliced(nameStart, nameEnd - nameStart);
        const Tag tag = scanTag(html, nameEnd);
        out += QStringView(html).sliced(from, nameStart - from);
        const bool struckOut =
            equals(name, QLatin1StringView("strike")) || equals(name, QLatin1StringView("del"));
        out += struckOut ? QStringView(u"s") : name;
        if (!closing && tag.styleStart >= 0) {
            const bool body =
                equals(name, QLatin1StringView("body")) || equals(name, QLatin1StringView("html"));
            const bool image = equals(name, QLatin1StringView("img"));
            const Declarations style =
                rewriteDeclarations(QStringView(html).sliced(tag.styleStart, tag.styleEnd - tag.styleStart),
                                    body    ? Owner::Body
                                    : image ? Owner::Image
                                            : Owner::Element);
            keepsWhiteSpace = keepsWhiteSpace || style.keepsWhiteSpace;
            out += QStringView(html).sliced(nameEnd, tag.styleStart - nameEnd);
            out += style.text;
            out += QStringView(html).sliced(tag.styleEnd, tag.insertAt - tag.styleEnd);
            if (style.justify && !image)
                out += QLatin1StringView(" align=\"justify\"");
            if (style.widthPixels)
                out += pixelAttribute(QLatin1StringView("width"), *style.widthPixels);
            if (style.heightPixels)
                out += pixelAttribute(QLatin1StringView("height"), *style.heightPixels);
            out += QStringView(html).sliced(tag.insertAt, tag.end - tag.insertAt);
        } else {
            out += QStringView(html).sliced(nameEnd, tag.end - nameEnd);
        }
        from = tag.end;
        const bool styleSheet = equals(name, QLatin1StringView("style"));
        if (closing || (!styleSheet && !equals(name, QLatin1StringView("script"))))
            continue;
        qsizetype close = html.indexOf(QStringLiteral("</") + name.toString(), from, Qt::CaseInsensitive);
        if (close < 0)
            close = size;
        const QStringView content = QStringView(html).sliced(from, close - from);
        if (styleSheet)
            out += rewriteStyleSheet(content, keepsWhiteSpace);
        else
            out += content;
        from = close;
    }
    out += QStringView(html).sliced(from);
    result.collapsesWhiteSpace = !keepsWhiteSpace;
    return result;
}

} // namespace Platform
