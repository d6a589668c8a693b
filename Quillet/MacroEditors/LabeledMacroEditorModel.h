#pragma once

#include "MacroEditorModel.h"
#include "Quillet/Macros/LabeledMacro.h"

#include <QList>

namespace Quillet {

// An editor of a macro that carries a label (its "name"): text field, options, date.
class LabeledMacroEditorModel : public MacroEditorModel {
    Q_OBJECT
public:
    using MacroEditorModel::MacroEditorModel;

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);
    // The label of the string the editing started from.
    const QString& originalLabel() const { return m_originalLabel; }
    // Every label in use for the type, read afresh at each load.
    const QList<LabeledMacro>& allLabelsOfType() const { return m_allLabelsOfType; }
    // The entry whose label is the typed one exactly; an empty label matches none.
    std::optional<LabeledMacro> currentMacroLabel() const;

    // Loads a macro string; with `takeLabel` the label field takes its "name" too. The
    // working copy becomes the string itself: reading writes nothing.
    void readMacroString(const QString& macroString, bool takeLabel);

protected:
    void readMacroStringFields(const QString& macroString) final { readMacroString(macroString, true); }
    // The type's own fields.
    virtual void readOwnFields(const QString& macroString) = 0;

private:
    QString m_label;
    QString m_originalLabel;
    QList<LabeledMacro> m_allLabelsOfType;
};

} // namespace Quillet
