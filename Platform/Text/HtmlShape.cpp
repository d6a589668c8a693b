#include "Platform/Text/HtmlShape.h"

#include <QList>

#include <cctype>
#include <initializer_list>

namespace Platform {

namespace {

bool isVoidElement(QByteArrayView name)
{
    for (const char* element : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                                "source", "track", "wbr", "!doctype"}) {
        if (name == element)
            return true;
    }
    return false;
}

// For an element that ends an open one of its kind: the kinds it ends, and where the search stops.
struct ImpliedEnd {
    const char* element;
    std::initializer_list<const char*> ends;
    std::initializer_list<const char*> boundaries;
};

const ImpliedEnd* impliedEndOf(QByteArrayView name)
{
    static const ImpliedEnd table[] = {
        {"p", {"p"}, {"div", "td", "th", "li", "blockquote", "body", "table"}},
        {"li", {"li"}, {"ul", "ol"}},
        {"td", {"td", "th"}, {"tr", "table"}},
        {"th", {"td", "th"}, {"tr", "table"}},
        {"tr", {"tr", "td", "th"}, {"table", "tbody", "thead", "tfoot"}},
        {"dt", {"dt", "dd"}, {"dl"}},
        {"dd", {"dt", "dd"}, {"dl"}},
        {"option", {"option"}, {"select"}},
    };
    for (const ImpliedEnd& row : table) {
        if (name == row.element)
            return &row;
    }
    return nullptr;
}

bool listed(QByteArrayView name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

} // namespace

HtmlShape HtmlShape::of(QByteArrayView html, qsizetype depthLimit)
{
    HtmlShape shape;
    QList<QByteArray> open;
    qsizetype i = 0;
    while ((i = html.indexOf('<', i)) >= 0) {
        if (html.sliced(i).startsWith("<!--")) {
            const qsizetype end = html.indexOf("-->", i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        // Every '<' counts, also in attribute values and scripts: the count errs on the high side.
        qsizetype end = html.indexOf('>', i + 1);
        if (end < 0)
            end = html.size();
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        qsizetype nameEnd = i + (closing ? 2 : 1);
        while (nameEnd < end && !std::isspace(static_cast<unsigned char>(html[nameEnd])) && html[nameEnd] != '/')
            ++nameEnd;
        const QByteArray name = html.sliced(i + (closing ? 2 : 1), nameEnd - i - (closing ? 2 : 1)).toByteArray().toLower();
        const bool selfClosing = end < html.size() && html[end - 1] == '/';
        i = end;
        if (name.isEmpty())
            continue;
        if (closing) {
            for (qsizetype k = open.size() - 1; k >= 0; --k) {
                if (open.at(k) == name) {
                    open.resize(k);
                    break;
                }
            }
            continue;
        }
        ++shape.elements;
        if (name == "li")
            ++shape.listItems;
        if (name == "style") {
            const qsizetype close = html.indexOf("</style", i);
            shape.styleRules += QByteArrayView(html.sliced(i, (close < 0 ? html.size() : close) - i)).count('{');
        }
        if (selfClosing || isVoidElement(name))
            continue;
        if (const ImpliedEnd* implied = impliedEndOf(name)) {
            // The outermost open element of those kinds inside the boundary ends, with all in it.
            qsizetype ended = -1;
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
