/*
 * Builds the folder dialog section by section, fills its widgets once from the loaded model, then
 * connects them so that user edits go to the model's setters. The model's changed signal leads
 * back to refresh(), which redraws the dates and the application list but never touches the title,
 * shortcut or rule widgets. Nothing typed here is stored by the view itself: closing passes
 * through done(), which tells the model to write or to cancel. m_finished makes sure the model
 * hears about the end of the sheet only once, and "Delete" sets it to take its own way out.
 */
#include "FolderSettingsView.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Settings/Recorder/ShortcutView.h"
#include "Quillet/Values/EnumCases.h"
#include "SheetForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// Desktop entries are the installed applications; the chooser starts where the system keeps them.
void chooseDesktopEntries(QWidget* parent, std::function<void(const QStringList&)> chosen)
{
    // The dialog lives on the heap because open() returns at once; WA_DeleteOnClose frees it, and
    // the parent frees it if the sheet goes first.
    auto* dialog = new QFileDialog(parent, FolderSettingsView::tr("Choose Applications"),
                                   QStringLiteral("/usr/share/applications"),
                                   FolderSettingsView::tr("Applications (*.desktop)"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the parent as context object, the connection ends when the sheet is destroyed, so the
    // callback cannot run on a sheet that is gone.
    QObject::connect(dialog, &QFileDialog::filesSelected, parent, [chosen = std::move(chosen)](const QStringList& files) {
        QStringList names;
        // The directory is dropped: "/usr/share/applications/org.gnome.TextEditor.desktop" becomes
        // "org.gnome.TextEditor.desktop", the form that addApplications() takes.
        for (const QString& file : files)
            names << QFileInfo(file).fileName();
        chosen(names);
    });
    dialog->open();
}

} // namespace

// The build methods must run before load() and the lines after it, as they create the widgets
// filled there. The heading and the "Delete" button depend on isNew(), which is read before load()
// is called.
FolderSettingsView::FolderSettingsView(FolderSettingsModel::Services services, JtCategory* folder, QWidget* parent)
    : QDialog(parent), m_model(services, folder), m_chooseApplications(chooseDesktopEntries)
{
    setWindowModality(Qt::WindowModal);
    const QString title = m_model.isNew() ? tr("New folder") : tr("Folder settings");
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SheetForm::heading(title, this));
    buildTitleAndShortcut(layout);
    buildDates(layout);
    buildRule(layout);
    buildButtons(layout);

    // The widgets are filled before they are connected, so that setting the stored values cannot
    // come back to the model as edits.
    m_model.load();
    m_title->setText(m_model.title());
    m_shortcut->setValue(m_model.shortcut());
    // The lookup compares item data, so the value has to be cast to qint64 just as buildRule()
    // stores it. A value without an item would give -1 and leave the picker blank.
    m_rule->setCurrentIndex(m_rule->findData(qint64(m_model.expansionBehavior())));
    connect(m_title, &QLineEdit::textEdited, &m_model, &FolderSettingsModel::setTitle);
    connect(m_shortcut, &ShortcutView::valueChanged, &m_model, &FolderSettingsModel::setShortcut);
    // activated reports only choices made by the user, so setting the index from code does not
    // write to the model.
    connect(m_rule, &QComboBox::activated, this, [this] {
        m_model.setExpansionBehavior(ExpansionBehavior(m_rule->currentData().toLongLong()));
    });
    connect(&m_model, &FolderSettingsModel::changed, this, &FolderSettingsView::refresh);
    // load() ran before changed was connected, so the first drawing has to be asked for here.
    refresh();
}

FolderSettingsView::~FolderSettingsView() = default;

void FolderSettingsView::buildTitleAndShortcut(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    m_title = SheetForm::field(form, tr("Title"), tr("Untitled"));
    auto* caption = new QWidget(this);
    auto* captionLayout = new QVBoxLayout(caption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(5);
    auto* label = new QLabel(tr("Folder Shortcut"), caption);
    captionLayout->addWidget(label);
    captionLayout->addWidget(
        SheetForm::note(tr("You can access this folder's snippets using a keyboard shortcut."), caption, false));
    m_shortcut = new ShortcutView(ShortcutValidator::Mode::HotKey, this);
    // The width follows the font: with an average character of 7 pixels it comes to 182. Being
    // fixed, it does not change with the shortcut shown.
    m_shortcut->setFixedWidth(m_shortcut->fontMetrics().averageCharWidth() * 26);
    m_shortcut->setAccessibleName(tr("Folder Shortcut"));
    // The buddy is the recorder's inner button, not the view around it.
    label->setBuddy(m_shortcut->recorder()->button());
    form->addRow(caption, m_shortcut);
}

void FolderSettingsView::buildDates(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    // The parent of the form is the group box made by SheetForm::section(), so hiding m_dates
    // hides the whole group with its frame.
    m_dates = form->parentWidget();
    m_created = new QLabel(this);
    m_modified = new QLabel(this);
    for (QLabel* value : {m_created, m_modified})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("Creation date"), m_created);
    // This caption is made by hand, unlike the one for the creation date, because refresh() has to
    // hide it together with its value.
    m_modifiedCaption = new QLabel(tr("Modification date"), this);
    form->addRow(m_modifiedCaption, m_modified);
}

