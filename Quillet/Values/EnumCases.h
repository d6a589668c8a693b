#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <type_traits>

namespace Quillet {

// Each stored enumeration lists its cases in order by specialising EnumCases:
//   template <> struct EnumCases<X> { static constexpr std::array all{X::a, X::b}; };
template <typename E>
struct EnumCases;

template <typename E>
constexpr const auto& allCases()
{
    return EnumCases<E>::all;
}

// The stored raw value of an integer enumeration.
template <typename E>
    requires std::is_enum_v<E>
constexpr qint64 rawValue(E value)
{
    return static_cast<qint64>(value);
}

// The case whose raw value is exactly `raw`; nothing for any other value.
template <typename E, typename Raw>
std::optional<E> fromRawValue(const Raw& raw)
{
    for (E candidate : allCases<E>()) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace Quillet
