#pragma once

#include "LabeledMacroEditorModel.h"

namespace Quillet {

// The text-field macro: its label and its default text ("default").
class TextFieldMacroEditorModel : public LabeledMacroEditorModel {
    Q_OBJECT
public:
    explicit TextFieldMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    const QString& defaultText() const { return m_defaultText; }
    void setDefaultText(const QString& text);

protected:
    void readOwnFields(const QString& macroString) override;

private:
    QString m_defaultText;
};

} // namespace Quillet
