/*
 * Shows installed applications in a searchable list and hands back the desktop-file ids of the
 * picked rows. Each row carries its id under Qt::UserRole, which ties the visible name to the
 * result. choose() runs the dialog, reads chosenIds() once it is accepted and then deletes it.
 * Typing in the search field only hides rows, so the items and their selection stay in place from
 * one search to the next.
 */
#include "ApplicationChooserDialog.h"

#include "Platform/Workspace/DesktopEntry.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// An icon starting with "/" is loaded as an image file; another value, such as "text-editor", is
// looked up in the icon theme. The generic icon stands in for an empty value or a name the theme
// lacks.
QIcon entryIcon(const QString& icon)
{
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isEmpty())
        return generic;
    return icon.startsWith(QLatin1Char('/')) ? QIcon(icon) : QIcon::fromTheme(icon, generic);
}

} // namespace

ApplicationChooserDialog::ApplicationChooserDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Choose Applications"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(tr("Search"));
    m_filter->setAccessibleName(tr("Search applications"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setAccessibleName(tr("Applications"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const Platform::DesktopEntry& entry : Platform::DesktopEntry::installedApplications()) {
        auto* item = new QListWidgetItem(entryIcon(entry.icon), entry.name, m_list);
        item->setData(Qt::UserRole, entry.id);
        item->setToolTip(entry.id);
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Add"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Add button follows the selection, so it starts disabled and is disabled again once the
    // last row is deselected.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_list->selectedItems().isEmpty());
    });
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, &ApplicationChooserDialog::filter);
    resize(420, 480);
}

void ApplicationChooserDialog::filter(const QString& text)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // A row stays when its name or its id contains the text, in either case. Every string
        // contains the empty text, so clearing the field brings all rows back.
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive)
                        && !item->data(Qt::UserRole).toString().contains(text, Qt::CaseInsensitive));
    }
}

QStringList ApplicationChooserDialog::chosenIds() const
{
    // The ids come in list order, not in the order of clicking. A row that was selected and then
    // filtered out is skipped, so the answer can be empty even after Add.
    QStringList ids;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected() && !m_list->item(row)->isHidden())
            ids.append(m_list->item(row)->data(Qt::UserRole).toString());
    return ids;
}

QStringList ApplicationChooserDialog::choose(QWidget* parent)
{
    // On the heap: a parent that goes while the dialog runs takes the dialog with it.
    const QPointer<ApplicationChooserDialog> dialog = new ApplicationChooserDialog(parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    // The ids are copied out first because the list goes with the dialog.
    const QStringList ids = accepted ? dialog->chosenIds() : QStringList();
    delete dialog;
    return ids;
}

} // namespace Quillet
