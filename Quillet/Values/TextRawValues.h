#pragma once

#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace Quillet {

// A table of the cases of an enumeration with their stored texts.
template <typename E, std::size_t N> using TextRawValueTable = std::array<std::pair<E, const char*>, N>;

template <typename E, std::size_t N> QString textRawValue(const TextRawValueTable<E, N>& table, E value)
{
    for (const auto& [each, text] : table)
        if (each == value)
            return QString::fromLatin1(text);
    return {};
}

// The case whose text is exactly `text` (case-sensitive); nothing for any other.
template <typename E, std::size_t N>
std::optional<E> caseOfTextRawValue(const TextRawValueTable<E, N>& table, const QString& text)
{
    for (const auto& [each, raw] : table)
        if (text == QLatin1String(raw))
            return each;
    return std::nullopt;
}

} // namespace Quillet
