/*
 * Measures HTML in one forward pass without building a tree: it goes from one '<' to the next and
 * keeps a stack of the names of open elements. A start tag adds to the counts, closes the elements
 * that it ends by itself, and then goes on the stack unless it is void or self-closing; an end tag
 * cuts the stack back. The pass stops early once the stack is deeper than the caller's limit, and
 * the counts then cover only the part read so far.
 */
#include "Platform/Text/HtmlShape.h"

#include <QVarLengthArray>
#include <algorithm>
#include <initializer_list>

namespace Platform {

namespace {

using namespace Qt::StringLiterals;

bool isNamed(QStringView name, QLatin1StringView element)
{
    return name.size() == element.size() && name.compare(element, Qt::CaseInsensitive) == 0;
}

bool listed(QStringView name, std::initializer_list<QLatin1StringView> names)
{
    for (const QLatin1StringView candidate : names) {
        if (isNamed(name, candidate))
            return true;
    }
    return false;
}

// The doctype is in the list because no end tag follows it; left on the stack, it would add a
// level to the whole document.
bool isVoidElement(QStringView name)
{
    return listed(name, {"area"_L1, "base"_L1, "br"_L1, "col"_L1, "embed"_L1, "hr"_L1, "img"_L1, "input"_L1,
                         "link"_L1, "meta"_L1, "param"_L1, "source"_L1, "track"_L1, "wbr"_L1, "!doctype"_L1});
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// For an element that ends an open one of its kind: the kinds it ends, and where the search stops.
struct ImpliedEnd {
    QLatin1StringView element;
    std::initializer_list<QLatin1StringView> ends;
    std::initializer_list<QLatin1StringView> boundaries;
};

// Null for a name that ends nothing. The row belongs to a static table, so the pointer stays valid
// after the call.
const ImpliedEnd* impliedEndOf(QStringView name)
{
    static const ImpliedEnd table[] = {
        {"p"_L1, {"p"_L1}, {"div"_L1, "td"_L1, "th"_L1, "li"_L1, "blockquote"_L1, "body"_L1, "table"_L1}},
        {"li"_L1, {"li"_L1}, {"ul"_L1, "ol"_L1}},
        {"td"_L1, {"td"_L1, "th"_L1}, {"tr"_L1, "table"_L1}},
        {"th"_L1, {"td"_L1, "th"_L1}, {"tr"_L1, "table"_L1}},
        {"tr"_L1, {"tr"_L1, "td"_L1, "th"_L1}, {"table"_L1, "tbody"_L1, "thead"_L1, "tfoot"_L1}},
        {"dt"_L1, {"dt"_L1, "dd"_L1}, {"dl"_L1}},
        {"dd"_L1, {"dt"_L1, "dd"_L1}, {"dl"_L1}},
        {"option"_L1, {"option"_L1}, {"select"_L1}},
    };
    for (const ImpliedEnd& row : table) {
        if (isNamed(name, row.element))
            return &row;
    }
    return nullptr;
}

} // namespace

HtmlShape HtmlShape::of(QStringView html, qsizetype depthLimit)
{
    HtmlShape shape;
    // Names point into the text: the scan allocates nothing for a usual depth.
    QVarLengthArray<QStringView, 64> open;
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        if (html.sliced(i).startsWith(QLatin1StringView("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1StringView("-->"), i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        // Every '<' counts, also in attribute values and scripts: the count errs on the high side.
        qsizetype end = html.indexOf(u'>', i + 1);
        if (end < 0)
            end = html.size();
        const bool closing = i + 1 < html.size() && html[i + 1] == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < end && !isSpace(html[nameEnd]) && html[nameEnd] != u'/')
            ++nameEnd;
        const QStringView name = html.sliced(nameStart, std::max<qsizetype>(nameEnd - nameStart, 0));
        const bool selfClosing = end < html.size() && html[end - 1] == u'/';
        i = end;
        if (name.isEmpty())
            continue;
        if (closing) {
            // An end tag closes the nearest open element of its name and all that was opened
            // inside it; one that matches nothing leaves the stack as it is.
            for (qsizetype k = open.size() - 1; k >= 0; --k) {
                if (open.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                    open.resize(k);
                    break;
                }
            }
            continue;
        }
        ++shape.elements;
        if (isNamed(name, "li"_L1))
            ++shape.listItems;
        if (isNamed(name, "style"_L1)) {
            // The position does not move past the style sheet, so a '<' in it is still looked at.
            // A sheet without an end tag is counted to the end of the text.
            const qsizetype close = html.indexOf(QLatin1StringView("</style"), i, Qt::CaseInsensitive);
            shape.styleRules += html.sliced(i, (close < 0 ? html.size() : close) - i).count(u'{');
        }
        if (selfClosing || isVoidElement(name))
            continue;
        if (const ImpliedEnd* implied = impliedEndOf(name)) {
            // The outermost open element of those kinds inside the boundary ends, with all in it.
            qsizetype ended = -1;
            // With table, tr and td open, a new tr meets td and then tr before the table stops the
            // search, so the stack is cut back to the table alone.
            for (qsizetype k = open.size() - 1; k >= 0 && !listed(open.at(k), implied->boundaries); --k) {
                if (listed(open.at(k), implied->ends))
                    ended = k;
            }
            if (ended >= 0)
                open.resize(ended);
        }
        open.append(name);
        if (open.size() > depthLimit) {
            shape.tooDeep = true;
            return shape;
        }
    }
    return shape;
}

} // namespace Platform
