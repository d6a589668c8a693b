/*
 * Builds the sidebar column: the row model, the drop delegate, the tree that shows them, and below
 * it a faded divider and the button that adds a folder. The view owns model and delegate through
 * unique pointers, while the tree is a child widget holding plain references to both, which
 * dictates the order of construction and destruction. A question the model raises comes back here
 * as a message box unless the caller supplied its own function.
 */
#include "SidebarListView.h"

#include "CategoryDropDelegate.h"
#include "CategorySidebarItemView.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "SidebarListModel.h"
#include "SidebarTreeView.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

SidebarListView::SidebarListView(QWidget* parent)
    : SidebarListView(Services{PersistenceController::shared(), NavigationModel::shared(),
                               SheetsModel::shared(), SnippetListModel::shared()},
                      parent)
{
}

SidebarListView::SidebarListView(Services services, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Folders"));
    auto confirm = services.confirm;
    // The lambda keeps a bare `this`; the model that stores it is a member of this view and so
    // does not outlive it.
    if (!confirm)
        confirm = [this](const QString& question, const QString& detail) {
            return askWithMessageBox(question, detail);
        };
    m_model = std::make_unique<SidebarListModel>(
        SidebarListModel::Services{services.persistence, services.navigation, services.sheets,
                                   std::move(confirm), services.shortcutText});
    m_drops = std::make_unique<CategoryDropDelegate>(CategoryDropDelegate::Services{
        services.persistence, services.navigation, services.snippetList, services.importFile});
    m_list = new SidebarTreeView(*m_model, *m_drops, this);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    auto* faded = new QGraphicsOpacityEffect(divider);
    faded->setOpacity(0.5);
    divider->setGraphicsEffect(faded);

    auto* addFolder = m_addFolder = new QToolButton(this);
    addFolder->setAutoRaise(true);
    addFolder->setToolTip(tr("Add Folder"));
    addFolder->setAccessibleName(tr("Add Folder"));
    connect(addFolder, &QToolButton::clicked, m_model.get(), &SidebarListModel::addFolder);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(14, 0, 14, 8);
    bar->addWidget(addFolder);
    bar->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the tree all spare height; divider and button bar keep their own.
    layout->addWidget(m_list, 1);
    layout->addWidget(divider);
    layout->addSpacing(5);
    layout->addLayout(bar);
    setFocusProxy(m_list);
    updateIcons();
}

void SidebarListView::changeEvent(QEvent* event)
{
    // The icon is a picture drawn in the palette's ButtonText colour, so a switch of palette
    // leaves it in the old colour until it is made again.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}

void SidebarListView::updateIcons()
{
    m_addFolder->setIcon(CategorySidebarItemView::symbolIcon(QStringLiteral("folder.badge.plus"),
                                                             palette().color(QPalette::ButtonText)));
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// tree would still hold references to a model and a delegate that are gone.
SidebarListView::~SidebarListView()
{
    // The list goes before the models it shows.
    delete m_list;
}

bool SidebarListView::askWithMessageBox(const QString& question, const QString& detail)
{
    QMessageBox box(QMessageBox::Warning, tr("Empty Trash"), question, QMessageBox::NoButton, window());
    box.setInformativeText(detail);
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.exec();
    // Only a click on Delete gives true. Escape and closing the box count as Cancel, which is also
    // the default for Return.
    return box.clickedButton() == remove;
}

} // namespace Quillet
