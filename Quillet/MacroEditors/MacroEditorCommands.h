#pragma once

#include "MacroEditorServices.h"
#include "Quillet/Macros/LabeledMacro.h"
#include "Quillet/Macros/MacroType.h"

#include <QString>
#include <optional>

namespace Quillet {

class JtSnippet;
class LabeledMacroEditorModel;
class MacroEditorModel;

// What the command bars decide and do.
namespace MacroEditorCommands {

// How a labeled bar saves: the macro alone or every macro carrying the label, and how many
// macros that rewrites (the edited one counted).
struct LabeledSave {
    bool labelWide = false;
    int count = 1;
    friend bool operator==(const LabeledSave&, const LabeledSave&) = default;
};

// `labelCount`: how many macros of the type carry the typed label (none when no macro does).
// `editingToken`: a token of the snippet editor is being edited; else the Labeled Macros
// section, where an existing label is always saved label-wide. `editedMacroCarriesLabel`:
// the edited macro is stored with that label, so it is among the counted ones.
LabeledSave labeledSaveDecision(std::optional<int> labelCount, bool editingToken, bool editedMacroCarriesLabel);
LabeledSave labeledSaveDecision(const LabeledMacroEditorModel& editor);
// "Save all N macros" for two or more, else "Save this macro".
QString saveTitle(int count);

// The snippet whose token is edited: the first one selected, or null.
JtSnippet* selectedSnippet(const MacroEditorServices& services);

// Writes the labeled editor's copy as `decision` says; gives how many macros took it. On
// success the token's sheet closes and the saved string becomes the one being edited; when
// nothing took it the editor stays as it is and the failure is logged.
int saveLabeled(LabeledMacroEditorModel& editor, const LabeledSave& decision);
// The same for the unlabeled bar: only the edited token takes the copy.
int saveUnlabeled(MacroEditorModel& editor);
// Closes the token's sheet; nothing is written.
void cancel(const MacroEditorServices& services);
// "Replace with": loads the macro string of another label; false (logged) when no macro
// carries it any more.
bool replaceWithLabel(LabeledMacroEditorModel& editor, const LabeledMacro& entry);

} // namespace MacroEditorCommands
} // namespace Quillet