void FolderSettingsView::buildRule(QVBoxLayout* layout)
{
    QFormLayout* form = SheetForm::section(layout, this);
    m_rule = new QComboBox(this);
    m_rule->setAccessibleName(tr("Expand abbreviation in"));
    for (ExpansionBehavior behavior : EnumCases<ExpansionBehavior>::all)
        m_rule->addItem(Quillet::title(behavior), qint64(behavior));
    auto* caption = new QLabel(tr("Expand abbreviation in"), this);
    caption->setBuddy(m_rule);
    form->addRow(caption, m_rule);

    // The list and its two buttons share one container, so a single setVisible() in refresh()
    // shows or hides them together.
    m_listBox = new QWidget(this);
    auto* box = new QVBoxLayout(m_listBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_applications = new QListWidget(m_listBox);
    m_applications->setAccessibleName(tr("Applications"));
    m_applications->setIconSize(QSize(16, 16));
    // A few rows show; more scroll.
    m_applications->setMaximumHeight(m_applications->fontMetrics().height() * 9);
    box->addWidget(m_applications);
    auto* footer = new QHBoxLayout;
    m_add = new QToolButton(m_listBox);
    m_add->setText(QStringLiteral("+"));
    m_add->setAccessibleName(tr("Add Applications"));
    m_add->setToolTip(tr("Add Applications"));
    m_remove = new QToolButton(m_listBox);
    m_remove->setText(QStringLiteral("−"));
    m_remove->setAccessibleName(tr("Remove Application"));
    m_remove->setToolTip(tr("Remove Application"));
    for (QToolButton* button : {m_add, m_remove})
        button->setAutoRaise(true);
    footer->addWidget(m_add);
    footer->addWidget(m_remove);
    footer->addStretch(1);
    box->addLayout(footer);
    form->addRow(m_listBox);
    connect(m_add, &QToolButton::clicked, this, &FolderSettingsView::chooseApplications);
    // The row is identified by the bundle identifier kept in UserRole, since the visible name need
    // not be unique. The resulting changed signal rebuilds the list, so the item must not be used
    // after this call.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_applications->currentItem())
            m_model.removeApplication(item->data(Qt::UserRole).toString());
    });
    connect(m_applications, &QListWidget::currentRowChanged, this,
            [this] { m_remove->setEnabled(m_applications->currentItem() != nullptr); });
}

void FolderSettingsView::buildButtons(QVBoxLayout* layout)
{
    QDialogButtonBox* buttons = SheetForm::buttons(this, tr("Done"));
    // SheetForm::buttons() adds the confirm button first and with the accept role, so it heads the
    // list. It is picked before "Delete" joins the box.
    m_done = qobject_cast<QPushButton*>(buttons->buttons().constFirst());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // For a new folder m_delete stays null, and so does the result of deleteButton().
    if (!m_model.isNew()) {
        m_delete = buttons->addButton(tr("Delete"), QDialogButtonBox::DestructiveRole);
        m_delete->setAccessibleName(tr("Delete"));
        // The order matters. The flag keeps a later done() from writing or cancelling, and the
        // base class is called directly, so disappeared() has to be called here. The sheet closes
        // before the deletion is requested, so a confirmation does not come up beneath it. The
        // view must outlive QDialog::done(), because m_model is used afterwards.
        connect(m_delete, &QPushButton::clicked, this, [this] {
            m_finished = true;
            m_model.disappeared();
            QDialog::done(QDialog::Rejected);
            m_model.requestDelete();
        });
    }
    layout->addWidget(buttons);
}

// An empty chooser set through setApplicationChooser() turns the click into a no-op. The names may
// arrive long after this method has returned, and the model's changed signal then updates the
// list.
void FolderSettingsView::chooseApplications()
{
    if (m_chooseApplications)
        m_chooseApplications(this, [this](const QStringList& names) { m_model.addApplications(names); });
}

void FolderSettingsView::refresh()
{
    m_dates->setVisible(!m_model.isNew());
    m_created->setText(m_model.creationDateText(locale()));
    const std::optional<QString> modified = m_model.modificationDateText(locale());
    m_modified->setText(modified.value_or(QString()));
    m_modified->setVisible(modified.has_value());
    m_modifiedCaption->setVisible(modified.has_value());
    m_listBox->setVisible(m_model.showsApplicationList());
    // The selection is remembered by identifier because clear() deletes the items. With A, B and C
    // listed and B selected, adding D keeps B selected; removing B leaves no selection.
    const QString selected = m_applications->currentItem() ? m_applications->currentItem()->data(Qt::UserRole).toString()
                                                           : QString();
    m_applications->clear();
    for (const FolderSettingsModel::Application& app : m_model.applications()) {
        // Passing the list to the constructor appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(app.icon, app.name, m_applications);
        item->setData(Qt::UserRole, app.bundleID);
        if (app.bundleID == selected)
            m_applications->setCurrentItem(item);
    }
    // Set here as well as on row changes, so the button is right after a rebuild that ends with an
    // empty list or a lost selection.
    m_remove->setEnabled(m_applications->currentItem() != nullptr);
}

// Every way the sheet closes comes here: "Done" writes, everything else (Cancel, Escape, the
// window's close button) writes nothing.
void FolderSettingsView::done(int result)
{
    if (!m_finished) {
        // Set before the model is called, so that a second done() arriving during that call does
        // not write or cancel again.
        m_finished = true;
        if (result == QDialog::Accepted)
            m_model.done();
        else
            m_model.cancel();
        m_model.disappeared();
    }
    QDialog::done(result);
}

} // namespace Quillet
