#pragma once

#include "MacroEditorModel.h"
#include "Quillet/Macros/KeyCombination.h"
#include "Quillet/Macros/SpecialKeyMacroValue.h"

namespace Quillet {

// The key macro: one special key ("value") or a key combination ("code" and "modFlags" with
// an empty "value"). What the controls show is what a save writes: a mode whose control
// holds nothing that the working copy has cannot be saved, and nothing is ever written for
// a cleared recorder (key code 0 would press a key of its own).
class KeyMacroEditorModel : public MacroEditorModel {
    Q_OBJECT
public:
    explicit KeyMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    bool useKeyCombination() const { return m_useKeyCombination; }
    // Only what is shown; the copy changes with a key or a recorded combination.
    void setUseKeyCombination(bool combination);

    // None when the macro names a key that is not one of the special keys.
    std::optional<SpecialKeyMacroValue> selectedSpecialKey() const { return m_specialKey; }
    void setSelectedSpecialKey(SpecialKeyMacroValue key);
    // The text of a "value" that names no special key.
    const QString& unknownValue() const { return m_unknownValue; }

    // None while the recorder is empty or the stored combination cannot be read.
    const std::optional<KeyCombination>& combination() const { return m_combination; }
    // A recorded combination, or none when the recorder was cleared.
    void setRecordedCombination(const std::optional<KeyCombination>& combination);
    // The stored combination is there but unreadable (negative flags, not a number).
    bool combinationIsUnknown() const { return m_combinationIsUnknown; }

    bool canSave() const override;

protected:
    void readMacroStringFields(const QString& macroString) override;

private:
    bool copyIsCombination() const;

    bool m_useKeyCombination = false;
    std::optional<SpecialKeyMacroValue> m_specialKey;
    QString m_unknownValue;
    std::optional<KeyCombination> m_combination;
    bool m_combinationIsUnknown = false;
};

} // namespace Quillet
