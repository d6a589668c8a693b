/*
 * Builds the editor window's menus once and afterwards mostly changes their items; only the Export
 * submenu is refilled each time it opens. The constructor adds the menus, installs the key filter,
 * subscribes to the model and then calls refresh(), which needs every item pointer to be set. From
 * then on each change signal leads to refresh(), which applies one snapshot from the model.
 * Commands run the other way, from an item to the model or to a callback in Actions. Some items
 * are actions borrowed from the toolbar and the text panel, so a change to them here shows there
 * too.
 */
#include "AppCommandsView.h"

#include "Platform/Symbols/Symbols.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Menus/ViewOptionsMenuContentView.h"
#include "Quillet/Editor/Text/EditorFormatBar.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"
#include "Quillet/Library/JtCategory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>

namespace Quillet {

namespace {

// Qt's text fields take Ctrl+K (delete to the end of the line) and Ctrl+D (delete) for
// themselves on X11, before any menu shortcut sees them; in this window the menu's commands
// come first, as the menu promises.
class MenuKeysFirst : public QObject {
public:
    // The filter sits on the application because the override event goes to the widget with the
    // focus, not to the window. The window owns it, and Qt removes a filter when its object is
    // destroyed.
    MenuKeysFirst(QWidget& window) : QObject(&window), m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &m_window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Exactly Ctrl: with Shift or Alt held as well, the modifiers differ and the key passes
        // through.
        const bool menuKey = (key->key() == Qt::Key_K || key->key() == Qt::Key_D)
                             && key->modifiers() == Qt::ControlModifier;
        if (!menuKey)
            return false;
        // An accepted override would send the key to the text field as typing. Left ignored, and
        // kept from the field by returning true, it goes on to the menu shortcuts.
        event->ignore();
        return true;
    }

private:
    QWidget& m_window;
};

} // namespace

AppCommandsView::AppCommandsView(AppCommandsModel& model, Actions actions, SnippetEditorMainView& window,
                                 SnippetEditorWindowParts& parts)
    : QObject(&window), m_model(model), m_actions(std::move(actions)), m_window(window), m_parts(parts)
{
    menuBar().setAccessibleName(tr("Menu bar"));
    addFileMenu();
    addEditMenu();
    addFormatMenu();
    addViewMenu();
    addWindowMenu();
    addHelpMenu();
    new MenuKeysFirst(window);
    connect(&m_model, &AppCommandsModel::changed, this, &AppCommandsView::refresh);
    refresh();
}

QMenuBar& AppCommandsView::menuBar() const { return *m_window.menuBar(); }

QAction* AppCommandsView::add(QMenu* menu, const QString& text, std::function<void()> run,
                              const QKeySequence& shortcut)
{
    // An empty `run` gives an item that does nothing when chosen; calling an empty std::function
    // would throw.
    QAction* action = menu->addAction(text, this, [run = std::move(run)] {
        if (run)
            run();
    });
    action->setShortcut(shortcut);
    return action;
}

