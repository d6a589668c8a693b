/*
 * Builds the General settings pane as a column of group boxes. Each section function makes a box,
 * pairs its controls with a getter and a setter on the settings controller through
 * SettingsBindings, and returns the box for the constructor to add. Combo boxes work by position:
 * the row of an entry is its index in allCases, both when a value is shown and when it is stored.
 * The launch at login row and the shortcut recorder work on the objects given to the constructor
 * instead of the controller.
 */
#include "GeneralSettingsView.h"

#include "LaunchAtLoginSettingsView.h"
#include "SettingsBindings.h"
#include "SyncSettingsModel.h"
#include "Quillet/Sync/SyncEngineShare.h"
#include "Platform/Paths.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Settings/Recorder/AppShortcutView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Quillet {

namespace {

using SettingsBindings::toggle;

// The object name is a fixed untranslated identifier, while the accessible name is the translated
// label. The combo comes back empty: callers add the entries before they bind it, so that the
// indexes their getter returns already have rows.
QComboBox* picker(const QString& label, const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(label);
    return combo;
}

// The position of a value in allCases, which is also its combo row because the sections add
// entries in that order. A value that is not in the list gives the size of the list, one past the
// last row: with three cases the result is 3.
template <typename E>
int indexOf(E value)
{
    const auto& cases = allCases<E>();
    return int(std::find(cases.begin(), cases.end(), value) - cases.begin());
}

} // namespace

// The pane keeps a reference to the controller, and the lambdas bound in the sections read and
// write through it, so the controller must outlive the pane. The sections appear in the order in
// which they are added here.
GeneralSettingsView::GeneralSettingsView(SettingsController& settings, Platform::LoginItem* loginItem,
                                         Platform::Defaults* shortcuts, SyncStatusSource* sync,
                                         SyncSettingsView::FolderChooser chooseSyncFolder, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("GeneralSettings"));
    setAccessibleName(tr("General"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 25, 20, 25);
    layout->addWidget(appSection(loginItem));
    layout->addWidget(editorSection());
    layout->addWidget(accessSection(shortcuts));
    layout->addWidget(previewSection());
    // The model is a child of the pane, which therefore owns it; the sync view below receives it
    // by reference.
    auto* syncModel = new SyncSettingsModel(settings, sync, Platform::Paths::dataFolder(), this);
    // The lookup may come back empty; setEngine is then not called and the model stays without an
    // engine, as it does when there is no mirror.
    if (sync) // only where the mirror runs: the offer needs a library to share
        if (std::optional<SyncEngineConfig> engine = SyncEngineConfig::find())
            syncModel->setEngine(new SyncEngineShare(std::move(*engine)));
    layout->addWidget(new SyncSettingsView(*syncModel, std::move(chooseSyncFolder), this));
    // The stretch takes the spare height, so the boxes stay together at the top of a tall window.
    layout->addStretch();
}

// Works on its own copy of the stored set, so the caller has to store the result. With A and B
// stored, switching B off gives A alone; switching B on returns A and B unchanged.
SearchScopes GeneralSettingsView::toggledScopes(SearchScopes stored, SearchScopes scope, bool on)
{
    if (on && !stored.contains(scope))
        stored.insert(scope);
    else if (!on && stored.contains(scope))
        stored.remove(scope);
    return stored;
}

// A null login item is allowed: the launch at login row is then built with its check box disabled.
QWidget* GeneralSettingsView::appSection(Platform::LoginItem* loginItem)
{
    auto* box = new QGroupBox(tr("App"), this);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new LaunchAtLoginSettingsView(loginItem, box));
    // The tray icon follows the preference by itself.
    auto* showInTray = toggle(tr("Show app in menu bar"), "showAppInMenuBar", box);
    SettingsBindings::bindToggle(
        showInTray, m_settings, [this] { return m_settings.showAppInMenuBar(); },
        [this](bool on) { m_settings.setShowAppInMenuBar(on); });
    layout->addWidget(showInTray);
    return box;
}

QWidget* GeneralSettingsView::editorSection()
{
    auto* box = new QGroupBox(tr("Snippet Editor"), this);
    auto* layout = new QFormLayout(box);
    const QString formatLabel = tr("Format of new snippets");
    auto* format = picker(formatLabel, "defaultSnippetFormat", box);
    // The order here must stay that of allCases. The getter below finds the row with indexOf and
    // the setter turns a row back into a format with at(index), so a sorted or filtered list would
    // store the wrong format.
    for (const SnippetType type : allCases<SnippetType>())
        format->addItem(title(type));
    SettingsBindings::bindCombo(
        format, m_settings, [this] { return indexOf(m_settings.defaultSnippetFormat()); },
        [this](int index) { m_settings.setDefaultSnippetFormat(allCases<SnippetType>().at(index)); });
    layout->addRow(formatLabel, format);
    auto* inspector = toggle(tr("Show inspector bar for formatted snippets"), "showFormatInspector", box);
    SettingsBindings::bindToggle(
        inspector, m_settings, [this] { return m_settings.showFormatInspector(); },
        [this](bool on) { m_settings.setShowFormatInspector(on); });
    // A row added without a label spans both columns of the form; the check box carries its own
    // text.
    layout->addRow(inspector);
    auto* macroSettings = toggle(tr("Open macro settings after insert"), "openMacroSettingsAfterInsert", box);
    SettingsBindings::bindToggle(
        macroSettings, m_settings, [this] { return m_settings.openMacroSettingsAfterInsert(); },
        [this](bool on) { m_settings.setOpenMacroSettingsAfterInsert(on); });
    layout->addRow(macroSettings);
    return box;
}

