#pragma once

// Conversions between Qt and ICU strings; both count UTF-16 code units.
#include <QString>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace Platform::IcuText {

inline icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

inline QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

inline icu::Locale locale(const QString& identifier)
{
    return icu::Locale::createCanonical(identifier.toUtf8().constData());
}

// The zone of that identifier, or the system's zone for an empty one.
inline std::unique_ptr<icu::TimeZone> timeZone(const QString& identifier)
{
    if (identifier.isEmpty())
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toIcu(identifier)));
}

} // namespace Platform::IcuText
