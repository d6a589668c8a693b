/*
 * Makes the common widgets of the sheets, each owned by a Qt parent, so callers keep plain
 * pointers and delete nothing. section() adds a group box to the sheet's layout and returns the
 * form inside it, which field() then fills.
 */
#include "SheetForm.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace Quillet::SheetForm {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Callers reach the group box through the form's parentWidget(), so the form has to stay installed
// directly on the box.
QFormLayout* section(QBoxLayout* into, QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    into->addWidget(box);
    return form;
}

QLineEdit* field(QFormLayout* form, const QString& label, const QString& placeholder)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(label);
    auto* caption = new QLabel(label, form->parentWidget());
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

QLabel* note(const QString& text, QWidget* parent, bool warning)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Notes can quote text typed by the user; plain text keeps something like "<b>" visible
    // instead of turning it into markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A 10 point font becomes 9 points.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setText(warning ? QStringLiteral("⚠ ") + text : text);
    // The accessible name leaves out the sign; SnippetSettingsView::shownWarnings() reads the bare
    // text from here.
    label->setAccessibleName(text);
    return label;
}

// Only the reject side is connected. The caller connects accepted itself, since confirming may
// have to be refused.
QDialogButtonBox* buttons(QDialog* sheet, const QString& confirm)
{
    auto* box = new QDialogButtonBox(sheet);
    QPushButton* ok = box->addButton(confirm, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setAccessibleName(confirm);
    QPushButton* cancel = box->addButton(QDialog::tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(QDialog::tr("Cancel"));
    QObject::connect(box, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    return box;
}

} // namespace Quillet::SheetForm
