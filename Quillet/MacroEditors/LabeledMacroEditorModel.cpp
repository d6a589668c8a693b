#include "LabeledMacroEditorModel.h"

#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Navigation/SheetsModel2.h"

#include <algorithm>

namespace Quillet {

namespace {
const QString kName = QStringLiteral("name");
}

void LabeledMacroEditorModel::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    writeAttribute(kName, label);
}

std::optional<LabeledMacro> LabeledMacroEditorModel::currentMacroLabel() const
{
    if (m_label.isEmpty())
        return std::nullopt;
    const auto it = std::find_if(m_allLabelsOfType.cbegin(), m_allLabelsOfType.cend(),
                                 [this](const LabeledMacro& macro) { return macro.label == m_label; });
    return it == m_allLabelsOfType.cend() ? std::nullopt : std::optional<LabeledMacro>(*it);
}

void LabeledMacroEditorModel::readMacroString(const QString& macroString, bool takeLabel)
{
    JtSnippetMacroInterpreter& interpreter = services().interpreter;
    setMacroStringQuietly(macroString);
    if (takeLabel)
        m_label = interpreter.attributeValue(kName, macroString).value_or(QString());
    const std::optional<QString>& original = services().sheets.originalMacroStringBeingEdited();
    m_originalLabel = original ? interpreter.attributeValue(kName, *original).value_or(QString()) : QString();
    m_allLabelsOfType = interpreter.labeledMacros(macroType());
    readOwnFields(macroString);
    emit changed();
}

} // namespace Quillet
