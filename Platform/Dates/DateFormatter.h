#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace Platform {

// The lengths in which a date or a time is written; none leaves that part out.
enum class DateStyle { none, shortStyle, mediumStyle, longStyle, fullStyle };

// Writes moments as text, either in a locale's date and time styles or with a date-format
// pattern of Unicode Technical Standard #35. Setting styles drops a pattern and setting a
// pattern overrides the styles, until the next change. Not thread-safe; cheap to reuse.
class DateFormatter {
public:
    // An empty time zone identifier means the system's zone.
    explicit DateFormatter(const QString& localeIdentifier, const QString& timeZoneIdentifier = {});
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    QString localeIdentifier() const;
    void setLocaleIdentifier(const QString& identifier);
    void setDateStyle(DateStyle style);
    void setTimeStyle(DateStyle style);
    DateStyle dateStyle() const;
    DateStyle timeStyle() const;
    void setDateFormat(const QString& pattern);

    // Both styles none, or a pattern the formatter cannot use, give the empty text.
    QString string(const QDateTime& date) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Platform
