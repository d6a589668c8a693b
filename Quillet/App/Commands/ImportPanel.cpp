/*
 * Builds a file dialog around a model that holds the choices and the import callback. While the
 * dialog is open, its check box writes into the model; when it finishes, the result and paths go
 * to the model, which remembers the folder and then runs the import. The dialog's lambdas hold the
 * model by reference, so the model must outlive the dialogs shown with it.
 */
#include "ImportPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>

namespace Quillet {

const QStringList& ImportPanelModel::allowedExtensions()
{
    static const QStringList extensions{QStringLiteral("quillet"), QStringLiteral("csv"),
                                        QStringLiteral("textexpander"), QStringLiteral("textexpanderbackup"),
                                        QStringLiteral("typeit4me")};
    return extensions;
}

QString ImportPanelModel::nameFilter()
{
    // Gives patterns such as "*.quillet *.csv", separated by spaces inside the parentheses, which
    // is the form QFileDialog parses.
    QStringList patterns;
    for (const QString& extension : allowedExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    return QCoreApplication::translate("ImportPanel", "Snippet files (%1)").arg(patterns.join(u' '));
}

void ImportPanelModel::panelClosed(bool accepted, const QStringList& paths)
{
    if (!accepted || paths.isEmpty())
        return;
    // Remembered before the callback runs, so the folder is already kept while the import works.
    m_folder.remember(paths.first());
    if (m_import)
        m_import(paths, m_importAsPlainText);
}

QFileDialog* ImportPanel::show(ImportPanelModel& model, QWidget* parent)
{
    // A new check box is already off, so setChecked(false) emits no toggled signal; only this call
    // clears a choice left from the last panel.
    model.panelOpened();
    auto* dialog = new QFileDialog(parent, QCoreApplication::translate("ImportPanel", "Import Snippets"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Our own dialog, so that the check box can sit in it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setDirectory(model.startFolder());
    dialog->setNameFilter(ImportPanelModel::nameFilter());
    dialog->setLabelText(QFileDialog::Accept, QCoreApplication::translate("ImportPanel", "Import"));
    dialog->setAccessibleName(QCoreApplication::translate("ImportPanel", "Import Snippets"));

    auto* plainText = new QCheckBox(QCoreApplication::translate("ImportPanel", "Import as plain text"), dialog);
    plainText->setChecked(false);
    QObject::connect(plainText, &QCheckBox::toggled, dialog, [&model](bool on) { model.setImportAsPlainText(on); });
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(plainText, grid->rowCount(), 0, 1, grid->columnCount());

    // The selection is read inside the handler, while the dialog still exists; it deletes itself
    // after closing.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [&model, dialog](int result) {
        model.panelClosed(result == QDialog::Accepted, dialog->selectedFiles());
    });
    dialog->show();
    return dialog;
}

} // namespace Quillet
