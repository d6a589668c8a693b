#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QString>

namespace Quillet {

// How the ticked options of a multiple-choice options macro are joined.
enum class MultipleChoiseType : qint64 { separator = 0, bulletedList = 1, dashedList = 2 };

template <> struct EnumCases<MultipleChoiseType> {
    static constexpr std::array all{MultipleChoiseType::separator, MultipleChoiseType::bulletedList,
                                    MultipleChoiseType::dashedList};
};

QString title(MultipleChoiseType type);

} // namespace Quillet
