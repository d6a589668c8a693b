#include "MacroEditorCommands.h"

#include "LabeledMacroEditorModel.h"
#include "Platform/Log.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroSnippet.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"

#include <QCoreApplication>

namespace Quillet::MacroEditorCommands {

LabeledSave labeledSaveDecision(std::optional<int> labelCount, bool editingToken, bool editedMacroCarriesLabel)
{
    if (!labelCount || *labelCount < 1)
        return {false, 1};
    if (!editingToken)
        return {true, *labelCount};
    const int count = *labelCount + (editedMacroCarriesLabel ? 0 : 1);
    return {count >= 2, count};
}

LabeledSave labeledSaveDecision(const LabeledMacroEditorModel& editor)
{
    const std::optional<LabeledMacro> current = editor.currentMacroLabel();
    const bool editingToken = editor.services().sheets.selectedMacroTextAttachment() != nullptr;
    return labeledSaveDecision(current ? std::optional<int>(current->numberOfMacrosWithSameLabel) : std::nullopt,
                               editingToken, editor.originalLabel() == editor.label());
}

QString saveTitle(int count)
{
    return count >= 2 ? QCoreApplication::translate("LabeledMacroEditorCommandsView", "Save all %n macros", nullptr, count)
                      : QCoreApplication::translate("LabeledMacroEditorCommandsView", "Save this macro");
}

JtSnippet* selectedSnippet(const MacroEditorServices& services)
{
    const QSet<JtSnippet*> selected = services.navigation.selectedSnippets();
    return selected.isEmpty() ? nullptr : *selected.begin();
}

namespace {

// The edited token, found by its place in the snippet; only while it still holds the string
// the editing started from, so that a text changed meanwhile never loses another macro.
int replaceEditedToken(MacroEditorModel& editor)
{
    const MacroEditorServices& services = editor.services();
    const std::shared_ptr<MacroTextAttachment> token = services.sheets.selectedMacroTextAttachment();
    const std::optional<QString>& original = services.sheets.originalMacroStringBeingEdited();
    MacroSnippet* snippet = services.interpreter.librarySnippet(selectedSnippet(services));
    if (!token || !token->location() || !snippet)
        return 0;
    bool holdsOriginal = false;
    for (const auto& found : snippet->attributedStringTextWithAttachmetns().attachments()) {
        const auto stored = found.attachment.payloadAs<MacroTextAttachment>();
        if (stored && found.position == *token->location())
            holdsOriginal = stored->type() == editor.macroType() &&
                            (!original || stored->macroString() == *original ||
                             stored->macroString() == token->macroString());
    }
    if (!holdsOriginal)
        return 0;
    return services.interpreter.replaceLabeledMacros(editor.macroString(), editor.macroType(), std::nullopt,
                                                     std::nullopt, token, {snippet});
}

void logNothingSaved(const MacroEditorModel& editor)
{
    Platform::Log::write(Platform::Log::format(u"ERROR: #mEdNone - no macro of type %@ took the edit",
                                               {rawValue(editor.macroType())}));
}

} // namespace

int saveLabeled(LabeledMacroEditorModel& editor, const LabeledSave& decision)
{
    const MacroEditorServices& services = editor.services();
    const QString saved = editor.macroString();
    const bool editingToken = services.sheets.selectedMacroTextAttachment() != nullptr;
    int count = 0;
    if (decision.labelWide)
        count += services.interpreter.replaceLabeledMacrosInAllSnippets(saved, editor.macroType(), editor.label(),
                                                                        std::nullopt);
    // The edited token too: typed over with another label, it is not yet among that label's.
    if (editingToken)
        count += replaceEditedToken(editor);
    else if (!decision.labelWide)
        count += services.interpreter.replaceLabeledMacrosInAllSnippets(
            saved, editor.macroType(), std::nullopt, services.sheets.originalMacroStringBeingEdited());
    if (count == 0) {
        logNothingSaved(editor);
        return 0;
    }
    if (editingToken)
        services.sheets.setSelectedMacroTextAttachment(nullptr);
    services.sheets.setMacroStringBeingEdited(saved);
    // The saved string is the one the editing goes on from, also when it was there already.
    editor.takeUp(saved);
    return count;
}

int saveUnlabeled(MacroEditorModel& editor)
{
    const MacroEditorServices& services = editor.services();
    const QString saved = editor.macroString();
    const int count = replaceEditedToken(editor);
    if (count == 0) {
        logNothingSaved(editor);
        return 0;
    }
    services.sheets.setOriginalMacroStringBeingEdited(saved);
    services.sheets.setSelectedMacroTextAttachment(nullptr);
    return count;
}

void cancel(const MacroEditorServices& services)
{
    services.sheets.setSelectedMacroTextAttachment(nullptr);
}

bool replaceWithLabel(LabeledMacroEditorModel& editor, const LabeledMacro& entry)
{
    const std::optional<QString> macroString =
        editor.services().interpreter.macroStringForLabel(entry.label, editor.macroType());
    if (!macroString) {
        Platform::Log::write(Platform::Log::format(
            u"ERROR: #RGHggbi - label %@, %@ macros in %@ snippets",
            {QVariant::fromValue(Platform::Private{entry.label}), entry.numberOfMacrosWithSameLabel, int(entry.snippets.size())}));
        return false;
    }
    editor.readMacroString(*macroString, true);
    return true;
}

} // namespace Quillet::MacroEditorCommands
