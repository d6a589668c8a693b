#pragma once

#include <QString>

namespace Platform::Locales {

// The locale identifier (ICU form, as "en_AU") of the first of the user's preferred
// languages; "en_US_POSIX" when the session names none or only the C locale.
QString preferredLocaleIdentifier();

// The fixed locale whose formats never change with the user's settings.
inline QString posixLocaleIdentifier() { return QStringLiteral("en_US_POSIX"); }

} // namespace Platform::Locales
