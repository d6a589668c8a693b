/*
 * Defines and lists two window positions whose explicit numbers, 2 and 4, are stored as preference
 * values and must therefore stay fixed.
 */
#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QString>

namespace Quillet {

// Where the macro fill-in window opens.
enum class PreviewWindowPosition : qint64 {
    nextToCursor = 2,
    centerOfScreen = 4,
};

template <>
struct EnumCases<PreviewWindowPosition> {
    static constexpr std::array all{PreviewWindowPosition::nextToCursor, PreviewWindowPosition::centerOfScreen};
};

QString title(PreviewWindowPosition position);

} // namespace Quillet
