/*
 * Rewrites HTML text so that QTextDocument's importer shows it more as a browser would. One pass
 * goes from tag to tag and copies what lies between; each tag is scanned into offsets and put out
 * again with changed declarations and added attributes. Style attributes and style sheets share
 * the same rewriting of declarations. Alignment rules and the white-space flag build up along the
 * way, so a style sheet affects the alignment of the tags after it. No tree is built, and
 * malformed markup passes through as text or as a tag that runs to the end.
 */
#include "Platform/Text/HtmlConversionSource.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace Platform {

namespace {

// Used for image sizes, which are written as HTML attributes in CSS pixels: 72 points are 96
// pixels.
constexpr double PixelsPerPoint = 96.0 / 72.0;
// Far beyond any page; keeps absurd values from overflowing the importer's integers.
constexpr double MaximumLength = 100000;

// The white space of HTML and CSS. QChar::isSpace() would also take a no-break space, which does
// not separate anything there.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool equals(QStringView text, QLatin1StringView word)
{
    return text.size() == word.size() && text.compare(word, Qt::CaseInsensitive) == 0;
}

// The points in one unit of an absolute CSS length.
std::optional<double> pointsPerUnit(QStringView unit)
{
    // Each value comes from the inch of 72 points: it has 96 px, 2.54 cm, 25.4 mm or 101.6 quarter
    // millimetres (q). A pc is 12 points.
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

// The unit is a view into the text that was parsed, so a Length must not outlive that text.
struct Length {
    double number;
    QStringView unit;
};

std::optional<Length> lengthOf(QStringView token)
{
    // The unit is the run of letters at the end: "1.5cm" splits at 3 into 1.5 and "cm". Scanning
    // from the back keeps an exponent with its number, so "1e3px" is 1000 px.
    qsizetype unitStart = token.size();
    while (unitStart > 0 && token.at(unitStart - 1).isLetter())
        --unitStart;
    bool ok = false;
    const double number = token.first(unitStart).toDouble(&ok);
    // A plain "12" and "50%" end without letters and have no unit; "auto" is all letters and
    // leaves no number. None of them is a length here.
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
void appendWithLengthsAsPoints(QString& out, QStringView value)
{
    // Tokens are converted one by one and the white space between them is copied, so " 1cm 12px
    // auto" becomes " 28.3465px 12px auto". A leading space gives an empty token first, which adds
    // nothing.
    qsizetype i = 0;
    while (i < value.size()) {
        qsizetype end = i;
        while (end < value.size() && !isSpace(value.at(end)))
            ++end;
        const QStringView token = value.sliced(i, end - i);
        const auto length = lengthOf(token);
        const bool pixels = length && equals(length->unit, QLatin1StringView("px"));
        const auto points = pixels ? std::nullopt : lengthInPoints(token);
        if (points) {
            // Six digits write even the largest clamped length as plain "100000", without an
            // exponent.
            out += QString::number(*points, 'g', 6);
            out += QLatin1StringView("px");
        } else {
            out += token;
        }
        while (end < value.size() && isSpace(value.at(end)))
            out += value.at(end++);
        i = end;
    }
}

// Whose declarations are being rewritten: Body loses its margins and padding, Image also reports
// its width and height.
enum class Owner { Element, Body, Image };

// What the caller must act on itself, because rewriting the declarations cannot express it to the
// importer.
struct Declarations {
    // Whether text-align asks for justified lines; nothing without text-align.
    std::optional<bool> justify;
    bool keepsWhiteSpace = false;
    // Set for images with an absolute width in their style; relative widths leave it empty.
    std::optional<double> widthPixels;
    std::optional<double> heightPixels;
};

// Visits the declarations between the semicolons that are not in quotes or parentheses
// (data: URLs have some).
template <typename Visitor> void forEachDeclaration(QStringView css, Visitor&& visit)
{
    qsizetype start = 0;
    int parentheses = 0;
    // Null outside quotes. Inside, only the same kind of quote ends the string, so an apostrophe
    // between double quotes changes nothing.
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
            // A stray ')' must not take the count below zero, or no later semicolon would separate
            // declarations.
            parentheses = std::max(0, parentheses - 1);
        } else if (c == u';' && parentheses == 0) {
            visit(css.sliced(start, i - start), start == 0);
            start = i + 1;
        }
    }
    // The last piece is visited even when it is empty. "a:b;" gives "a:b" and "", so a visitor
    // that puts semicolons between the pieces gets the same text back.
    visit(css.sliced(start), start == 0);
}

// Appends the declarations as the importer should read them, and tells what they ask for
// beyond that.
Declarations rewriteDeclarations(QString& out, QStringView css, Owner owner)
{
    Declarations result;
    forEachDeclaration(css, [&](QStringView declaration, bool first) {
        // A piece without a colon has an empty property, matches none of the tests below and is
        // copied as it is.
        const qsizetype colon = declaration.indexOf(u':');
        const QStringView property = colon < 0 ? QStringView() : declaration.first(colon).trimmed();
        const QStringView value = colon < 0 ? QStringView() : declaration.sliced(colon + 1).trimmed();
        const bool margin = property.startsWith(QLatin1StringView("margin"), Qt::CaseInsensitive);
        const bool padding = property.startsWith(QLatin1StringView("padding"), Qt::CaseInsensitive);
        // The semicolon is written before a declaration that may then be dropped:
        // "margin:0;color:red" on the body becomes ";color:red".
        if (!first)
            out += u';';
        if (owner == Owner::Body && (margin || padding))
            return;
        if (margin || padding || equals(property, QLatin1StringView("text-indent"))) {
            out += declaration.first(colon + 1);
            appendWithLengthsAsPoints(out, declaration.sliced(colon + 1));
            return;
        }
        out += declaration;
        if (equals(property, QLatin1StringView("text-align"))) {
            // False is not the same as nothing: an element with its own "text-align: left" must
            // not be justified by a style sheet. Of several declarations the last counts.
            result.justify = value.startsWith(QLatin1StringView("justify"), Qt::CaseInsensitive);
        } else if (equals(property, QLatin1StringView("white-space"))) {
            // The prefix "pre" covers "pre-wrap" as well.
            result.keepsWhiteSpace = value.startsWith(QLatin1StringView("pre"), Qt::CaseInsensitive) ||
                                     value.startsWith(QLatin1StringView("break-spaces"), Qt::CaseInsensitive);
        } else if (owner == Owner::Image && (equals(property, QLatin1StringView("width")) ||
                                             equals(property, QLatin1StringView("height")))) {
            // The length 5 tells "width" from "height". A width of 1in is 72 points and so 96
            // pixels.
            if (const auto points = lengthInPoints(value))
                (property.size() == 5 ? result.widthPixels : result.heightPixels) = *points * PixelsPerPoint;
        }
    });
    return result;
}

// One other selector is enough to say no: in "body, p" the margins also belong to paragraphs and
// have to stay.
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
        // Keeps the last part of the selector, the element that the rule styles: "pre > code.x"
        // gives "code.x" and then the name "code". Without a space or '>' both positions are -1
        // and the whole selector stays.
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

// The alignment that a simple rule of a style sheet (p, .c, p.c) gives. The importer takes
// every alignment from style sheets but justify, which is left to the align attribute.
struct AlignmentRule {
    QString element;   // empty: any
    QString className; // empty: any
    // 10 for a class plus 1 for an element: "p" has 1, ".c" has 10 and "p.c" has 11.
    int specificity = 0;
    bool justify = false;
};

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// Adds one rule for each simple selector of the list. Rules that do not justify are kept too,
// since they can override one that does.
void collectAlignmentRules(QStringView selectors, bool justify, QList<AlignmentRule>& rules)
{
    for (const QStringView selector : selectors.split(u',')) {
        const QStringView trimmed = selector.trimmed();
        const qsizetype dot = trimmed.indexOf(u'.');
        const QStringView element = dot < 0 ? trimmed : trimmed.first(dot);
        const QStringView className = dot < 0 ? QStringView() : trimmed.sliced(dot + 1);
        // Skips what the matching cannot judge: combinations such as "div p", ids, pseudo-classes,
        // several classes as in "p.a.b", and empty entries.
        if ((element.isEmpty() && className.isEmpty()) || (dot >= 0 && className.isEmpty()) ||
            !std::all_of(element.begin(), element.end(), [](QChar c) { return c.isLetterOrNumber(); }) ||
            !std::all_of(className.begin(), className.end(), isNameCharacter))
            continue;
        const int specificity = (className.isEmpty() ? 0 : 10) + (element.isEmpty() ? 0 : 1);
        rules.append({element.toString(), className.toString(), specificity, justify});
    }
}

// Whether the rules justify an element: the most specific of those that match, the last of equals.
bool justifiedByRules(const QList<AlignmentRule>& rules, QStringView element, QStringView classes)
{
    // Element names match in any case, class names exactly. With "p" justified and ".c" left, a p
    // of class c is not justified, because 10 beats 1.
    const QList<QStringView> names = classes.split(u' ', Qt::SkipEmptyParts);
    const AlignmentRule* chosen = nullptr;
    for (const AlignmentRule& rule : rules) {
        if (!rule.element.isEmpty() && element.compare(rule.element, Qt::CaseInsensitive) != 0)
            continue;
        if (!rule.className.isEmpty() && !names.contains(QStringView(rule.className)))
            continue;
        // Equal counts as better, so that the later rule wins.
        if (!chosen || rule.specificity >= chosen->specificity)
            chosen = &rule;
    }
    return chosen && chosen->justify;
}

// Cuts the comments out without putting a space in their place. One that is never closed takes the
// rest of the style sheet with it.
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

// Copies a style sheet to the output with the declarations of its rules rewritten, and notes on
// the way whether white space is kept and which alignments are given.
void appendStyleSheet(QString& out, QStringView source, bool& keepsWhiteSpace,
                      QList<AlignmentRule>& alignments)
{
    QString uncommented;
    // A brace inside a comment would look like the start or end of a rule. Style sheets without
    // comments are read in place.
    if (source.contains(QLatin1StringView("/*")))
        uncommented = withoutComments(source);
    const QStringView css = uncommented.isNull() ? source : QStringView(uncommented);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = css.indexOf(u'{', from);
        if (open < 0)
            break;
        // Goes back to the end of the previous rule or of a statement such as "@import …;", so
        // that the prelude holds this rule's selectors alone.
        qsizetype preludeStart = open;
        while (preludeStart > from && css.at(preludeStart - 1) != u'}' && css.at(preludeStart - 1) != u';')
            --preludeStart;
        const QStringView prelude = css.sliced(preludeStart, open - preludeStart);
        out += css.sliced(from, open + 1 - from);
        from = open + 1;
        // The rules of @media and the like follow as they are.
        if (prelude.trimmed().startsWith(u'@'))
            continue;
        qsizetype close = css.indexOf(u'}', from);
        // An unclosed last rule reaches to the end of the style sheet.
        if (close < 0)
            close = css.size();
        const Declarations declarations = rewriteDeclarations(
            out, css.sliced(from, close - from), selectsTheBody(prelude) ? Owner::Body : Owner::Element);
        keepsWhiteSpace = keepsWhiteSpace || (declarations.keepsWhiteSpace && !selectsInlineCode(prelude));
        // Tests whether text-align is present, not whether it justifies: a rule with another
        // alignment has to be collected as well.
        if (declarations.justify)
            collectAlignmentRules(prelude, *declarations.justify, alignments);
        // Stays on the '}' so that the next copy writes it, and the search for the next prelude
        // stops there.
        from = close;
    }
    out += css.sliced(from);
}

