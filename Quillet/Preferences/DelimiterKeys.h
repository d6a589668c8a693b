#pragma once

#include "Quillet/Values/OptionSet.h"

#include <QString>

#include <array>

namespace Quillet {

// The keys that may end an abbreviation, one bit each (bits 0 to 30).
struct DelimiterKeys : OptionSet<DelimiterKeys> {
    using OptionSet::OptionSet;

    static constexpr int keyCount = 31;
    static const DelimiterKeys space;
    static const DelimiterKeys tab;
    static const DelimiterKeys carriageReturn;

    // The 31 single-bit members in bit order.
    static std::array<DelimiterKeys, keyCount> allMembers();
    // The character of a single-bit value; U+F8FF for anything else.
    static QString keyString(qint64 raw);
    // "Space", "Tab" and "Return" for the first three keys, the character for the others.
    static QString title(qint64 raw);
};

inline constexpr DelimiterKeys DelimiterKeys::space{1};
inline constexpr DelimiterKeys DelimiterKeys::tab{2};
inline constexpr DelimiterKeys DelimiterKeys::carriageReturn{4};

} // namespace Quillet
