#pragma once

#include "MacroType.h"
#include "MultipleChoiseType.h"
#include "SnippetMacroReplacementAndPreviewViewMacroOption.h"
#include "TextRange.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace Quillet {
class JtSnippetMacroInterpreter;
}

namespace Quillet::SnippetMacroReplacementAndPreviewView {

// One answer of the fill-in form: a macro, or the macros that share its label, with the
// values the user gives. The starting values come from the macro's own arguments.
class Macro : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString userText READ userText WRITE setUserText NOTIFY userTextChanged)
    Q_PROPERTY(QDateTime userDate READ userDate WRITE setUserDate NOTIFY userDateChanged)
    Q_PROPERTY(QString userOption READ userOption WRITE setUserOption NOTIFY userOptionChanged)
    Q_PROPERTY(
        QString shortenedOption READ shortenedOption WRITE setShortenedOption NOTIFY shortenedOptionChanged)
public:
    // Which parts of a date the date control offers.
    struct DateComponents {
        bool date = false;
        bool hourAndMinute = false;
        bool operator==(const DateComponents&) const = default;
    };

    // `interpreter` reads the arguments; null: the shared one.
    Macro(MacroType type, const QString& macroString, const QString& label, const QList<TextRange>& ranges,
          JtSnippetMacroInterpreter* interpreter = nullptr, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    MacroType type() const { return m_type; }
    const QString& macroString() const { return m_macroString; }
    const QList<TextRange>& rangesInSnippetString() const { return m_ranges; }
    // Another place of the text that this answer fills.
    void appendRange(const TextRange& range) { m_ranges.append(range); }
    const QString& label() const { return m_label; }
    // The title of the macro's row: computed on first read and kept.
    const QString& name() const;
    const QString& defaultText() const { return m_defaultText; }
    bool isMultipleChoice() const { return m_isMultipleChoice; }
    const QString& separator() const { return m_separator; }
    MultipleChoiseType multipleChoiceType() const { return m_multipleChoiceType; }
    const DateComponents& dateComonents() const;
    // Owned by this object, in the order of the macro's option names.
    const QList<MacroOption*>& optionComontents() const { return m_options; }
    void setOptionComontents(const QList<MacroOption*>& options);

    const QString& userText() const { return m_userText; }
    void setUserText(const QString& text);
    const QDateTime& userDate() const { return m_userDate; }
    void setUserDate(const QDateTime& date);
    const QString& userOption() const { return m_userOption; }
    void setUserOption(const QString& option);
    const QString& shortenedOption() const { return m_shortenedOption; }
    void setShortenedOption(const QString& option);

    QString description() const;

signals:
    void userTextChanged();
    void userDateChanged();
    void userOptionChanged();
    void shortenedOptionChanged();
    void optionComontentsChanged();

private:
    void readOptions();
    QList<qint64> defaultIndexes() const;
    std::optional<QString> value(const char* key) const;

    JtSnippetMacroInterpreter& m_interpreter;
    const QUuid m_id = QUuid::createUuid();
    const MacroType m_type;
    const QString m_macroString;
    QList<TextRange> m_ranges;
    const QString m_label;
    mutable std::optional<QString> m_name;
    QString m_defaultText;
    QString m_userText;
    QDateTime m_userDate;
    QString m_userOption;
    QString m_shortenedOption;
    bool m_isMultipleChoice = false;
    QString m_separator;
    MultipleChoiseType m_multipleChoiceType = MultipleChoiseType::separator;
    mutable std::optional<DateComponents> m_dateComponents;
    QList<MacroOption*> m_options;
};

// Answers are equal, and ordered, by their macro strings.
inline bool operator==(const Macro& a, const Macro& b)
{
    return a.macroString() == b.macroString();
}
inline bool operator<(const Macro& a, const Macro& b)
{
    return a.macroString() < b.macroString();
}

} // namespace Quillet::SnippetMacroReplacementAndPreviewView
