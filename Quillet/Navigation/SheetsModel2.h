#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Quillet {

class MacroTextAttachment;

// The macro token being edited in the macro editor sheet, and the macro string that the macro
// editors and the labeled-macro list work on.
class SheetsModel2 : public QObject {
    Q_OBJECT
public:
    // `labeledMacrosSelected` tells whether the sidebar shows the "Labeled Macros" entry; its
    // list then owns the macro string, and a cleared selection there keeps it.
    explicit SheetsModel2(std::function<bool()> labeledMacrosSelected = {}, QObject* parent = nullptr);
    static SheetsModel2& shared();
    void setLabeledMacrosSelected(std::function<bool()> labeledMacrosSelected);

    const std::shared_ptr<MacroTextAttachment>& selectedMacroTextAttachment() const { return m_attachment; }
    // A token also makes its macro string the one being edited; none leaves that string.
    void setSelectedMacroTextAttachment(std::shared_ptr<MacroTextAttachment> attachment);
    const std::optional<QString>& originalMacroStringBeingEdited() const { return m_original; }
    void setOriginalMacroStringBeingEdited(std::optional<QString> macroString);
    const std::optional<QString>& macroStringBeingEdited() const { return m_macroString; }
    void setMacroStringBeingEdited(std::optional<QString> macroString);

signals:
    void selectedMacroTextAttachmentChanged();
    void originalMacroStringBeingEditedChanged();
    void macroStringBeingEditedChanged();

private:
    std::function<bool()> m_labeledMacrosSelected;
    std::shared_ptr<MacroTextAttachment> m_attachment;
    std::optional<QString> m_original;
    std::optional<QString> m_macroString;
};

} // namespace Quillet
