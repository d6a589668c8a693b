/*
 * Edits a key macro that holds either a special key in "value" or a combination in "code" and
 * "modFlags". An empty "value" is what marks a combination. The chosen mode, m_useKeyCombination,
 * is separate from what the attributes hold: switching it writes nothing, and canSave waits until
 * both agree.
 */
#include "KeyMacroEditorModel.h"

#include "Quillet/Macros/MacroValueText.h"

namespace Quillet {

namespace {
const QString kValue = QStringLiteral("value");
const QString kCode = QStringLiteral("code");
const QString kModFlags = QStringLiteral("modFlags");

std::optional<SpecialKeyMacroValue> specialKey(const QString& raw)
{
    for (const SpecialKeyMacroValue key : EnumCases<SpecialKeyMacroValue>::all)
        if (rawValue(key) == raw)
            return key;
    return std::nullopt;
}

// A stored number that can stand in a combination: decimal, not negative.
std::optional<qint64> storedNumber(const std::optional<QString>& text)
{
    const std::optional<qint64> number = MacroValueText::integer(text.value_or(QStringLiteral("0")));
    return number && *number >= 0 ? number : std::nullopt;
}
} // namespace

KeyMacroEditorModel::KeyMacroEditorModel(MacroEditorServices services, QObject* parent)
    : MacroEditorModel(MacroType::key, services, parent)
{
}

// No attribute changes here, so changed is emitted by hand.
void KeyMacroEditorModel::setUseKeyCombination(bool combination)
{
    if (combination == m_useKeyCombination)
        return;
    m_useKeyCombination = combination;
    emit changed();
}

void KeyMacroEditorModel::setSelectedSpecialKey(SpecialKeyMacroValue key)
{
    // The same key is still written when "value" is empty: recording a combination empties it but
    // leaves m_specialKey set, and choosing that key again must bring it back.
    if (m_specialKey == key && !copyIsCombination())
        return;
    m_specialKey = key;
    m_unknownValue.clear();
    writeAttribute(kValue, rawValue(key));
}

void KeyMacroEditorModel::setRecordedCombination(const std::optional<KeyCombination>& combination)
{
    if (combination == m_combination && !m_combinationIsUnknown)
        return;
    m_combination = combination;
    m_combinationIsUnknown = false;
    // Clearing writes no attribute; the missing combination alone makes canSave false in
    // combination mode.
    if (!combination) {
        emit changed();
        return;
    }
    // Both numbers always: a combination is its key and its flags together.
    writeAttribute(kModFlags, QString::number(combination->modFlags));
    writeAttribute(kCode, QString::number(combination->code));
    // The empty value turns the macro into a combination, and it comes last, once both numbers are
    // in place.
    writeAttribute(kValue, QString());
}

// Judges the attributes, not the chosen mode; a missing "value" counts as empty.
bool KeyMacroEditorModel::copyIsCombination() const
{
    return attribute(kValue).value_or(QString()).isEmpty();
}

bool KeyMacroEditorModel::canSave() const
{
    if (m_useKeyCombination)
        return copyIsCombination() && m_combination.has_value();
    return !copyIsCombination() && m_specialKey.has_value();
}

void KeyMacroEditorModel::readMacroStringFields(const QString& macroString)
{
    (void)macroString;
    // A reused editor starts from nothing: no field of the last macro shows through.
    m_specialKey.reset();
    m_unknownValue.clear();
    m_combination.reset();
    m_combinationIsUnknown = false;
    const QString value = attribute(kValue).value_or(QString());
    m_useKeyCombination = value.isEmpty();
    if (!m_useKeyCombination) {
        // A name that matches no known key is kept in m_unknownValue, and canSave stays false
        // until a known one is chosen.
        m_specialKey = specialKey(value);
        if (!m_specialKey)
            m_unknownValue = value;
        return;
    }
    // A missing number counts as 0, so a macro with neither gives the combination 0, 0. A negative
    // or unreadable one, such as -1, makes the whole combination unknown.
    const std::optional<qint64> flags = storedNumber(attribute(kModFlags));
    const std::optional<qint64> code = storedNumber(attribute(kCode));
    if (flags && code)
        m_combination = KeyCombination{*code, *flags};
    else
        m_combinationIsUnknown = true;
}

} // namespace Quillet
