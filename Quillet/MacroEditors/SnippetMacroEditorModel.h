#pragma once

#include "MacroEditorModel.h"
#include "Quillet/Library/JtSnippet.h"

#include <QList>
#include <QPointer>

namespace Quillet {

// The snippet macro: the abbreviation of the snippet it inserts ("abbreviation"). Offers the
// snippets in use that have an abbreviation, never the snippet being edited itself.
class SnippetMacroEditorModel : public MacroEditorModel {
    Q_OBJECT
public:
    explicit SnippetMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    // Read again at each load.
    const QList<JtSnippet*>& snippetsWithAbbreviation() const { return m_snippets; }
    // The chosen snippet; null for "none" (also when the macro names no offered snippet).
    JtSnippet* selectedSnippetWithAbbreviation() const { return m_selected; }
    void setSelectedSnippetWithAbbreviation(JtSnippet* snippet);

protected:
    void readMacroStringFields(const QString& macroString) override;

private:
    QList<JtSnippet*> m_snippets;
    QPointer<JtSnippet> m_selected;
};

} // namespace Quillet
