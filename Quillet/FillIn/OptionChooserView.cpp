/*
 * Builds the row of one options macro and keeps its buttons in step with the answers. A click goes
 * to the model's choose(), then showChoices() reads every option again and overwrites what Qt
 * toggled, so the macro's state decides what is checked. Buttons and options are paired by index,
 * so both lists must keep the same order. The model, the macro and its options are held by
 * reference or pointer and must outlive the clicks.
 */
#include "OptionChooserView.h"

#include "FillInAccessibility.h"
#include "OptionFlowLayout.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacro.h"
#include "SnippetMacroReplacementAndPreviewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace Quillet {

OptionChooserView::OptionChooserView(SnippetMacroReplacementAndPreviewModel& model,
                                     SnippetMacroReplacementAndPreviewView::Macro& macro, QWidget* parent)
    : QWidget(parent), m_model(model), m_macro(macro)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(macro.name(), this);
    // QLabel would otherwise guess the format and render a name that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addStretch(1);

    // The options are read as one group, under the macro's name.
    auto* options = new QWidget;
    announceAs(*options, QAccessible::Grouping);
    options->setParent(this);
    options->setAccessibleName(macro.name());
    auto* flow = new OptionFlowLayout(options);
    for (SnippetMacroReplacementAndPreviewView::MacroOption* option : macro.optionComontents()) {
        QAbstractButton* item = nullptr;
        if (macro.isMultipleChoice()) {
            item = new QCheckBox(option->shortenedTitle(), options);
        } else {
            // The model decides what is chosen; two options with one title are chosen together.
            // Not exclusive (an exclusive group would also be a single Tab stop), but read as
            // the radio button it is.
            auto* radio = new QRadioButton;
            announceAs(*radio, QAccessible::RadioButton);
            radio->setParent(options);
            radio->setText(option->shortenedTitle());
            radio->setAutoExclusive(false);
            item = radio;
        }
        item->setFocusPolicy(Qt::StrongFocus);
        // The full title is announced even where the button shows the shortened one; the tooltip
        // below appears only when the two differ.
        item->setAccessibleName(option->title());
        item->setAccessibleDescription(macro.name());
        item->setToolTip(option->title() != option->shortenedTitle() ? option->title() : QString());
        item->setProperty("macroControl", option->id());
        // Listens to clicked, not toggled: setChecked() in showChoices() does not emit clicked, so
        // refreshing the buttons cannot choose anything again.
        connect(item, &QAbstractButton::clicked, this, [this, option] {
            m_model.choose(m_macro, *option);
            showChoices();
        });
        flow->addWidget(item);
        m_items.append(item);
    }
    options->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(options, 1);
    showChoices();
}

void OptionChooserView::showChoices()
{
    const auto& options = m_macro.optionComontents();
    // Stops at the shorter list, so a macro that has fewer options than there are buttons is not
    // read past its end.
    for (qsizetype i = 0; i < m_items.size() && i < options.size(); ++i)
        m_items[i]->setChecked(SnippetMacroReplacementAndPreviewModel::isChosen(m_macro, *options[i]));
}

} // namespace Quillet
