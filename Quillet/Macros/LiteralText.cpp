#include "LiteralText.h"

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

QString searchableString(const Platform::AttributedString& text)
{
    QString string = text.string();
    for (const auto& run : text.runs()) {
        if (!run.attributes.charFormat().boolProperty(Property))
            continue;
        for (qsizetype i = run.range.location; i < run.range.end() && i < string.size(); ++i)
            string[i] = u' ';
    }
    return string;
}

} // namespace Quillet::LiteralText
