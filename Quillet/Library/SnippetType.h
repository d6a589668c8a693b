#pragma once

#include "EnumCases.h"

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

} // namespace Quillet
