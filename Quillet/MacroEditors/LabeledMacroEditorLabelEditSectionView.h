#pragma once

#include "Quillet/Macros/LabeledMacro.h"

#include <QLocale>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace Quillet {

class LabeledMacroEditorModel;
class SecondaryLabel;

// The first section of a labeled editor: the label field with its explanation, and a notice
// when other macros carry the typed label already.
class LabeledMacroEditorLabelEditSectionView : public QWidget {
    Q_OBJECT
public:
    LabeledMacroEditorLabelEditSectionView(LabeledMacroEditorModel& editor, QWidget* parent = nullptr);

    // The notice for the typed label, or none: only after an edit, and only for a label that
    // two or more macros carry.
    static std::optional<QString> labelExistsNotice(const QString& label, const std::optional<LabeledMacro>& current,
                                                    bool macroHasChanged, const QLocale& locale = QLocale());
    static QString labelHelpText();

    QLineEdit* field() const { return m_field; }
    QWidget* notice() const { return m_notice; }
    QString noticeText() const;

private:
    void refresh();

    LabeledMacroEditorModel& m_editor;
    QLineEdit* m_field;
    QWidget* m_notice;
    SecondaryLabel* m_noticeText;
};

} // namespace Quillet
