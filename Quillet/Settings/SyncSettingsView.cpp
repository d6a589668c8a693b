/*
 * Lays out the sync section and keeps it in line with SyncSettingsModel. The buttons act on the
 * model, either directly or through chooseFolder(), and do not touch the labels; the model's
 * changed() signal then leads to refresh(), which reads all shown values anew. The view holds no
 * sync state of its own, and the model is kept by reference, so it has to outlive the view.
 */
#include "SyncSettingsView.h"

#include "SettingsBindings.h"
#include "SyncSettingsModel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

QLabel* valueLabel(const char* name, const QString& accessibleName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessibleName);
    // Problems quote names from other devices' files: never taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Selectable by mouse and keyboard, so that a path or a problem can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

SyncSettingsView::SyncSettingsView(SyncSettingsModel& model, FolderChooser chooser, QWidget* parent)
    : QGroupBox(tr("Sync"), parent), m_model(model), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("syncSettings"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(tr("Sync folder"), this);
    row->addWidget(title);
    m_folder = valueLabel("syncFolder", tr("Sync folder"), this);
    // The stretch gives the path the width the buttons leave over.
    row->addWidget(m_folder, 1);
    auto* choose = new QPushButton(tr("Choose…"), this);
    choose->setObjectName(QStringLiteral("chooseSyncFolder"));
    choose->setAccessibleName(tr("Choose sync folder"));
    row->addWidget(choose);
    m_turnOff = new QPushButton(tr("Turn Off"), this);
    m_turnOff->setObjectName(QStringLiteral("turnOffSync"));
    m_turnOff->setAccessibleName(tr("Turn sync off"));
    row->addWidget(m_turnOff);
    layout->addLayout(row);
    layout->addWidget(SettingsBindings::caption(
        tr("Mirrors your library through a folder that a sync engine such as Syncthing replicates to your other "
           "devices. Choose the same synced folder on each device."),
        this));
    m_state = valueLabel("syncState", tr("Sync state"), this);
    layout->addWidget(m_state);
    m_errors = valueLabel("syncErrors", tr("Sync problems"), this);
    layout->addWidget(m_errors);
    auto* shareRow = new QHBoxLayout;
    m_shareMessage = valueLabel("syncShareMessage", tr("Sharing in Syncthing"), this);
    shareRow->addWidget(m_shareMessage, 1);
    m_share = new QPushButton(tr("Share in Syncthing…"), this);
    m_share->setObjectName(QStringLiteral("shareSyncFolder"));
    m_share->setAccessibleName(tr("Share the sync folder in Syncthing"));
    m_share->setToolTip(tr("Syncthing runs on this computer: add the folder to it, shared with the devices it knows."));
    shareRow->addWidget(m_share, 0, Qt::AlignRight);
    layout->addLayout(shareRow);
    // Connected straight to the model, which checks offersShare() again, so a click that comes too
    // late does nothing.
    connect(m_share, &QPushButton::clicked, &m_model, &SyncSettingsModel::share);

    connect(choose, &QPushButton::clicked, this, &SyncSettingsView::chooseFolder);
    connect(m_turnOff, &QPushButton::clicked, &m_model, &SyncSettingsModel::turnOff);
    // Connected after all widgets exist, since refresh() uses each of the member labels and
    // buttons without a null check. The direct call below fills them for the first time.
    connect(&m_model, &SyncSettingsModel::changed, this, &SyncSettingsView::refresh);
    refresh();
}

// Runs the chooser and hands its answer to the model unchecked. A cancelled chooser gives an empty
// path, which choose() ignores; a refused folder comes back through changed() and shows among the
// problems.
void SyncSettingsView::chooseFolder()
{
    // The dialog runs its own event loop, in which this view can be deleted. The pointer then
    // turns null, and m_model must not be reached through the dead view.
    const QPointer<SyncSettingsView> alive(this);
    const QString chosen = m_chooser ? m_chooser(this)
                                     : QFileDialog::getExistingDirectory(this, tr("Choose Sync Folder"), m_model.folder(),
                                                                         QFileDialog::ShowDirsOnly);
    // The window may have gone while the dialog was open.
    if (alive)
        m_model.choose(chosen);
}

void SyncSettingsView::refresh()
{
    m_folder->setText(m_model.folderText());
    // With sync off there is nothing to turn off, but the button stays in place, greyed out.
    m_turnOff->setEnabled(m_model.isOn());
    const QString state = m_model.stateText();
    m_state->setText(state);
    // Empty texts are hidden together with their labels, so that they leave no blank rows.
    m_state->setVisible(!state.isEmpty());
    const QStringList errors = m_model.errors();
    m_errors->setText(errors.join(u'\n'));
    m_errors->setVisible(!errors.isEmpty());
    // offersShare() is false while a share is under way, so the button vanishes on the click and
    // can return with the answer.
    m_share->setVisible(m_model.offersShare());
    m_shareMessage->setText(m_model.shareMessage());
    m_shareMessage->setVisible(!m_model.shareMessage().isEmpty());
}

} // namespace Quillet
