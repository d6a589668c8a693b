#include "TextFieldMacroEditorModel.h"

namespace Quillet {

namespace {
const QString kDefault = QStringLiteral("default");
}

TextFieldMacroEditorModel::TextFieldMacroEditorModel(MacroEditorServices services, QObject* parent)
    : LabeledMacroEditorModel(MacroType::textField, services, parent)
{
}

void TextFieldMacroEditorModel::setDefaultText(const QString& text)
{
    if (text == m_defaultText)
        return;
    m_defaultText = text;
    writeAttribute(kDefault, text);
}

void TextFieldMacroEditorModel::readOwnFields(const QString& macroString)
{
    (void)macroString;
    // A macro without a default starts its field empty, so the field shows what it fills in.
    m_defaultText = attribute(kDefault).value_or(QString());
}

} // namespace Quillet
