#include "ClipboardMacroEditorModel.h"

#include "Quillet/Macros/MacroValueText.h"
#include "Quillet/Navigation/SheetsModel2.h"

namespace Quillet {

namespace {
const QString kPasteText = QStringLiteral("pasteText");
const QString kSimpleForm = QStringLiteral("%clipboard%");
} // namespace

ClipboardMacroEditorModel::ClipboardMacroEditorModel(MacroEditorServices services, QObject* parent)
    : MacroEditorModel(MacroType::clipboard, services, parent)
{
}

void ClipboardMacroEditorModel::setPasteAsPlainText(bool plain)
{
    if (plain == m_pasteAsPlainText)
        return;
    m_pasteAsPlainText = plain;
    writeAttribute(kPasteText, plain ? QStringLiteral("1") : QStringLiteral("0"));
}

void ClipboardMacroEditorModel::readMacroStringFields(const QString& macroString)
{
    // Only the bare macro takes no arguments; it becomes the form that does. Any other text
    // stays as it is, so nothing around the macro is ever rewritten.
    if (macroString == kSimpleForm) {
        const QString argumentForm = QStringLiteral("%clipboard:clipboard%");
        setMacroStringQuietly(argumentForm);
        services().sheets.setOriginalMacroStringBeingEdited(argumentForm);
    }
    // Without the argument the macro pastes as it came, which the switch then shows.
    const std::optional<QString> value = attribute(kPasteText);
    m_pasteAsPlainText = value && MacroValueText::readsAsTrue(*value);
}

} // namespace Quillet