// Where the closing tag of an element starts, else the end of the text.
qsizetype closingTagOf(QStringView html, QStringView name, qsizetype from)
{
    // Ignores case. Without a closing tag the caller gets the end of the text and treats all the
    // rest as content.
    while ((from = html.indexOf(QLatin1StringView("</"), from)) >= 0) {
        if (html.sliced(from + 2).startsWith(name, Qt::CaseInsensitive))
            return from;
        from += 2;
    }
    return html.size();
}

// Where the parts of one start or end tag are, from the end of its name.
struct Tag {
    // Offsets into the scanned text, without the quotes; -1 when the tag has no such attribute.
    qsizetype styleStart = -1;
    qsizetype styleEnd = -1;
    qsizetype classStart = -1;
    qsizetype classEnd = -1;
    qsizetype insertAt = 0; // before '>' or "/>"
    qsizetype end = 0;      // after '>'
};

// Finds the end of a tag by reading its attributes in turn, so a '>' inside a quoted value does
// not end it. The offsets stay within the text even for a broken tag, which lets callers slice
// without checks.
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
        // A stray '=' or '/' starts no name. Stepping over it keeps the loop moving.
        if (i == nameStart) {
            ++i;
            continue;
        }
        const QStringView attribute = QStringView(html).sliced(nameStart, i - nameStart);
        const bool style = equals(attribute, QLatin1StringView("style"));
        const bool className = equals(attribute, QLatin1StringView("class"));
        while (i < size && isSpace(html.at(i)))
            ++i;
        // An attribute without a value, such as "hidden": the scan is already at the next one.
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
            // A quote that is never closed takes in the rest of the text, and the tag then ends
            // there too.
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
        } else if (className) {
            tag.classStart = valueStart;
            tag.classEnd = valueEnd;
        }
    }
    // No '>' was found: the tag reaches to the end of the text, and added attributes go there.
    tag.insertAt = size;
    tag.end = size;
    return tag;
}

