#pragma once

#include "LabeledMacroEditorModel.h"
#include "Quillet/Macros/MultipleChoiseType.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace Quillet {

// The options macro: option texts under "name0", "name1", ..., the positions chosen in
// advance ("default"), whether several may be chosen ("multiple") and how they are joined
// ("choiceType", "separator"). Default marks are positions and follow their options through
// every list operation.
class OptionsMacroEditorModel : public LabeledMacroEditorModel {
    Q_OBJECT
public:
    explicit OptionsMacroEditorModel(MacroEditorServices services, QObject* parent = nullptr);

    const QStringList& options() const { return m_options; }
    // Ascending, without repeats.
    const QList<qint64>& defaultOptionIndexes() const { return m_defaults; }
    bool isDefault(qsizetype position) const { return m_defaults.contains(position); }
    std::optional<qsizetype> selectedOptionIndex() const { return m_selected; }
    bool isMultipleChoice() const { return m_multiple; }
    MultipleChoiseType multipleChoiceType() const { return m_choiceType; }
    const QString& separator() const { return m_separator; }

    void setSelectedOptionIndex(std::optional<qsizetype> position);
    void setMultipleChoice(bool on);
    void setMultipleChoiceType(MultipleChoiseType type);
    void setSeparator(const QString& separator);
    void setOptionText(qsizetype position, const QString& text);
    // The row's default selector: a check box with several choices, a radio button with one.
    void setDefault(qsizetype position, bool on);

    // The option commands; a position outside the list does nothing.
    bool canMakeDefault(std::optional<qsizetype> position) const;
    bool canMoveUp(std::optional<qsizetype> position) const;
    bool canMoveDown(std::optional<qsizetype> position) const;
    void makeDefault(qsizetype position);
    void moveOptionUp(qsizetype position) { exchange(position, position - 1); }
    void moveOptionDown(qsizetype position) { exchange(position, position + 1); }
    void removeOption(qsizetype position);
    void addOption();
    // Rows dropped after a drag: they keep their order and land before the row that stood at
    // `destination` (at the end when it is the number of options).
    void moveOptions(QList<qsizetype> sources, qsizetype destination);

protected:
    void readOwnFields(const QString& macroString) override;

private:
    void readDefaults();
    void exchange(qsizetype position, qsizetype target);
    void setDefaults(QList<qint64> defaults);
    void writeDefaults();
    void writeOptions();
    bool valid(std::optional<qsizetype> position) const
    {
        return position && *position >= 0 && *position < m_options.size();
    }

    QStringList m_options;
    QList<qint64> m_defaults;
    std::optional<qsizetype> m_selected;
    bool m_multiple = false;
    MultipleChoiseType m_choiceType = MultipleChoiseType::separator;
    QString m_separator = QStringLiteral(", ");
};

} // namespace Quillet
