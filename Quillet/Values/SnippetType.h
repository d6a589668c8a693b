#pragma once

#include "EnumCases.h"

#include <QList>
#include <QString>

namespace Quillet {

// The kind of a snippet, stored in its "formatted" attribute.
enum class SnippetType : qint64 {
    plainText = 0,
    formatted = 1,
    image = 2,
    code = 8,
};

template <>
struct EnumCases<SnippetType> {
    static constexpr std::array all{SnippetType::plainText, SnippetType::formatted, SnippetType::image,
                                    SnippetType::code};
};

// The types whose content lives in the plain text, not in the rich-text archive.
const QList<SnippetType>& plainTextTypes();
QString title(SnippetType type);
// The name of the symbol image shown in front of a snippet of the type.
QString symbolName(SnippetType type);

} // namespace Quillet
