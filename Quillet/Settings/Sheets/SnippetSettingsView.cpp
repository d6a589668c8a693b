/*
 * Shows the snippet sheet and keeps it in step with its model. Edits go to the model's setters,
 * and the changed signal runs refresh(), which redraws the warnings, notices, dates and text
 * colour, and also raises the error alert when the model asks for one. The title, abbreviation and
 * type widgets are filled once in the constructor and are not rewritten by refresh(). Saving goes
 * through save(), which closes the sheet unless the model refuses the abbreviation.
 */
#include "SnippetSettingsView.h"

#include "Quillet/Values/EnumCases.h"
#include "SheetForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillet {

SnippetSettingsView::SnippetSettingsView(SnippetSettingsModel::Services services, JtSnippet* snippet,
                                         QWidget* parent)
    : QDialog(parent), m_model(services, snippet)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Snippet Settings"));
    setAccessibleName(tr("Snippet Settings"));
    setMaximumWidth(500);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SheetForm::heading(tr("Snippet Settings"), this));
    buildTitleSection(layout);
    buildAbbreviationSection(layout);
    buildInformationSection(layout);
    QDialogButtonBox* buttons = SheetForm::buttons(this, tr("Save"));
    // Connected to save() rather than accept(), because a refused abbreviation has to keep the
    // sheet open.
    connect(buttons, &QDialogButtonBox::accepted, this, &SnippetSettingsView::save);
    layout->addWidget(buttons);

    // Filled before the connections are made, so the stored values do not return as edits; the
    // refresh() at the end then does the first drawing.
    m_model.load();
    m_title->setText(m_model.title());
    m_abbreviation->setText(m_model.abbreviationModel().abbreviation());
    // The cast has to match the qint64 stored with each item in buildTitleSection(), as findData()
    // compares those values.
    m_type->setCurrentIndex(m_type->findData(qint64(m_model.type())));
    connect(m_title, &QLineEdit::textEdited, &m_model, &SnippetSettingsModel::setTitle);
    connect(m_abbreviation, &QLineEdit::textEdited, &m_model, &SnippetSettingsModel::setAbbreviation);
    connect(m_type, &QComboBox::activated, this,
            [this] { m_model.setType(SnippetType(m_type->currentData().toLongLong())); });
    // Only switching on is passed to the model; unticking does nothing. Once abbreviations are
    // enabled, the preference change reaches refresh(), which hides the notice along with this
    // box.
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_model.enableAbbreviations();
    });
    connect(&m_model, &SnippetSettingsModel::changed, this, &SnippetSettingsView::refresh);
    refresh();
}

void SnippetSettingsView::buildTitleSection(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    m_title = SheetForm::field(form, tr("Title"), tr("Untitled"));
    m_type = new QComboBox(this);
    m_type->setAccessibleName(tr("Type"));
    for (SnippetType type : EnumCases<SnippetType>::all)
        m_type->addItem(title(type), qint64(type));
    auto* caption = new QLabel(tr("Type"), this);
    caption->setBuddy(m_type);
    form->addRow(caption, m_type);
    // The note is always in the form; refresh() shows it only while the chosen type differs from
    // the stored one, so going back to the old type hides it again.
    m_typeWarning = SheetForm::note(
        tr("You are about to change the snippet type. You may lose text styles and images."), this, true);
    form->addRow(m_typeWarning);
}

