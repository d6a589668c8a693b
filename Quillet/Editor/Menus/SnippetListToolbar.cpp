/*
 * Builds the toolbar over the snippet list and keeps its buttons in step with the program's state.
 * Clicks go to the toolbar model, to the share service or to menus built elsewhere. In the other
 * direction, changes in navigation or settings call refresh(), which copies the model's answers
 * into the actions. The constructor therefore creates every action before it connects those
 * signals and refreshes for the first time. The services are captured by reference and must
 * outlive the bar.
 */
#include "SnippetListToolbar.h"

#include "MacroInsertionMenuView.h"
#include "MoreSnippetOptionsMenuView.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetShare.h"
#include "SnippetShareMenu.h"

#include <QMenu>
#include <QToolButton>

namespace Quillet {

namespace {
// Menus open on a click of their button, without a separate arrow.
void showMenuAtOnce(QToolBar& bar, QAction* action)
{
    // The bar makes the button when the action is added, so this has to be called after
    // addAction(); before that there is no widget and the call does nothing.
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
}
} // namespace

SnippetListToolbar::SnippetListToolbar(SnippetActionServices& services,
                                       SnippetListToolbarModel::InsertMacro insertMacro,
                                       std::function<void()> openSettingsWindow, QWidget* parent)
    : QToolBar(tr("Snippets"), parent), m_model(services, std::move(insertMacro))
{
    // QMainWindow::saveState() and restoreState() recognise a toolbar by its object name, so a new
    // name would lose its saved state.
    setObjectName(QStringLiteral("snippetListToolbar"));
    setAccessibleName(tr("Snippet list toolbar"));
    setMovable(false);
    // New Snippet is nowhere else: nothing hides the bar, not the window's toolbar menu that
    // the Menu key on a button opens either (an empty menu does not open).
    toggleViewAction()->setEnabled(false);
    toggleViewAction()->setVisible(false);
    setToolButtonStyle(Qt::ToolButtonFollowStyle);

    // The model reports the new snippet through the callback, which passes it on as
    // snippetCreated.
    m_newSnippet = addAction(QIcon::fromTheme(QStringLiteral("document-new")), tr("New Snippet"), this,
                             [this] { m_model.newSnippet([this](JtSnippet* made) { emit snippetCreated(made); }); });
    // Ctrl+N anywhere in the window, as the program's New command.
    m_newSnippet->setShortcut(QKeySequence::New);

    // Created before the menu, whose lookup reads it. The lookup goes through the member each
    // time, so entries replaced by setMacroEntries() are used from the next lookup on.
    m_macroEntries = std::make_unique<MacroInsertionMenuModel>(JtSnippetMacroInterpreter::shared(), services.persistence);
    QMenu* macros = MacroInsertionMenuView::build(
        [this](MacroType type, const std::optional<QString>& macroString) { m_model.insertMacro(type, macroString); },
        [this](MacroType type) { return m_macroEntries->entry(type); }, this);
    m_insertMacro = macros->menuAction();
    addAction(m_insertMacro);
    showMenuAtOnce(*this, m_insertMacro);

    // The second icon is used when the theme has no "view-preview".
    m_preview = addAction(QIcon::fromTheme(QStringLiteral("view-preview"),
                                           QIcon::fromTheme(QStringLiteral("document-preview"))),
                          tr("Preview"));
    m_preview->setCheckable(true);
    m_preview->setToolTip(tr("Show the snippet with its macros filled in"));
    // toggled also fires when code changes the state, not just on a click, which is why refresh()
    // blocks it.
    connect(m_preview, &QAction::toggled, this, [this](bool shown) { m_model.setPreviewShown(shown); });

    QMenu* options = MoreSnippetOptionsMenuView::build(
        {services.navigation, services.sheets, services.settings, std::move(openSettingsWindow)}, this);
    m_options = options->menuAction();
    addAction(m_options);
    showMenuAtOnce(*this, m_options);

    SnippetShare& share = services.share;
    QMenu* shareMenu =
        SnippetShareMenu::build({[this, &share] { share.copyAsFile(m_model.selectedSnippets()); },
                                 [this, &share] {
                                     // Kept in a local list so that begin and end belong to the
                                     // same container; two separate calls could return two
                                     // different lists.
                                     const QList<JtSnippet*> selected = m_model.selectedSnippets();
                                     share.exportSnippets(QSet<JtSnippet*>(selected.begin(), selected.end()));
                                 },
                                 [this, &share] { share.sendByEmail(m_model.selectedSnippets()); }},
                                this);
    m_share = shareMenu->menuAction();
    addAction(m_share);
    showMenuAtOnce(*this, m_share);

    // Text and final icon come from refresh(), since they differ between the trash and other
    // places.
    m_delete = addAction(QIcon::fromTheme(QStringLiteral("user-trash")), QString(), this,
                         [this] { m_model.deleteSelection(); });
    // The Delete key alone: the standard delete sequence of some desktops also holds Ctrl+D,
    // which duplicates.
    m_delete->setShortcut(QKeySequence(Qt::Key_Delete));
    // Only while the list (which adds the action) or this bar has the focus: in the text the
    // keys delete characters.
    m_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // Runs after the last action is added, so that it reaches all the buttons. The accessible name
    // is copied from the action for screen readers.
    for (QAction* action : actions())
        if (QWidget* widget = widgetForAction(action)) {
            widget->setAccessibleName(action->text());
            // Tab reaches the buttons, but a click leaves the focus where it was, for example in
            // the text being edited.
            widget->setFocusPolicy(Qt::TabFocus);
        }

    // These signals cover what the button states are drawn from: the selection, the category, the
    // content of the selected snippet and the preferences.
    connect(&services.navigation, &NavigationModel::selectedSnippetsChanged, this,
            &SnippetListToolbar::refresh);
    connect(&services.navigation, &NavigationModel::selectedCategoryChanged, this,
            &SnippetListToolbar::refresh);
    connect(&services.navigation, &NavigationModel::selectedSnippetUpdated, this,
            &SnippetListToolbar::refresh);
    connect(&services.settings, &SettingsController::preferenceChanged, this, &SnippetListToolbar::refresh);
    // Sets the first state; it uses the action pointers unchecked, so it can't run before they are
    // all assigned.
    refresh();
}

void SnippetListToolbar::refresh()
{
    m_insertMacro->setEnabled(m_model.insertMacroEnabled());
    m_preview->setEnabled(m_model.previewToggleEnabled());
    {
        // setChecked() would otherwise emit toggled and send the state just read from the model
        // back into it through setPreviewShown(), as if the user had clicked.
        const QSignalBlocker blocker(m_preview);
        m_preview->setChecked(m_model.previewToggleChecked());
    }
    m_share->setEnabled(m_model.shareEnabled());
    m_delete->setEnabled(m_model.deleteEnabled());
    m_delete->setText(m_model.deleteTitle());
    m_delete->setIcon(QIcon::fromTheme(m_model.showsTrash() ? QStringLiteral("edit-delete")
                                                            : QStringLiteral("user-trash")));
    // The constructor copied the name only once, while this button's text changes between moving
    // to the trash and deleting for good.
    if (QWidget* widget = widgetForAction(m_delete))
        widget->setAccessibleName(m_delete->text());
}

} // namespace Quillet
