/*
 * Holds the state of one answer in the fill-in form, starting from the arguments written in the
 * macro string. The constructor reads those arguments through the interpreter, and for options
 * macros it also builds the list of choices. After that the setters change the user's values and
 * send a signal only on a real change. The row title and the date parts are worked out on first
 * read and cached, which is sound because the macro string, type and label are const.
 */
#include "SnippetMacroReplacementAndPreviewViewMacro.h"

#include "JtSnippetMacroInterpreter.h"
#include "MacroValueText.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "PublishedValue.h"

#include <QTextStream>

namespace Quillet::SnippetMacroReplacementAndPreviewView {

Macro::Macro(MacroType type, const QString& macroString, const QString& label, const QList<TextRange>& ranges,
             JtSnippetMacroInterpreter* interpreter, QObject* parent)
    : QObject(parent), m_interpreter(interpreter ? *interpreter : JtSnippetMacroInterpreter::shared()),
      m_type(type), m_macroString(macroString), m_ranges(ranges), m_label(label)
{
    const QDateTime now = Platform::Dispatch::now();
    // A start value for every kind; only date macros move it by the offset in their arguments.
    m_userDate = now;
    switch (type) {
    case MacroType::date:
        m_userDate = m_interpreter.applyingDateMath(macroString, now);
        break;
    case MacroType::options:
        // Has to be set before readOptions, which parses the ticked indexes out of it.
        m_defaultText = value("default").value_or(QString());
        readOptions();
        break;
    default:
        m_defaultText = value("default").value_or(QString());
        m_userText = m_defaultText;
        break;
    }
}

std::optional<QString> Macro::value(const char* key) const
{
    return m_interpreter.attributeValue(QString::fromLatin1(key), m_macroString);
}

QList<qint64> Macro::defaultIndexes() const
{
    // Single choice takes the whole default as one number, so "0,2" ticks nothing here but gives 0
    // and 2 in multiple choice. The flag must therefore be read before this method is called.
    if (!m_isMultipleChoice) {
        const auto index = MacroValueText::integer(m_defaultText);
        return index ? QList<qint64>{*index} : QList<qint64>{};
    }
    QList<qint64> indexes;
    for (const QString& piece : m_defaultText.split(u',')) {
        // Pieces are not trimmed: in "0, 2" the second piece is " 2", which is logged and skipped
        // while 0 still counts.
        if (const auto index = MacroValueText::integer(piece))
            indexes.append(*index);
        else
            Platform::Log::write(
                Platform::Log::format(u"ERROR: #JI4RGUHh - %@ defaultValue: %@",
                                      {QVariant::fromValue(Platform::Private{piece}),
                                       QVariant::fromValue(Platform::Private{m_defaultText})}));
    }
    return indexes;
}

void Macro::readOptions()
{
    m_isMultipleChoice = MacroValueText::readsAsTrue(value("multiple").value_or(QString()));
    if (m_isMultipleChoice) {
        const auto choiceType = MacroValueText::integer(value("choiceType").value_or(QStringLiteral("0")));
        // A choiceType that is not a number compares unequal to both 1 and 2, so it falls back to
        // the separator like any other value.
        m_multipleChoiceType = choiceType == 1   ? MultipleChoiseType::bulletedList
                               : choiceType == 2 ? MultipleChoiseType::dashedList
                                                 : MultipleChoiseType::separator;
        if (m_multipleChoiceType == MultipleChoiseType::separator)
            m_separator = value("separator").value_or(QStringLiteral(", "));
    }
    // Indexes count the option keys, empty options included.
    const QList<qint64> checkedIndexes = defaultIndexes();
    // Stops at the first missing key: with name0, name1 and name3 only the first two are read.
    for (qint64 i = 0;; ++i) {
        const auto title =
            m_interpreter.attributeValue(QStringLiteral("name") + QString::number(i), m_macroString);
        if (!title)
            break;
        // Skips the entry but still uses up its number. With name0=A, name1 empty and name2=C,
        // default=2 ticks C although it is the second option in the list.
        if (title->isEmpty())
            continue;
        const QString shortened = MacroOption::shortened(*title);
        const bool checked = checkedIndexes.contains(i);
        // With several ticked options the last one ends up here; the multiple-choice text is built
        // from the options' own ticks instead.
        if (checked) {
            m_userOption = *title;
            m_shortenedOption = shortened;
        }
        m_options.append(new MacroOption(*title, shortened, checked, this));
    }
}

const QString& Macro::name() const
{
    // The cached title keeps the language of the first read.
    if (!m_name) {
        if (m_type == MacroType::key)
            m_name = m_interpreter.previewValue(m_macroString, MacroType::key);
        else
            m_name = m_label.isEmpty() ? title(m_type) : m_label;
    }
    return *m_name;
}

const Macro::DateComponents& Macro::dateComonents() const
{
    // A missing length compares unequal to "none", so a date macro without these arguments offers
    // both parts.
    if (!m_dateComponents)
        m_dateComponents = DateComponents{value("dateLength") != QStringLiteral("none"),
                                          value("timeLength") != QStringLiteral("none")};
    return *m_dateComponents;
}

void Macro::setOptionComontents(const QList<MacroOption*>& options)
{
    if (options == m_options)
        return;
    // Only dropped options that this object still owns are deleted, and only once control returns
    // to the event loop, so a handler still running on one stays valid. The new entries must not
    // be null, as each is reparented below.
    for (MacroOption* option : m_options)
        if (!options.contains(option) && option->parent() == this)
            option->deleteLater();
    m_options = options;
    for (MacroOption* option : m_options)
        option->setParent(this);
    emit optionComontentsChanged();
}

void Macro::setUserText(const QString& text)
{
    assignPublished(this, m_userText, text, &Macro::userTextChanged);
}

void Macro::setUserDate(const QDateTime& date)
{
    if (date == m_userDate)
        return;
    m_userDate = date;
    // The trace says that the date changed, never which date the user chose.
    QTextStream(stdout) << "Neues date: <private>" << Qt::endl;
    emit userDateChanged();
}

void Macro::setUserOption(const QString& option)
{
    // Leaves the shortened form and the options' ticks alone; a caller that changes the choice has
    // to update those itself.
    assignPublished(this, m_userOption, option, &Macro::userOptionChanged);
}

void Macro::setShortenedOption(const QString& option)
{
    assignPublished(this, m_shortenedOption, option, &Macro::shortenedOptionChanged);
}

QString Macro::description() const
{
    return QStringLiteral("<Quillet::SnippetMacroReplacementAndPreviewView::Macro: type = ") +
           rawValue(m_type) + QStringLiteral(" name = ") + name() + u'>';
}

} // namespace Quillet::SnippetMacroReplacementAndPreviewView
