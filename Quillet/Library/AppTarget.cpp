/*
 * Converts an AppTarget to its raw text and back through one table, so the two directions cannot
 * drift apart; text must match exactly, and a miss gives an empty string or nullopt.
 */
#include "AppTarget.h"

#include <array>
#include <utility>

namespace Quillet {

namespace {

constexpr std::array<std::pair<AppTarget, const char*>, 3> targets{{
    {AppTarget::app, "app"},
    {AppTarget::shareExtension, "shareExtension"},
    {AppTarget::snippetsKeboard, "snippetsKeboard"},
}};

} // namespace

QString rawValue(AppTarget target)
{
    for (const auto& [each, raw] : targets)
        if (each == target)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<AppTarget> appTargetFromRawValue(const QString& raw)
{
    for (const auto& [each, text] : targets)
        if (raw == QLatin1String(text))
            return each;
    return std::nullopt;
}

} // namespace Quillet
