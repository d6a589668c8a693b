#pragma once

#include <QStringView>

namespace Platform {

// A quick look at HTML before the text document imports it. That import takes time that grows
// with the square of the nesting depth, of the number of items of a list, and with the number
// of style rules times the number of elements; the counts tell where a document would stall.
// The scan follows the elements that end by themselves (void elements, a new list item or
// table cell) and counts every '<', so it errs on the high side.
struct HtmlShape {
    bool tooDeep = false;
    qsizetype elements = 0;
    qsizetype listItems = 0;
    qsizetype styleRules = 0;

    static HtmlShape of(QStringView html, qsizetype depthLimit);
};

} // namespace Platform
