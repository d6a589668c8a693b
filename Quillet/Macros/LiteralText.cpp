/*
 * Marks characters with a format property and works out the gaps between marked stretches, so that
 * a macro search can be kept to those gaps.
 */
#include "LiteralText.h"

#include <algorithm>

namespace Quillet::LiteralText {

void mark(Platform::AttributedString& text, Platform::TextRange range)
{
    QTextCharFormat character;
    character.setProperty(Property, true);
    text.addAttributes(Platform::TextAttributes(character, {}), range);
}

bool isMarked(const Platform::AttributedString& text, qsizetype position)
{
    return text.attributesAt(position).charFormat().boolProperty(Property);
}

void append(Platform::AttributedString& text, const QString& string)
{
    const qsizetype start = text.length();
    text.append(string, {});
    mark(text, {start, text.length() - start});
}

QList<Platform::TextRange> unmarkedRanges(const Platform::AttributedString& text)
{
    QList<Platform::TextRange> ranges;
    qsizetype start = 0;
    for (const auto& run : text.runs()) {
        if (!run.attributes.charFormat().boolProperty(Property))
            continue;
        // In a text of length 10 with {3, 2} marked, the run adds {0, 3} and start moves to 5; the
        // tail then adds {5, 5}. Marked runs that touch add no empty range.
        if (run.range.location > start)
            ranges.append({start, run.range.location - start});
        start = std::max(start, run.range.end());
    }
    if (text.length() > start)
        ranges.append({start, text.length() - start});
    return ranges;
}

} // namespace Quillet::LiteralText
