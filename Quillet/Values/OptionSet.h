#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace Quillet {

// A set of bits over one signed 64-bit raw value. `Derived` adds its members.
template <typename Derived>
struct OptionSet {
    qint64 rawValue = 0;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(qint64 raw) : rawValue(raw) {}

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(Derived other) const { return (rawValue & other.rawValue) == other.rawValue; }

    constexpr Derived unite(Derived other) const { return Derived(rawValue | other.rawValue); }
    constexpr Derived intersect(Derived other) const { return Derived(rawValue & other.rawValue); }
    constexpr Derived symmetricDifference(Derived other) const { return Derived(rawValue ^ other.rawValue); }
    constexpr Derived subtracting(Derived other) const { return Derived(rawValue & ~other.rawValue); }

    // Adds the bits of `other`; true when at least one of them was not set before.
    bool insert(Derived other)
    {
        const bool added = !contains(other);
        rawValue |= other.rawValue;
        return added;
    }
    // Removes the bits of `other`; gives the bits that were set, or nothing when none was.
    std::optional<Derived> remove(Derived other)
    {
        const qint64 removed = rawValue & other.rawValue;
        rawValue &= ~other.rawValue;
        return removed ? std::optional(Derived(removed)) : std::nullopt;
    }

    friend constexpr Derived operator|(Derived a, Derived b) { return a.unite(b); }
    friend constexpr Derived operator&(Derived a, Derived b) { return a.intersect(b); }
    friend constexpr Derived operator^(Derived a, Derived b) { return a.symmetricDifference(b); }
    friend constexpr bool operator==(const OptionSet& a, const OptionSet& b) { return a.rawValue == b.rawValue; }
    friend constexpr auto operator<=>(const OptionSet& a, const OptionSet& b) { return a.rawValue <=> b.rawValue; }
    friend size_t qHash(const OptionSet& set, size_t seed = 0) { return ::qHash(set.rawValue, seed); }
};

} // namespace Quillet
