#include "LabeledMacroEditorLabelEditSectionView.h"

#include "LabeledMacroEditorModel.h"
#include "MacroEditorStyle.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace Quillet {

QString LabeledMacroEditorLabelEditSectionView::labelHelpText()
{
    static const QString text = tr("Assigning a label to this macro will enhance its recognizability and make it "
                                   "easier to edit across multiple snippets.");
    return text;
}

std::optional<QString> LabeledMacroEditorLabelEditSectionView::labelExistsNotice(
    const QString& label, const std::optional<LabeledMacro>& current, bool macroHasChanged, const QLocale& locale)
{
    if (!macroHasChanged || !current || current->numberOfMacrosWithSameLabel < 2)
        return std::nullopt;
    const QString quoted = locale.quoteString(label);
    const QString count = locale.toString(current->numberOfMacrosWithSameLabel);
    const qsizetype snippets = current->snippets.size();
    if (snippets >= 2)
        return tr("The label %1 already exists %2 times in %3 snippets. All macros with the same label will be "
                  "updated.",
                  "Example: The label [name of label] already exists 3 times in 2 snippets...")
            .arg(quoted, count, locale.toString(snippets));
    return tr("The label %1 already exists %2 times.", "Example: The label [name of label] already exists 3 times...")
        .arg(quoted, count);
}

LabeledMacroEditorLabelEditSectionView::LabeledMacroEditorLabelEditSectionView(LabeledMacroEditorModel& editor,
                                                                               QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    auto* caption = new QWidget(this);
    auto* captionLayout = new QVBoxLayout(caption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(5);
    auto* title = new QLabel(tr("&Label"), caption);
    captionLayout->addWidget(title);
    auto* help = new SecondaryLabel(labelHelpText(), caption);
    help->setMaximumWidth(220);
    captionLayout->addWidget(help);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr("none"));
    m_field->setAccessibleName(tr("Label"));
    m_field->setAccessibleDescription(labelHelpText());
    title->setBuddy(m_field);
    form->addRow(caption, m_field);
    layout->addLayout(form);

    m_notice = new QWidget(this);
    auto* noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(m_notice);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    noticeLayout->addWidget(icon, 0, Qt::AlignTop);
    m_noticeText = new SecondaryLabel(QString(), m_notice);
    noticeLayout->addWidget(m_noticeText, 1);
    layout->addWidget(m_notice);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor.setLabel(text); });
    connect(&editor, &MacroEditorModel::changed, this, &LabeledMacroEditorLabelEditSectionView::refresh);
    refresh();
}

QString LabeledMacroEditorLabelEditSectionView::noticeText() const
{
    return m_notice->isVisibleTo(this) ? m_noticeText->text() : QString();
}

void LabeledMacroEditorLabelEditSectionView::refresh()
{
    if (m_field->text() != m_editor.label())
        m_field->setText(m_editor.label());
    const std::optional<QString> notice =
        labelExistsNotice(m_editor.label(), m_editor.currentMacroLabel(), m_editor.macroHasChanged(), locale());
    m_notice->setVisible(notice.has_value());
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setAccessibleName(notice.value_or(QString()));
}

} // namespace Quillet