// The shortcut goes to the store passed in, while the search scopes go through the settings
// controller. Without a store the first row holds just its text.
QWidget* GeneralSettingsView::accessSection(Platform::Defaults* shortcuts)
{
    auto* box = new QGroupBox(tr("Accessing snippets"), this);
    auto* layout = new QVBoxLayout(box);
    auto* shortcutRow = new QHBoxLayout;
    auto* shortcutText = new QVBoxLayout;
    shortcutText->setSpacing(5);
    shortcutText->addWidget(new QLabel(tr("Snippets Shortcut"), box));
    shortcutText->addWidget(SettingsBindings::caption(
        tr("You can access your snippets by clicking the icon in your menu bar or with a keyboard shortcut."), box));
    // The stretch factor gives the text the spare width, beside the fixed 150 pixels of the
    // recorder.
    shortcutRow->addLayout(shortcutText, 1);
    if (shortcuts) {
        // The recorder stores the shortcut itself; the snippet menu's hot key follows the key.
        auto* recorder = new AppShortcutView(*shortcuts, QStringLiteral("SnippetMenuViewShortcut"), box);
        recorder->setObjectName(QStringLiteral("snippetMenuShortcut"));
        recorder->setAccessibleName(tr("Snippets Shortcut"));
        recorder->setFixedWidth(150);
        shortcutRow->addSpacing(20);
        shortcutRow->addWidget(recorder, 0, Qt::AlignTop);
    }
    layout->addLayout(shortcutRow);

    auto* scopesRow = new QHBoxLayout;
    auto* scopesLabel = new QLabel(tr("Search includes"), box);
    scopesRow->addWidget(scopesLabel);
    scopesRow->addStretch();
    for (const SearchScopes scope : SearchScopes::allMembers()) {
        auto* check = new QCheckBox(SearchScopes::name(scope.rawValue), box);
        // The raw value makes the object name differ from scope to scope: a raw value of 2 gives
        // "searchScope2".
        check->setObjectName(QStringLiteral("searchScope") + QString::number(scope.rawValue));
        // The label stands apart from the check boxes, so its text is attached to each of them for
        // screen readers.
        check->setAccessibleDescription(scopesLabel->text());
        // The scope is captured by value because the loop variable is gone by the time the lambdas
        // run.
        SettingsBindings::bindToggle(
            check, m_settings, [this, scope] { return m_settings.searchScopes().contains(scope); },
            [this, scope](bool on) {
                // The scopes are read again at the moment of the click. The check boxes share one
                // stored set, and a set remembered from when the pane was built would undo changes
                // made through the other boxes.
                m_settings.setSearchScopes(toggledScopes(m_settings.searchScopes(), scope, on));
            });
        scopesRow->addWidget(check);
    }
    layout->addLayout(scopesRow);
    return box;
}

QWidget* GeneralSettingsView::previewSection()
{
    auto* box = new QGroupBox(tr("Preview"), this);
    auto* layout = new QFormLayout(box);
    const QString positionLabel = tr("Position of preview window");
    auto* position = picker(positionLabel, "previewWindowPosition", box);
    // As with the snippet formats, the rows must follow allCases, since the binding below
    // translates between row and value by index.
    for (const PreviewWindowPosition value : allCases<PreviewWindowPosition>())
        position->addItem(title(value));
    SettingsBindings::bindCombo(
        position, m_settings, [this] { return indexOf(m_settings.previewWindowPosition()); },
        [this](int index) { m_settings.setPreviewWindowPosition(allCases<PreviewWindowPosition>().at(index)); });
    layout->addRow(positionLabel, position);
    auto* transparent =
        toggle(tr("Preview window has transparent background"), "useTransparentBacgroundForPreview", box);
    SettingsBindings::bindToggle(
        transparent, m_settings, [this] { return m_settings.useTransparentBacgroundForPreview(); },
        [this](bool on) { m_settings.setUseTransparentBacgroundForPreview(on); });
    layout->addRow(transparent);
    return box;
}

} // namespace Quillet
