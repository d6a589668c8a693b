#pragma once

#include "MacroEditorModel.h"

namespace Quillet {

// The clipboard macro: whether the clipboard goes in as plain text ("pasteText").
class ClipboardMacroEditorModel : public MacroEditorModel {
    Q_OBJECT
public:
    explicit ClipboardMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    bool pasteAsPlainText() const { return m_pasteAsPlainText; }
    void setPasteAsPlainText(bool plain);

protected:
    void readMacroStringFields(const QString& macroString) override;

private:
    bool m_pasteAsPlainText = false;
};

} // namespace Quillet
