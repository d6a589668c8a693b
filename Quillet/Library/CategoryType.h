#pragma once

#include "Quillet/Values/EnumCases.h"

namespace Quillet {

// The kind of sidebar entry or folder, stored in a category's "type" attribute.
enum class CategoryType : qint64 {
    AllSnippets = -10,
    Macros = -9,
    Popular = -8,
    PlainText = -7,
    Formatted = -6,
    Image = -5,
    Code = -4,
    Folder = 0,
    SharedFolder = 10,
    Trash = 100,
};

template <>
struct EnumCases<CategoryType> {
    static constexpr std::array all{CategoryType::AllSnippets, CategoryType::Macros,  CategoryType::Popular,
                                    CategoryType::PlainText,   CategoryType::Formatted, CategoryType::Image,
                                    CategoryType::Code,        CategoryType::Folder,  CategoryType::SharedFolder,
                                    CategoryType::Trash};
};

} // namespace Quillet
