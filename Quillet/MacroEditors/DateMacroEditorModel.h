#pragma once

#include "LabeledMacroEditorModel.h"
#include "Quillet/Values/EnumCases.h"

namespace Quillet {

// The style of the date part or the time part of a date macro.
enum class DateAndTimeMacroDateFormat { none, custom, shortStyle, medium, longStyle, full };
// The unit of the date arithmetic.
enum class DateAndTimeMacroMathType { seconds, minutes, hours, days, months, years };

template <> struct EnumCases<DateAndTimeMacroDateFormat> {
    static constexpr std::array all{DateAndTimeMacroDateFormat::none,       DateAndTimeMacroDateFormat::custom,
                                    DateAndTimeMacroDateFormat::shortStyle, DateAndTimeMacroDateFormat::medium,
                                    DateAndTimeMacroDateFormat::longStyle,  DateAndTimeMacroDateFormat::full};
};
template <> struct EnumCases<DateAndTimeMacroMathType> {
    static constexpr std::array all{DateAndTimeMacroMathType::seconds, DateAndTimeMacroMathType::minutes,
                                    DateAndTimeMacroMathType::hours,   DateAndTimeMacroMathType::days,
                                    DateAndTimeMacroMathType::months,  DateAndTimeMacroMathType::years};
};

QString rawValue(DateAndTimeMacroDateFormat format);
QString rawValue(DateAndTimeMacroMathType type);
QString title(DateAndTimeMacroDateFormat format);
QString title(DateAndTimeMacroMathType type);
// Exactly one of the raw values, else nothing.
std::optional<DateAndTimeMacroDateFormat> dateFormatFromRawValue(const QString& raw);
std::optional<DateAndTimeMacroMathType> mathTypeFromRawValue(const QString& raw);

// The date macro: a style or a custom format for the date part ("dateLength", "dateFormat")
// and the time part ("timeLength", "timeFormat"), a shift ("math", "mathType") and whether
// to ask for a date at insertion ("showPicker"). Each key is read on its own; a key that is
// missing or holds no valid value leaves its field at its initial value.
class DateMacroEditorModel : public LabeledMacroEditorModel {
    Q_OBJECT
public:
    // The stepper's range; a typed amount may lie beyond it.
    static constexpr qint64 stepperLimit = 1000;

    explicit DateMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    DateAndTimeMacroDateFormat selectedDateFormat() const { return m_dateFormat; }
    DateAndTimeMacroDateFormat selectedTimeFormat() const { return m_timeFormat; }
    const QString& customDateFormat() const { return m_customDate; }
    const QString& customTimeFormat() const { return m_customTime; }
    qint64 mathValue() const { return m_math; }
    DateAndTimeMacroMathType selectedMathType() const { return m_mathType; }
    bool showPicker() const { return m_showPicker; }

    void setSelectedDateFormat(DateAndTimeMacroDateFormat format);
    void setSelectedTimeFormat(DateAndTimeMacroDateFormat format);
    void setCustomDateFormat(const QString& format);
    void setCustomTimeFormat(const QString& format);
    void setMathValue(qint64 value);
    // One step of the stepper, which stops at its limits.
    void stepMathValue(int direction);
    void setSelectedMathType(DateAndTimeMacroMathType type);
    void setShowPicker(bool on);

    // A custom part whose format is empty would insert nothing: the editor says so and does
    // not save it.
    bool customFormatIsEmpty() const;
    bool canSave() const override { return !customFormatIsEmpty(); }

protected:
    void readOwnFields(const QString& macroString) override;

private:
    DateAndTimeMacroDateFormat m_dateFormat = DateAndTimeMacroDateFormat::none;
    DateAndTimeMacroDateFormat m_timeFormat = DateAndTimeMacroDateFormat::none;
    QString m_customDate;
    QString m_customTime;
    qint64 m_math = 0;
    DateAndTimeMacroMathType m_mathType = DateAndTimeMacroMathType::days;
    bool m_showPicker = false;
};

} // namespace Quillet
