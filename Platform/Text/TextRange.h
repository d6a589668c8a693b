#pragma once

#include <QtGlobal>

namespace Platform {

// A range of UTF-16 code units in an attributed string: what QString and QTextCursor count.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype position) const { return position >= location && position < end(); }
    constexpr bool operator==(const TextRange&) const = default;
};

} // namespace Platform
