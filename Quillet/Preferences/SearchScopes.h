#pragma once

#include "Quillet/Values/OptionSet.h"

#include <QString>

#include <array>

namespace Quillet {

// The parts of a snippet that a search looks at.
struct SearchScopes : OptionSet<SearchScopes> {
    using OptionSet::OptionSet;

    static const SearchScopes title;
    static const SearchScopes abbreviation;
    static const SearchScopes text;

    // In the order the choices are shown: title, text, abbreviation.
    static std::array<SearchScopes, 3> allMembers();
    // The display text of one scope; "n/a" for anything else.
    static QString name(qint64 raw);
    QString description() const;
};

inline constexpr SearchScopes SearchScopes::title{1};
inline constexpr SearchScopes SearchScopes::abbreviation{2};
inline constexpr SearchScopes SearchScopes::text{4};

} // namespace Quillet
