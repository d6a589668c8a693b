/*
 * Shows which files will be imported and lets the user pick the target folder in a combo box. The
 * choice itself lives in m_model: the combo box reports each change to it, and refresh() copies
 * the files, entries and choice back into the widgets. The constructor fills in no rows, so the
 * model has to be loaded first and refresh() called after it.
 */
#include "ImportSheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace Quillet {

ImportSheet::ImportSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Import Snippets"));
    setAccessibleName(tr("Import snippets"));
    m_files = new QLabel(this);
    m_files->setWordWrap(true);
    m_folders = new QComboBox(this);
    m_folders->setAccessibleName(tr("Folder"));
    m_folders->setMinimumContentsLength(24);
    auto* form = new QFormLayout;
    form->addRow(tr("&Import into:"), m_folders);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* import = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    import->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A refused row, such as a section title, sends the combo box back to the model's choice. That
    // fires this handler once more, but with an index that is accepted or no longer changes, so it
    // ends there.
    connect(m_folders, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_model.choose(index))
            m_folders->setCurrentIndex(m_model.chosenIndex());
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_files);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void ImportSheet::refresh()
{
    m_files->setText(m_model.filesText());
    // Clearing and refilling move the current index; unblocked, those moves would reach the
    // handler above and could change the model's choice halfway.
    const QSignalBlocker blocker(m_folders);
    m_folders->clear();
    for (const ImportSheetModel::Entry& entry : m_model.entries()) {
        m_folders->addItem(entry.isSection ? entry.title.toUpper() : QStringLiteral("   ") + entry.title);
        if (entry.isSection) {
            auto* items = qobject_cast<QStandardItemModel*>(m_folders->model());
            if (QStandardItem* item = items ? items->item(m_folders->count() - 1) : nullptr)
                item->setEnabled(false);
        }
    }
    m_folders->setCurrentIndex(m_model.chosenIndex());
    m_folders->setFocus();
}

} // namespace Quillet