void AppCommandsView::addFileMenu()
{
    QMenu* file = menuBar().addMenu(tr("&File"));
    // The list toolbar's own New: one action, one Ctrl+N.
    file->addAction(m_parts.toolbar().newSnippetAction());
    add(file, tr("Add Folder"), [this] { m_model.addFolder(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    add(file, tr("Import…"), m_actions.showImportPanel, QKeySequence(Qt::CTRL | Qt::Key_O));
    m_export = file->addMenu(tr("Export"));
    // Made here and not in fillExportMenu(), so that Ctrl+E exists before the submenu has been
    // opened.
    m_exportSelected = add(m_export, tr("Selected snippets"), [this] { m_model.exportSelectedSnippets(); },
                           QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_export, &QMenu::aboutToShow, this, &AppCommandsView::fillExportMenu);
    file->addSeparator();
    add(file, tr("Duplicate"), [this] { m_model.duplicate(); }, QKeySequence(Qt::CTRL | Qt::Key_D));
    add(file, tr("Find"), [this] { focusSearchField(); }, QKeySequence(Qt::CTRL | Qt::Key_F));
    file->addSeparator();
    add(file, tr("Quit"), m_actions.quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void AppCommandsView::addEditMenu()
{
    QMenu* edit = menuBar().addMenu(tr("&Edit"));
    m_snippetSettings = add(edit, tr("Snippet Settings…"), [this] { m_model.openSnippetSettings(); });
    m_folderSettings = add(edit, tr("Folder settings…"), [this] { m_model.openFolderSettings(); });
    edit->addSeparator();
    // The toolbar's menu, so that its Ctrl+digit keys exist once; an item of its own, so that
    // hiding it here leaves the toolbar's button alone.
    m_insertMacro = edit->addAction(tr("Insert Macro"));
    m_insertMacro->setMenu(m_parts.toolbar().insertMacroAction()->menu());
    // A greyed-out twin without a submenu; refresh() shows exactly one of the two, so the entry
    // keeps its place for images and empty selections.
    m_insertMacroInert = edit->addAction(tr("Insert Macro"));
    m_insertMacroInert->setEnabled(false);
    // The text panel's own command, now for the whole window; Ctrl+F is the list's Find.
    QAction* find = m_window.editorPanel().findAction();
    // Replaces all of the action's shortcuts; a Ctrl+F left on it would clash with File's Find,
    // and Qt triggers neither action when a shortcut is ambiguous.
    find->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_G)});
    find->setShortcutContext(Qt::WindowShortcut);
    edit->addAction(find);
    edit->addSeparator();
    add(edit, tr("Preferences…"), m_actions.showPreferences, QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

void AppCommandsView::addFormatMenu()
{
    QMenu* format = menuBar().addMenu(tr("F&ormat"));
    EditorFormatBar& bar = m_window.editorPanel().formatBar();
    m_formatting = {bar.boldAction(), bar.italicAction(), bar.underlineAction()};
    format->addActions(m_formatting);
    m_link = m_window.editorPanel().linkAction();
    m_link->setShortcutContext(Qt::WindowShortcut);
    format->addAction(m_link);
}

void AppCommandsView::addViewMenu()
{
    QMenu* view = menuBar().addMenu(tr("&View"));
    QAction* sidebar = view->addAction(tr("Show Sidebar"));
    sidebar->setCheckable(true);
    // Checked before the connection is made, so this sets the mark without touching the column.
    sidebar->setChecked(true);
    connect(sidebar, &QAction::toggled, this, [this](bool shown) {
        if (QWidget* column = m_window.splitter()->widget(0))
            column->setVisible(shown);
    });
    view->addSeparator();
    ViewOptionsMenuContentView::addTo(*view, m_model.settings());
}

void AppCommandsView::addWindowMenu()
{
    QMenu* window = menuBar().addMenu(tr("&Window"));
    add(window, tr("Snippet Editor"), m_actions.showEditorWindow);
    if (m_actions.showWelcomeWindow)
        add(window, tr("Welcome"), m_actions.showWelcomeWindow);
}

void AppCommandsView::addHelpMenu()
{
    QMenu* help = menuBar().addMenu(tr("&Help"));
    m_debugMode = help->addAction(tr("Debug Mode"));
    m_debugMode->setCheckable(true);
    // Uses triggered and not toggled: refresh() sets the check mark from the model, which would
    // emit toggled and, at a launch with debug mode on, store a new start date. The 24 hours would
    // then begin again at each launch.
    connect(m_debugMode, &QAction::triggered, this, [this](bool on) { m_model.setDebugMode(on); });
    m_deleteLocalData = add(help, tr("Delete local data"), m_actions.deleteLocalData);
    help->addSeparator();
    add(help, tr("About %1").arg(QApplication::applicationName()), m_actions.showAbout);
    m_statistics = add(help, tr("Statistics…"), [this] { m_model.setShowStatistics(true); });
    // Every expansion adds to the statistics record; it is read again as the menu opens.
    connect(help, &QMenu::aboutToShow, this, &AppCommandsView::refresh);
    m_checkForUpdates = add(help, tr("Check for Updates…"), m_actions.checkForUpdates);
}

void AppCommandsView::refresh()
{
    const AppCommandsModel::State state = m_model.state();
    m_snippetSettings->setVisible(state.snippetSettingsPresent);
    m_folderSettings->setVisible(state.folderSettingsPresent);
    m_insertMacro->setVisible(state.insertMacroOffered);
    m_insertMacroInert->setVisible(!state.insertMacroOffered);
    for (QAction* action : std::as_const(m_formatting)) {
        // These are the format bar's own actions, so hiding them here applies wherever they are
        // shown. The link action is only greyed out.
        action->setVisible(state.formattingPresent);
        action->setEnabled(state.formattingPresent);
    }
    m_link->setEnabled(state.formattingPresent);
    m_statistics->setEnabled(state.statisticsEnabled);
    m_checkForUpdates->setEnabled(state.checkForUpdatesEnabled);
    m_exportSelected->setText(state.exportSelectedTitle);
    m_exportSelected->setEnabled(state.exportSelectedEnabled);
    m_debugMode->setChecked(state.debugModeOn);
    m_deleteLocalData->setVisible(state.debugModeOn);
}

void AppCommandsView::fillExportMenu()
{
    // The statistics record and the sidebar may have changed since the last look.
    refresh();
    // A copy of the list, since removeAction() changes the menu's own. With three categories and
    // two folders the last filling left a separator, two headings and five items; all eight go,
    // and only the selected-snippets item stays.
    const QList<QAction*> actions = m_export->actions();
    for (QAction* action : actions)
        if (action != m_exportSelected) {
            m_export->removeAction(action);
            action->deleteLater();
        }
    m_model.loadExportMenuLists();
    m_export->addSeparator();
    const auto addSection = [this](const QString& heading, const QList<JtCategory*>& entries) {
        m_export->addSection(heading);
        for (JtCategory* entry : entries) {
            QAction* item = m_export->addAction(Platform::Symbols::icon(systemImage(entry->type())), entry->title());
            // The item can outlive its category, for example when the category is deleted after
            // the menu was filled; the guarded pointer is then null and the click does nothing.
            connect(item, &QAction::triggered, this, [this, entry = QPointer<JtCategory>(entry)] {
                if (entry)
                    exportEntry(entry);
            });
        }
    };
    addSection(tr("Categories"), m_model.exportCategories());
    addSection(tr("Folders"), m_model.exportFolders());
}

void AppCommandsView::exportEntry(JtCategory* entry)
{
    const QString title = entry->title();
    if (!m_model.exportFolderSnippets(entry))
        QMessageBox::information(&m_window, tr("Export"), tr("“%1” has no snippets to export.").arg(title));
}

void AppCommandsView::focusSearchField()
{
    SnippetsListView* list = m_parts.list();
    if (!list)
        return;
    list->searchField().setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next typed letter replace it.
    list->searchField().selectAll();
}

QAction* AppCommandsView::action(const QString& text) const
{
    // Searches depth first and compares the text exactly, with the ampersand: "&File" matches,
    // "File" does not. Hidden items count too. Of the two Insert Macro items the one with the
    // submenu is found, as it was added first.
    const std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* action : actions) {
            if (action->text() == text)
                return action;
            if (QMenu* menu = action->menu())
                if (QAction* inner = find(menu->actions()))
                    return inner;
        }
        return nullptr;
    };
    return find(menuBar().actions());
}

} // namespace Quillet