void SnippetSettingsView::buildAbbreviationSection(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    m_abbreviation = SheetForm::field(form, tr("Abbreviation"), tr("none"));
    // An empty container holds the place under the field; refresh() fills it with as many warnings
    // as there are at the moment.
    auto* warnings = new QWidget(this);
    m_warnings = new QVBoxLayout(warnings);
    m_warnings->setContentsMargins(0, 0, 0, 0);
    m_warnings->setSpacing(5);
    form->addRow(warnings);
    // The note and the check box sit in one widget, so they appear and disappear together.
    m_disabledNotice = new QWidget(this);
    auto* notice = new QVBoxLayout(m_disabledNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(SheetForm::note(tr("Abbreviations are disabled."), m_disabledNotice, false));
    m_enable = new QCheckBox(tr("Enable Abbreviations"), m_disabledNotice);
    m_enable->setAccessibleName(tr("Enable Abbreviations"));
    notice->addWidget(m_enable);
    form->addRow(m_disabledNotice);
}

void SnippetSettingsView::buildInformationSection(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    m_created = new QLabel(this);
    m_modified = new QLabel(this);
    m_useCount = new QLabel(this);
    for (QLabel* value : {m_created, m_modified, m_useCount}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The values can be selected and copied, with the mouse or the keyboard.
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    }
    form->addRow(tr("Creation date"), m_created);
    m_modifiedCaption = new QLabel(tr("Modification date"), this);
    form->addRow(m_modifiedCaption, m_modified);
    form->addRow(tr("Number of usages"), m_useCount);
}

void SnippetSettingsView::refresh()
{
    AbbreviationSettingsModel& abbreviation = m_model.abbreviationModel();
    m_typeWarning->setVisible(m_model.typeWillChange());
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_warnings->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& warning : m_model.abbreviationWarnings(locale())) {
        QLabel* label = SheetForm::note(warning, m_warnings->parentWidget(), true);
        m_warnings->addWidget(label);
        // A child created after its parent is on screen starts hidden, so it is shown explicitly.
        label->show();
    }
    m_disabledNotice->setVisible(m_model.abbreviationsDisabled());
    // Only the text colour is replaced in a copy of the field's palette. The normal colour is
    // taken from the dialog, because the field's own may still be red from the previous refresh.
    QPalette palette = m_abbreviation->palette();
    palette.setColor(QPalette::Text, abbreviation.abbreviationIsRed() ? QColor(Qt::red)
                                                                       : this->palette().color(QPalette::Text));
    m_abbreviation->setPalette(palette);
    m_created->setText(m_model.creationDateText(locale()));
    const std::optional<QString> modified = m_model.modificationDateText(locale());
    m_modified->setText(modified.value_or(QString()));
    m_modified->setVisible(modified.has_value());
    m_modifiedCaption->setVisible(modified.has_value());
    m_useCount->setText(m_model.useCountText(locale()));
    m_useCount->setToolTip(m_model.useCountToolTip());
    m_useCount->setAccessibleDescription(m_model.useCountToolTip());
    // Comes last, when the rest of the sheet is up to date. The flag stays set until the alert is
    // acknowledged, so further refreshes can get here while it is open.
    if (abbreviation.showAbbreviationAlert())
        presentErrorAlert();
}

// Reads the accessible names, which SheetForm::note() sets without the warning sign, so the result
// matches the model's texts in the same order.
QStringList SnippetSettingsView::shownWarnings() const
{
    QStringList shown;
    for (int i = 0; i < m_warnings->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_warnings->itemAt(i)->widget()))
            shown << label->accessibleName();
    return shown;
}

QMessageBox* SnippetSettingsView::errorAlert() const
{
    return m_alert;
}

// Each result ends differently: saved closes the sheet as accepted, refused leaves it open with
// the edits intact, and a vanished snippet closes it as rejected.
void SnippetSettingsView::save()
{
    switch (m_model.save()) {
    case SnippetSettingsModel::SaveResult::Saved:
        accept();
        return;
    case SnippetSettingsModel::SaveResult::Refused:
        return; // the alert comes with the model's message
    case SnippetSettingsModel::SaveResult::SnippetGone: {
        // Told over the window, without waiting here: whatever closes the sheet meanwhile
        // would take a waiting alert with it.
        auto* alert = new QMessageBox(QMessageBox::Warning, tr("Snippet Settings"),
                                      tr("The snippet was deleted meanwhile; the changes cannot be saved."),
                                      QMessageBox::Ok, parentWidget());
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        // open() does not wait, so the sheet is rejected right away while the message stays up
        // over the parent window.
        alert->open();
        reject();
        return;
    }
    }
}

void SnippetSettingsView::presentErrorAlert()
{
    // One alert at a time: refresh() calls this on every change while the flag is set.
    if (m_alert)
        return;
    // No standard button is requested because the translated "Ok" is added below. This alert
    // belongs to the sheet, unlike the one in save(), since the user returns to the field
    // afterwards.
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Abbreviation Error"),
                                  m_model.abbreviationModel().abbreviationErrorMessage().value_or(QString()),
                                  QMessageBox::NoButton, this);
    alert->setAccessibleName(tr("Abbreviation Error"));
    alert->addButton(tr("Ok"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    // finished comes however the alert is closed, by the button or by Escape, so the model's flag
    // is cleared either way. The field gets the focus first and then flashes, ready for the
    // correction.
    connect(alert, &QMessageBox::finished, this, [this] {
        m_abbreviation->setFocus(Qt::OtherFocusReason);
        m_model.acknowledgeError();
    });
    alert->open();
}

} // namespace Quillet
