/*
 * Converts targets to and from text through one shared table, so a new target needs a row there
 * and a larger table size.
 */
#include "AppTarget.h"

#include "Quillet/Values/TextRawValues.h"

namespace Quillet {

namespace {

constexpr TextRawValueTable<AppTarget, 3> targets{{
    {AppTarget::app, "app"},
    {AppTarget::shareExtension, "shareExtension"},
    {AppTarget::snippetsKeboard, "snippetsKeboard"},
}};

} // namespace

QString rawValue(AppTarget target)
{
    return textRawValue(targets, target);
}

std::optional<AppTarget> appTargetFromRawValue(const QString& raw)
{
    return caseOfTextRawValue(targets, raw);
}

} // namespace Quillet
