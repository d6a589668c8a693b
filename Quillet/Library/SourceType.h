#pragma once

#include "Quillet/Values/EnumCases.h"

namespace Quillet {

// The sidebar section of a category, stored in its "sourceType" attribute.
enum class SourceType : qint64 {
    General = 0,
    Folders = 10,
    Public = 20,
};

template <>
struct EnumCases<SourceType> {
    static constexpr std::array all{SourceType::General, SourceType::Folders, SourceType::Public};
};

} // namespace Quillet