// The leading space separates it from what precedes: 96 pixels give ' width="96.00"'.
QString pixelAttribute(QLatin1StringView name, double pixels)
{
    return QStringLiteral(" %1=\"%2\"").arg(name, QString::number(pixels, 'f', 2));
}

} // namespace

// At the top of each round, the text before `from` has been written to the output, and the
// branches move both forward together. Text that needs no change is copied from the input by
// offset.
HtmlConversionSource HtmlConversionSource::of(const QString& html)
{
    HtmlConversionSource result;
    // The HTML that text documents write keeps its white space and names every list's marker.
    const bool ofATextDocument = html.contains(QLatin1StringView("qrichtext"));
    bool keepsWhiteSpace = ofATextDocument;
    QString& out = result.html;
    // Leaves a sixteenth more room for the added attributes, to avoid most reallocations.
    out.reserve(html.size() + html.size() / 16);
    const qsizetype size = html.size();
    qsizetype from = 0;
    qsizetype lists = 0;
    QList<AlignmentRule> alignments;
    while (true) {
        const qsizetype start = html.indexOf(u'<', from);
        if (start < 0)
            break;
        // Comments are copied whole, so tags inside them are neither changed nor counted. An
        // unclosed one runs to the end.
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
        // A '<' without a name, as in "a < b" or "<!doctype", is copied alone and the search goes
        // on right after it.
        if (nameEnd == nameStart) {
            out += QStringView(html).sliced(from, start + 1 - from);
            from = start + 1;
            continue;
        }
        const QStringView name = QStringView(html).sliced(nameStart, nameEnd - nameStart);
        const Tag tag = scanTag(html, nameEnd);
        out += QStringView(html).sliced(from, nameStart - from);
        // Applies to end tags too, so that the renamed pairs still match.
        const bool struckOut =
            equals(name, QLatin1StringView("strike")) || equals(name, QLatin1StringView("del"));
        out += struckOut ? QStringView(u"s") : name;
        const bool image = equals(name, QLatin1StringView("img"));
        Declarations style;
        if (!closing && tag.styleStart >= 0) {
            const bool body =
                equals(name, QLatin1StringView("body")) || equals(name, QLatin1StringView("html"));
            const Owner owner = body ? Owner::Body : image ? Owner::Image : Owner::Element;
            out += QStringView(html).sliced(nameEnd, tag.styleStart - nameEnd);
            style = rewriteDeclarations(
                out, QStringView(html).sliced(tag.styleStart, tag.styleEnd - tag.styleStart), owner);
            keepsWhiteSpace = keepsWhiteSpace || style.keepsWhiteSpace;
            out += QStringView(html).sliced(tag.styleEnd, tag.insertAt - tag.styleEnd);
        } else {
            out += QStringView(html).sliced(nameEnd, tag.insertAt - nameEnd);
        }
        // The element's own text-align, whatever it says, goes before the style sheets. Only rules
        // that were read before this tag are known here.
        if (!closing && !style.justify && !alignments.isEmpty()) {
            const QStringView classes =
                tag.classStart < 0 ? QStringView()
                                   : QStringView(html).sliced(tag.classStart, tag.classEnd - tag.classStart);
            style.justify = justifiedByRules(alignments, name, classes);
        }
        // On an image the align attribute places the picture and does not justify text, hence the
        // exception.
        if (style.justify.value_or(false) && !image)
            out += QLatin1StringView(" align=\"justify\"");
        if (style.widthPixels)
            out += pixelAttribute(QLatin1StringView("width"), *style.widthPixels);
        if (style.heightPixels)
            out += pixelAttribute(QLatin1StringView("height"), *style.heightPixels);
        out += QStringView(html).sliced(tag.insertAt, tag.end - tag.insertAt);
        from = tag.end;
        // Counts lists whether nested or not; more than one merely means that nesting is possible.
        if (!closing && (equals(name, QLatin1StringView("ul")) || equals(name, QLatin1StringView("ol"))))
            ++lists;
        const bool styleSheet = equals(name, QLatin1StringView("style"));
        // The content of style and script elements is not markup: a '<' in it must not be taken
        // for a tag, so it is handled as one piece up to the closing tag.
        if (closing || (!styleSheet && !equals(name, QLatin1StringView("script"))))
            continue;
        const qsizetype close = closingTagOf(html, name, from);
        const QStringView content = QStringView(html).sliced(from, close - from);
        if (styleSheet)
            appendStyleSheet(out, content, keepsWhiteSpace, alignments);
        else
            out += content;
        // The closing tag itself is left to the next round, like any other end tag.
        from = close;
    }
    out += QStringView(html).sliced(from);
    // Browsers mark a bullet list in another list with circles, and deeper ones with squares;
    // the importer would use discs throughout. The document's own rules come later and win.
    if (!ofATextDocument && lists > 1) {
        // Added after the pass, so these rules go to the importer as written and are not rewritten
        // or collected. The longer selectors cover a list inside two others, whichever kinds those
        // are.
        out.prepend(
            QLatin1StringView("<style>ul ul, ol ul { list-style-type: circle } "
                              "ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }</style>"));
    }
    // One element or rule that keeps white space is enough to turn this off for the whole
    // document.
    result.collapsesWhiteSpace = !keepsWhiteSpace;
    return result;
}

} // namespace Platform
