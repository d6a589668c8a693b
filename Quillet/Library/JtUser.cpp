/*
 * Keeps the running totals of characters and minutes saved by expansions, and words them for the
 * user. The values live in the managed object's attributes and are read and written by name, with
 * zero for a missing one. Expansions and merged duplicates both add through a sum that stops at
 * the limits of 64 bits, and savedTimeSentence turns the minutes into a duration text.
 */
#include "JtUser.h"

#include "Platform/Dates/DurationFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quillet {

namespace {

// Two values can overflow only when both have the same sign, so the sign of b tells which limit
// was passed: the maximum plus 1 stays the maximum, the minimum plus -1 stays the minimum.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

JtUser::JtUser(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

qint64 JtUser::savedChars() const { return integerValue(u"savedChars").value_or(0); }
void JtUser::setSavedChars(qint64 characters) { setValue(u"savedChars", characters); }
double JtUser::savedMinutes() const { return doubleValue(u"savedMinutes").value_or(0.0); }
void JtUser::setSavedMinutes(double minutes) { setValue(u"savedMinutes", minutes); }
qint64 JtUser::wordsPerMinute() const { return integerValue(u"wordsPerMinute").value_or(0); }
void JtUser::setWordsPerMinute(qint64 words) { setValue(u"wordsPerMinute", words); }

void JtUser::addSavedCharacters(qint64 characters, double minutes)
{
    setSavedChars(saturatingAdd(savedChars(), characters));
    setSavedMinutes(savedMinutes() + minutes);
}

// Changes this record alone; the duplicate is read and left for the caller to remove. Rates of 40
// and 60 give 60, and a value of 70000 would be cut to 32767.
void JtUser::mergeDuplicate(const JtUser& other)
{
    setSavedChars(saturatingAdd(savedChars(), other.savedChars()));
    setSavedMinutes(savedMinutes() + other.savedMinutes());
    // The field holds 16 bits in the stored format.
    const qint64 words = std::clamp<qint64>(std::max(wordsPerMinute(), other.wordsPerMinute()),
                                            std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    setWordsPerMinute(words);
}

// Seventeen significant digits are enough to tell any two doubles apart.
QString JtUser::description() const
{
    return QStringLiteral("<JtUser: savedMinutes = ") + QString::number(savedMinutes(), 'g', 17)
           + QStringLiteral(" savedChars = ") + QString::number(savedChars()) + QStringLiteral(">");
}

QString JtUser::savedTimeSentence(bool useYou) const
{
    // The test is made on the product with 60, because a huge but finite count of minutes can
    // still become infinite in seconds.
    const double minutes = savedMinutes();
    // A negative or non-numeric count can only come from a damaged record: nothing was saved.
    if (minutes == 0.0 || !std::isfinite(minutes * 60.0) || minutes < 0)
        return QCoreApplication::translate("JtUser", "You haven't used any of your snippets yet.");
    const double seconds = minutes * 60.0;
    using Unit = Platform::DurationUnit;
    // The units follow the size: 0.5 minutes is 30 seconds and shows seconds only; 45 minutes is
    // 2700 seconds and may use hours, minutes and seconds; 90 minutes is 5400 seconds and drops
    // the seconds in favour of days. Exactly 60 and 3600 belong to the larger group.
    QList<Unit> units;
    if (seconds < 60)
        units = {Unit::Second};
    else if (seconds < 3600)
        units = {Unit::Hour, Unit::Minute, Unit::Second};
    else
        units = {Unit::Day, Unit::Hour, Unit::Minute};
    const QString duration = Platform::formatDuration(seconds, units);
    const QString sentence = useYou ? QCoreApplication::translate("JtUser", "You have saved %1 of typing with Quillet.")
                                    : QCoreApplication::translate("JtUser", "I have saved %1 of typing with Quillet.");
    return sentence.arg(duration);
}

} // namespace Quillet
