/*
 * Shows the state of the CSV model and writes the user's choices back to it. refresh() copies the
 * model into the widgets and has to run after each change that the widgets do not make themselves:
 * a new separator, a finished read or a step to the next file. Each column box starts with "None",
 * so a box index is the model's column plus one, in both directions. recordsReady is emitted only
 * once the model reports the queue as finished.
 */
#include "CsvImportOptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillet {

using Field = CsvImportOptionsModel::Field;

CsvImportOptionsWindow::CsvImportOptionsWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("CSV Import Options"));
    setAccessibleName(tr("CSV import options"));
    m_file = new QLabel(this);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_reading = new QLabel(this);
    m_separator = new QComboBox(this);
    m_separator->addItems({tr("Comma"), tr("Semicolon"), tr("Tab")});
    m_separator->setAccessibleName(tr("Separator"));
    m_header = new QCheckBox(tr("First line holds the column &names"), this);
    m_header->setChecked(m_model.hasHeaderRow());
    auto* form = new QFormLayout;
    form->addRow(tr("&Separator:"), m_separator);
    form->addRow(QString(), m_header);
    const QString labels[] = {tr("&Title:"), tr("&Abbreviation:"), tr("Te&xt:")};
    const QString names[] = {tr("Title column"), tr("Abbreviation column"), tr("Text column")};
    // The order of labels and names must match Field, because the loop index is cast to it.
    for (int i = 0; i < 3; ++i) {
        m_columns[i] = new QComboBox(this);
        m_columns[i]->setAccessibleName(names[i]);
        form->addRow(labels[i], m_columns[i]);
        connect(m_columns[i], &QComboBox::currentIndexChanged, this,
                [this, i](int index) { m_model.setColumn(Field(i), index - 1); });
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_import = m_buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    m_import->setDefault(true);
    // Import goes to confirm() and not straight to accept(), so the window can stay open for the
    // next file.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CsvImportOptionsWindow::confirm);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_separator, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.setSeparatorIndex(index);
        // The read has only been started at this point, and this shows its waiting state at once.
        refresh();
    });
    connect(m_header, &QCheckBox::toggled, this, [this](bool on) { m_model.setHasHeaderRow(on); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_problem);
    layout->addWidget(m_reading);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    // The model lives as long as the window, so a read that comes in finds both.
    m_model.setLoaded([this] {
        // The widgets are filled before the signal goes out, so a listener that shows the window
        // shows the new columns.
        refresh();
        emit loaded();
    });
    refresh();
}

void CsvImportOptionsWindow::refresh()
{
    // The name and progress are put in by one arg() call, so a "%2" inside a file name is not
    // taken for a placeholder.
    m_file->setText(m_model.fileCount() > 1
                        ? tr("%1 (%2)").arg(m_model.fileName(), m_model.fileProgressText())
                        : m_model.fileName());
    m_problem->setText(m_model.problem().value_or(QString()));
    m_problem->setVisible(m_model.problem().has_value());
    const bool reading = m_model.isReading();
    m_reading->setText(reading ? tr("Reading “%1”…").arg(m_model.fileName()) : QString());
    m_reading->setVisible(reading);
    for (QComboBox* column : m_columns)
        column->setEnabled(!reading);
    m_import->setEnabled(!reading);
    fillColumns();
}

void CsvImportOptionsWindow::fillColumns()
{
    const QStringList titles = m_model.columnTitles();
    for (int i = 0; i < 3; ++i) {
        // Clearing and refilling a box changes its current index. Unblocked, those signals would
        // reach setColumn() and set the model's column to none before it is read below.
        const QSignalBlocker blocker(m_columns[i]);
        m_columns[i]->clear();
        m_columns[i]->addItem(tr("None"));
        m_columns[i]->addItems(titles);
        m_columns[i]->setCurrentIndex(m_model.column(Field(i)) + 1);
    }
}

void CsvImportOptionsWindow::confirm()
{
    // False means that the next file is now loading or that the current one is still being read.
    // Either way the window stays and shows the model's state.
    if (!m_model.confirm()) {
        refresh();
        return;
    }
    // The window closes before the signal starts the import of the records.
    accept();
    emit recordsReady();
}

} // namespace Quillet
