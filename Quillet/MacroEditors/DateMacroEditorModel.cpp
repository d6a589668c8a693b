/*
 * Turns the attributes of a date macro into typed fields and writes edits back as attribute text.
 * readOwnFields fills the fields directly; from then on a setter compares, stores the new value
 * and hands its text form to writeAttribute. The enums travel as raw strings from tables indexed
 * by enumerator, and reading searches those same strings, so both directions agree.
 * customFormatIsEmpty feeds canSave and holds back saving while a selected custom part has no
 * pattern.
 */
#include "DateMacroEditorModel.h"

#include "Quillet/Macros/MacroValueText.h"

#include <QCoreApplication>

namespace Quillet {

namespace {
const QString kDateLength = QStringLiteral("dateLength");
const QString kTimeLength = QStringLiteral("timeLength");
const QString kDateFormat = QStringLiteral("dateFormat");
const QString kTimeFormat = QStringLiteral("timeFormat");
const QString kMath = QStringLiteral("math");
const QString kMathType = QStringLiteral("mathType");
const QString kShowPicker = QStringLiteral("showPicker");

// Searches the enum's cases for the one whose rawValue equals the text, which makes it the exact
// inverse of rawValue. The match is case-sensitive: "short" gives shortStyle, while "Short" and
// empty text give nothing.
template <typename Enum> std::optional<Enum> fromRaw(const QString& raw)
{
    for (const Enum value : EnumCases<Enum>::all)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

QString translated(const char* text)
{
    return QCoreApplication::translate("DateMacroEditor", text);
}
} // namespace

QString rawValue(DateAndTimeMacroDateFormat format)
{
    // Indexed by the enumerator's integer, so the order must match the enum: shortStyle is 2 and
    // gives "short". A new enumerator needs an entry at the same place here and in title(), and a
    // place in EnumCases to be found when reading.
    static const char* const raw[] = {"none", "custom", "short", "medium", "long", "full"};
    return QString::fromLatin1(raw[int(format)]);
}

QString rawValue(DateAndTimeMacroMathType type)
{
    static const char* const raw[] = {"seconds", "minutes", "hours", "days", "months", "years"};
    return QString::fromLatin1(raw[int(type)]);
}

QString title(DateAndTimeMacroDateFormat format)
{
    // QT_TRANSLATE_NOOP just marks the strings for extraction; the lookup happens in translated()
    // on each call. The context named here must equal the one used there, or the translation is
    // not found.
    static const char* const titles[] = {QT_TRANSLATE_NOOP("DateMacroEditor", "None"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Custom"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Short"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Medium"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Long"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Full")};
    return translated(titles[int(format)]);
}

QString title(DateAndTimeMacroMathType type)
{
    static const char* const titles[] = {QT_TRANSLATE_NOOP("DateMacroEditor", "Seconds"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Minutes"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Hours"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Days"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Months"),
                                         QT_TRANSLATE_NOOP("DateMacroEditor", "Years")};
    return translated(titles[int(type)]);
}

std::optional<DateAndTimeMacroDateFormat> dateFormatFromRawValue(const QString& raw)
{
    return fromRaw<DateAndTimeMacroDateFormat>(raw);
}

std::optional<DateAndTimeMacroMathType> mathTypeFromRawValue(const QString& raw)
{
    return fromRaw<DateAndTimeMacroMathType>(raw);
}

DateMacroEditorModel::DateMacroEditorModel(MacroEditorServices services, QObject* parent)
    : LabeledMacroEditorModel(MacroType::date, services, parent)
{
}

// Assigns the fields directly instead of calling the setters, so reading writes no attribute back.
// All seven fields get a value, which keeps settings of a previously read macro from lingering.
void DateMacroEditorModel::readOwnFields(const QString& macroString)
{
    (void)macroString;
    const auto text = [this](const QString& key) { return attribute(key).value_or(QString()); };
    // A missing attribute arrives as empty text, which matches no raw value, so it falls back to
    // none just as an unknown word does.
    m_dateFormat = dateFormatFromRawValue(text(kDateLength)).value_or(DateAndTimeMacroDateFormat::none);
    m_timeFormat = dateFormatFromRawValue(text(kTimeLength)).value_or(DateAndTimeMacroDateFormat::none);
    m_customDate = text(kDateFormat);
    m_customTime = text(kTimeFormat);
    // A missing amount is read as "0", and text that is no integer also ends as 0.
    m_math = MacroValueText::integer(attribute(kMath).value_or(QStringLiteral("0"))).value_or(0);
    m_mathType = mathTypeFromRawValue(text(kMathType)).value_or(DateAndTimeMacroMathType::days);
    m_showPicker = MacroValueText::readsAsTrue(text(kShowPicker));
}

// Leaves the custom pattern alone: going from custom to short and back finds the earlier pattern
// still in place.
void DateMacroEditorModel::setSelectedDateFormat(DateAndTimeMacroDateFormat format)
{
    if (format == m_dateFormat)
        return;
    m_dateFormat = format;
    writeAttribute(kDateLength, rawValue(format));
}

void DateMacroEditorModel::setSelectedTimeFormat(DateAndTimeMacroDateFormat format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    writeAttribute(kTimeLength, rawValue(format));
}

void DateMacroEditorModel::setCustomDateFormat(const QString& format)
{
    if (format == m_customDate)
        return;
    m_customDate = format;
    writeAttribute(kDateFormat, format);
}

void DateMacroEditorModel::setCustomTimeFormat(const QString& format)
{
    if (format == m_customTime)
        return;
    m_customTime = format;
    writeAttribute(kTimeFormat, format);
}

// Takes any amount, negative or beyond stepperLimit; the limit binds stepMathValue alone.
void DateMacroEditorModel::setMathValue(qint64 value)
{
    if (value == m_math)
        return;
    m_math = value;
    writeAttribute(kMath, QString::number(value));
}

// Uses just the sign of direction. A typed 5000 does not move up, but steps down to 4999; at 1000
// a step up does nothing.
void DateMacroEditorModel::stepMathValue(int direction)
{
    // Compared before adding, so that no amount, however large, overflows.
    if (direction > 0 && m_math < stepperLimit)
        setMathValue(m_math + 1);
    else if (direction < 0 && m_math > -stepperLimit)
        setMathValue(m_math - 1);
}

void DateMacroEditorModel::setSelectedMathType(DateAndTimeMacroMathType type)
{
    if (type == m_mathType)
        return;
    m_mathType = type;
    writeAttribute(kMathType, rawValue(type));
}

void DateMacroEditorModel::setShowPicker(bool on)
{
    if (on == m_showPicker)
        return;
    m_showPicker = on;
    writeAttribute(kShowPicker, on ? QStringLiteral("1") : QStringLiteral("0"));
}

// An empty pattern counts only while its part is set to custom, so an unused one under "short"
// does not block saving. One empty custom part is enough to block it, even if the other is filled.
bool DateMacroEditorModel::customFormatIsEmpty() const
{
    return (m_dateFormat == DateAndTimeMacroDateFormat::custom && m_customDate.isEmpty()) ||
           (m_timeFormat == DateAndTimeMacroDateFormat::custom && m_customTime.isEmpty());
}

} // namespace Quillet
