/*
 * Keeps the fields of an options macro in step with its macro string. readOwnFields parses the
 * attributes into members; the setters and list commands change the members first and then write
 * the touched attributes back. List commands work out the new marks from the old positions, store
 * the texts through writeOptions and then the marks through setDefaults, which keeps them sorted
 * and without repeats. The selection is not written to the macro, but it is moved or dropped along
 * with the options, so that it stays a valid position.
 */
#include "OptionsMacroEditorModel.h"

#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroValueText.h"
#include "Platform/Log.h"

#include <algorithm>

namespace Quillet {

namespace {
const QString kDefault = QStringLiteral("default");
const QString kMultiple = QStringLiteral("multiple");
const QString kChoiceType = QStringLiteral("choiceType");
const QString kSeparator = QStringLiteral("separator");
// The same text as the member's initial value in the header; change both together.
const QString kDefaultSeparator = QStringLiteral(", ");

// Positions count from 0, so the first option is stored under "name0".
QString nameKey(qsizetype position)
{
    return QStringLiteral("name") + QString::number(position);
}

// The pattern takes the piece that could not be read first and the whole attribute value second.
void logBadDefault(const char16_t* pattern, const QString& piece, const QString& value)
{
    Platform::Log::write(Platform::Log::format(pattern, {QVariant::fromValue(Platform::Private{piece}),
                                                         QVariant::fromValue(Platform::Private{value})}));
}
} // namespace

OptionsMacroEditorModel::OptionsMacroEditorModel(MacroEditorServices services, QObject* parent)
    : LabeledMacroEditorModel(MacroType::options, services, parent)
{
}

void OptionsMacroEditorModel::readOwnFields(const QString& macroString)
{
    (void)macroString;
    // Every field starts afresh, so nothing of the macro read before shows through.
    m_options.clear();
    m_defaults.clear();
    m_selected.reset();
    m_multiple = MacroValueText::readsAsTrue(attribute(kMultiple).value_or(QString()));
    m_choiceType = MultipleChoiseType::separator;
    m_separator = kDefaultSeparator;
    if (m_multiple) {
        // 1 and 2 choose the list types; another number, an unreadable text or a missing attribute
        // leaves the separator type set above.
        const std::optional<qint64> type = MacroValueText::integer(attribute(kChoiceType).value_or(QString()));
        if (type == 1)
            m_choiceType = MultipleChoiseType::bulletedList;
        else if (type == 2)
            m_choiceType = MultipleChoiseType::dashedList;
        m_separator = attribute(kSeparator).value_or(kDefaultSeparator);
    }
    // Reading ends at the first missing key: with name0, name1 and name3 present, two options are
    // read.
    for (qsizetype n = 0;; ++n) {
        const std::optional<QString> text = attribute(nameKey(n));
        if (!text)
            break;
        m_options.append(*text);
    }
    // Comes last, because the marks are checked against the options and the multiple flag.
    readDefaults();
}

void OptionsMacroEditorModel::readDefaults()
{
    const std::optional<QString> value = attribute(kDefault);
    if (m_options.isEmpty() || !value)
        return;
    if (!m_multiple) {
        // One position is expected here, and it is not compared with the number of options: a
        // value of 7 with three options is kept as mark 7, and no row shows as default.
        const std::optional<qint64> position = MacroValueText::integer(*value);
        if (!position)
            logBadDefault(u"ERROR: #48igH3 - %@ defaultValue: %@", *value, *value);
        else if (*position >= 0)
            m_defaults = {*position};
        return;
    }
    // Unreadable pieces are logged and skipped; negative, too large and repeated positions are
    // dropped silently. With three options "2,0,2,5" becomes the marks 0 and 2.
    for (const QString& piece : value->split(QLatin1Char(','))) {
        const std::optional<qint64> position = MacroValueText::integer(piece);
        if (!position)
            logBadDefault(u"ERROR: #FINJOn - %@ defaultValue: %@", piece, *value);
        else if (*position >= 0 && *position < m_options.size() && !m_defaults.contains(*position))
            m_defaults.append(*position);
    }
    std::sort(m_defaults.begin(), m_defaults.end());
}

void OptionsMacroEditorModel::setSelectedOptionIndex(std::optional<qsizetype> position)
{
    // A position outside the list selects nothing instead of the nearest option.
    if (position && !valid(position))
        position.reset();
    if (position == m_selected)
        return;
    m_selected = position;
    emit changed();
}

void OptionsMacroEditorModel::setMultipleChoice(bool on)
{
    if (on == m_multiple)
        return;
    // Set before writeDefaults runs, which picks its format by this flag. Switching off with marks
    // 1 and 3 keeps 1 and writes "1".
    m_multiple = on;
    writeAttribute(kMultiple, on ? QStringLiteral("1") : QStringLiteral("0"));
    // One choice keeps one mark, the lowest.
    if (!on && m_defaults.size() > 1)
        m_defaults = {m_defaults.first()};
    writeDefaults();
}

void OptionsMacroEditorModel::setMultipleChoiceType(MultipleChoiseType type)
{
    if (type == m_choiceType)
        return;
    m_choiceType = type;
    writeAttribute(kChoiceType, QString::number(qint64(type)));
}

void OptionsMacroEditorModel::setSeparator(const QString& separator)
{
    if (separator == m_separator)
        return;
    m_separator = separator;
    writeAttribute(kSeparator, separator);
}

void OptionsMacroEditorModel::setOptionText(qsizetype position, const QString& text)
{
    // The view passes -1 when no option is selected, and that is turned away here.
    if (!valid(position) || m_options.at(position) == text)
        return;
    m_options[position] = text;
    writeOptions();
}

void OptionsMacroEditorModel::setDefault(qsizetype position, bool on)
{
    if (!valid(position) || on == isDefault(position))
        return;
    if (on) {
        makeDefault(position);
        return;
    }
    // A radio button is not switched off by itself: another one takes the mark.
    if (!m_multiple)
        return;
    QList<qint64> defaults = m_defaults;
    defaults.removeAll(position);
    setDefaults(defaults);
}

bool OptionsMacroEditorModel::canMakeDefault(std::optional<qsizetype> position) const
{
    return valid(position) && !isDefault(*position);
}

bool OptionsMacroEditorModel::canMoveUp(std::optional<qsizetype> position) const
{
    return valid(position) && *position > 0;
}

bool OptionsMacroEditorModel::canMoveDown(std::optional<qsizetype> position) const
{
    return valid(position) && *position + 1 < m_options.size();
}

void OptionsMacroEditorModel::makeDefault(qsizetype position)
{
    if (!canMakeDefault(position))
        return;
    // With a single choice the list starts empty, so the new mark replaces the old one. With
    // several, marking 0 beside 2 appends it and setDefaults sorts the result to 0, 2.
    QList<qint64> defaults = m_multiple ? m_defaults : QList<qint64>{};
    defaults.append(position);
    setDefaults(defaults);
}

// Swaps two options together with their marks and selects the moved one at its new place. Moving
// the first option up asks for target -1 and does nothing, as does moving the last one down.
void OptionsMacroEditorModel::exchange(qsizetype position, qsizetype target)
{
    if (!valid(position) || !valid(target))
        return;
    m_options.swapItemsAt(position, target);
    m_selected = target;
    QList<qint64> defaults = m_defaults;
    // Both directions are handled in one pass, so a swapped mark is not swapped back. Exchanging 1
    // and 0 turns the marks 0, 2 into 1, 2.
    for (qint64& mark : defaults)
        mark = mark == position ? target : mark == target ? position : mark;
    writeOptions();
    setDefaults(defaults);
    emit changed();
}

void OptionsMacroEditorModel::removeOption(qsizetype position)
{
    if (!valid(position))
        return;
    // Dropped before the list shrinks: writeOptions emits changed, and a listener that looks up
    // the selected option must not find a position past the end.
    m_selected.reset();
    m_options.removeAt(position);
    // The removed option's mark goes with it; the marks above it move down with their options.
    QList<qint64> defaults;
    // Removing option 1 with marks 0, 1 and 3 leaves 0 and 2.
    for (const qint64 mark : m_defaults)
        if (mark != position)
            defaults.append(mark > position ? mark - 1 : mark);
    writeOptions();
    setDefaults(defaults);
    emit changed();
}

void OptionsMacroEditorModel::addOption()
{
    m_options.append(tr("New option"));
    writeOptions();
}

void OptionsMacroEditorModel::moveOptions(QList<qsizetype> sources, qsizetype destination)
{
    // Sorted, without repeats and within the list, so the counting and inserting below can rely on
    // the sources.
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    sources.removeIf([this](qsizetype source) { return !valid(source); });
    if (sources.isEmpty() || destination < 0 || destination > m_options.size())
        return;
    // The new order as old positions, so that the marks follow their options by position.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (!sources.contains(i))
            order.append(i);
    // The destination counts rows of the old list, but the sources have already left the order, so
    // those before it are subtracted. Moving row 0 of A B C D to destination 3 leaves 1, 2, 3 and
    // inserts at 2, which gives B C A D.
    const auto before = std::count_if(sources.cbegin(), sources.cend(), [&](qsizetype s) { return s < destination; });
    order.insert(destination - before, sources.size(), 0);
    std::copy(sources.cbegin(), sources.cend(), order.begin() + (destination - before));

    QStringList options;
    QList<qint64> defaults;
    for (qsizetype i = 0; i < order.size(); ++i) {
        options.append(m_options.at(order.at(i)));
        if (isDefault(order.at(i)))
            defaults.append(i);
    }
    // A single choice's mark beyond the list stays where it is.
    for (const qint64 mark : m_defaults)
        if (mark >= m_options.size())
            defaults.append(mark);
    // The order holds each old position once, so the selected one is found and its index is the
    // new position.
    if (m_selected)
        m_selected = order.indexOf(*m_selected);
    m_options = options;
    writeOptions();
    setDefaults(defaults);
    emit changed();
}

// Takes marks in any order. Nothing is written or emitted when the tidied list equals the present
// one.
void OptionsMacroEditorModel::setDefaults(QList<qint64> defaults)
{
    std::sort(defaults.begin(), defaults.end());
    defaults.erase(std::unique(defaults.begin(), defaults.end()), defaults.end());
    if (defaults == m_defaults)
        return;
    m_defaults = defaults;
    writeDefaults();
    emit changed();
}

void OptionsMacroEditorModel::writeDefaults()
{
    // Several marks are joined as "0,2", and no marks give an empty value. A single choice writes
    // its one position, or removes the attribute when there is none.
    QString value;
    if (m_multiple) {
        QStringList positions;
        for (const qint64 mark : m_defaults)
            positions.append(QString::number(mark));
        value = positions.join(QLatin1Char(','));
    } else if (m_defaults.isEmpty()) {
        // No mark left: a stale position would choose another option in advance.
        if (const std::optional<QString> removed = services().interpreter.removingAttribute(kDefault, macroString())) {
            setMacroStringQuietly(*removed);
            emit changed();
        }
        return;
    } else {
        value = QString::number(m_defaults.first());
    }
    // A missing attribute differs from an empty text too, so with several choices and no marks an
    // empty value is written.
    if (attribute(kDefault) != value)
        writeAttribute(kDefault, value);
}

void OptionsMacroEditorModel::writeOptions()
{
    // Each option under its own position, repeated texts too; unchanged values stay as written.
    for (qsizetype n = 0; n < m_options.size(); ++n)
        if (attribute(nameKey(n)) != m_options.at(n))
            writeAttribute(nameKey(n), m_options.at(n));
    // Clears keys left over from a longer list, until one has nothing to remove. After going from
    // four options to three, name3 is removed and name4 ends the loop. Left in place, name3 would
    // come back as an option at the next reading.
    for (qsizetype k = m_options.size();; ++k) {
        const std::optional<QString> removed = services().interpreter.removingAttribute(nameKey(k), macroString());
        if (!removed)
            break;
        setMacroStringQuietly(*removed);
    }
    emit changed();
}

} // namespace Quillet
