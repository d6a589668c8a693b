#pragma once

#include <QString>

namespace Platform {

// HTML rewritten into the forms that the text document's importer reads as a browser shows
// them: <strike> and <del> as <s>; indents in in, cm, mm, pt and pc as the points they are
// (the importer reads px as points and other units as nothing); the margins and padding of
// the body left out, since they place the page and indent no paragraph; text-align: justify
// as the align attribute; an image's CSS width and height as its width and height in pixels;
// bullet lists in lists with the markers browsers give them.
// Style sheets get the same rewriting of lengths and of body rules; scripts and comments are
// copied as they are.
struct HtmlConversionSource {
    QString html;
    // Whether white space collapses as in ordinary HTML, so that spaces and a <br> at the end
    // of a paragraph show nothing. Not so where any style keeps white space, nor in the HTML
    // that text documents write.
    bool collapsesWhiteSpace = true;

    static HtmlConversionSource of(const QString& html);
};

} // namespace Platform
