/*
 * Makes the helpers that the editor's views work through (prompter, sharing, actions, drops),
 * builds the toolbar and sidebar from them, and gives the window callbacks with which it makes
 * lists and macro views when it needs them. The newest snippet list is remembered weakly, and the
 * toolbar and the commit callback look it up at the moment they run. Macro editing takes a round
 * trip through the shared sheets model: choosing a token there raises a change signal, and the
 * handler of that signal opens or closes the sheet. The toolbar has to exist before the macro
 * setup and before a list is made, as both use it.
 */
#include "SnippetEditorWindowParts.h"

#include "Quillet/Editor/List/SnippetListItemEditor.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Menus/MessageBoxSnippetActionPrompter.h"
#include "Quillet/Editor/Menus/SnippetActionServices.h"
#include "Quillet/Editor/Menus/SnippetContextMenu.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Menus/SnippetShare.h"
#include "Quillet/Editor/Sidebar/CategoryDropDelegate.h"
#include "Quillet/Editor/Sidebar/SidebarListView.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Detail/SnippetSplitViewDetailView.h"
#include "Quillet/Editor/Menus/MacroInsertionMenuModel.h"
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/MacroEditors/MacroEditorBaseView.h"
#include "Quillet/MacroEditors/MacroEditorServices.h"
#include "Quillet/MacroEditors/MacroListView.h"
#include "Quillet/MacroViews/MacroTokenInteraction.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "SnippetEditorMainView.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>

namespace Quillet {

SnippetEditorWindowParts::SnippetEditorWindowParts(Services services, SnippetEditorMainView& window)
    : QObject(&window), m_services(std::move(services)), m_window(window)
{
    // Made first, because both the sharing helper and the action services are built from it.
    m_prompter = std::make_unique<MessageBoxSnippetActionPrompter>(&window);
    m_share = std::make_unique<SnippetShare>(m_services.navigation, m_services.pasteboard, *m_prompter);
    m_actions = std::make_unique<SnippetActionServices>(
        SnippetActionServices{m_services.persistence, m_services.navigation, m_services.sheets,
                              m_services.snippetList, m_services.settings, *m_prompter, *m_share});
    m_drops = std::make_unique<CategoryDropDelegate>(CategoryDropDelegate::Services{
        m_services.persistence, m_services.navigation, m_services.snippetList, {}});

    JtSnippetEditorTextView& textView = window.editorPanel().view();
    // The insertion callback holds the text view weakly, so a macro chosen after the view is gone
    // is dropped.
    m_toolbar = new SnippetListToolbar(
        *m_actions,
        [view = QPointer<JtSnippetEditorTextView>(&textView)](MacroType type, const std::optional<QString>& macro) {
            if (view)
                view->insertMacro(type, macro);
        },
        m_services.openSettingsWindow, &window);
    m_toolbar->setObjectName(QStringLiteral("SnippetListToolbar"));
    window.addToolBar(Qt::TopToolBarArea, m_toolbar);
    // A snippet made from the toolbar goes straight into title editing, in whichever list is shown
    // at that moment; without a list nothing more happens.
    connect(m_toolbar, &SnippetListToolbar::snippetCreated, this, [this](JtSnippet* snippet) {
        if (m_list)
            m_list->editTitle(snippet);
    });

    window.setSidebar(new SidebarListView(SidebarListView::Services{
        m_services.persistence, m_services.navigation, m_services.sheets, m_services.snippetList}));
    // Reads m_list when called, so the edits committed are those of the current list and not of
    // the one shown at setup.
    window.setPendingEditsCommitter([this] {
        if (m_list)
            m_list->commitPendingEdits();
    });
    window.setSnippetListFactory([this](JtCategory* category) { return makeList(category); });
    setUpMacroEditors();
}

void SnippetEditorWindowParts::setUpMacroEditors()
{
    JtSnippetMacroInterpreter& interpreter =
        m_services.interpreter ? *m_services.interpreter : JtSnippetMacroInterpreter::shared();
    // Must be made before the macro views below, which are built from it. The list factory
    // dereferences it again on each call, so it has to stay in place as long as the window can ask
    // for a list.
    m_macroServices = std::make_unique<MacroEditorServices>(
        MacroEditorServices{m_services.navigation.sheets2(), m_services.navigation, interpreter,
                            m_services.persistence, m_services.snippetList, m_services.settings});
    m_toolbar->setMacroEntries(std::make_unique<MacroInsertionMenuModel>(interpreter, m_services.persistence));
    m_window.setLabeledMacroViews([this] { return new MacroListView(*m_macroServices); },
                                  new MacroEditorBaseView(*m_macroServices));
    JtSnippetEditorTextView& textView = m_window.editorPanel().view();
    connect(&textView, &JtSnippetEditorTextView::editMacroRequested, this,
            &SnippetEditorWindowParts::editMacro);
    // The text view's context menu borrows the toolbar's own macro menu as a submenu.
    // QMenu::addMenu does not take ownership, so the menu outlives the context menu that showed
    // it.
    textView.setContextMenuExtender([this](QMenu& menu) {
        QMenu* macros = m_toolbar->insertMacroAction()->menu();
        if (macros && m_toolbar->insertMacroAction()->isEnabled())
            menu.addMenu(macros);
    });
    // Opening and closing both hang on this signal, so any code that sets or clears the selected
    // token also drives the sheet.
    connect(&m_services.navigation.sheets2(), &SheetsModel2::selectedMacroTextAttachmentChanged, this,
            &SnippetEditorWindowParts::presentMacroEditor);
}

MacroEditorSheet* SnippetEditorWindowParts::macroEditorSheet() const
{
    // Null again once the sheet is closed and deleted, since the pointer is a QPointer and the
    // sheet deletes itself on close.
    return m_macroSheet;
}

void SnippetEditorWindowParts::editMacro(const std::shared_ptr<MacroTextAttachment>& token)
{
    if (!token || !m_window.isVisible())
        return;
    // The sheet saves into the stored text: it must hold what the view shows, token places
    // included.
    m_window.detail()->coordinator().commitPendingEdit();
    // The token's place is refreshed before it is selected, because selecting it is what brings up
    // the sheet. A token that the view does not find keeps the location it had.
    JtSnippetEditorTextView& textView = m_window.editorPanel().view();
    if (const std::optional<qsizetype> position = textView.tokens().tokenRange(*token))
        token->setLocation(*position);
    m_services.navigation.sheets2().setSelectedMacroTextAttachment(token);
}

void SnippetEditorWindowParts::presentMacroEditor()
{
    SheetsModel2& sheets = m_services.navigation.sheets2();
    // No selected token means the sheet should go. The visibility test keeps a sheet that is
    // already hidden from being closed a second time.
    if (!sheets.selectedMacroTextAttachment()) {
        if (m_macroSheet && m_macroSheet->isVisible())
            m_macroSheet->close();
        return;
    }
    // One sheet at a time: selecting another token while a sheet exists does not stack a second
    // one, and a hidden window gets none.
    if (m_macroSheet || !m_window.isVisible())
        return;
    auto* sheet = new MacroEditorSheet(*m_macroServices, &m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_macroSheet = sheet;
    sheet->open();
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them.
SnippetEditorWindowParts::~SnippetEditorWindowParts() = default;

SnippetsListView* SnippetEditorWindowParts::list() const
{
    return m_list;
}

SnippetsListView* SnippetEditorWindowParts::makeList(JtCategory* category)
{
    auto* list = new SnippetsListView(
        SnippetsListView::Services{{m_services.persistence.managedObjectContext(), m_services.settings,
                                    m_services.defaults, m_services.index, m_services.navigation,
                                    m_services.snippetList, m_services.persistence.persistentContainer()},
                                   m_services.persistence,
                                   {}},
        category);
    list->addAction(m_toolbar->deleteAction());
    // The drop hooks live as long as the list, which may outlast the category; they then pass on
    // null instead of a dangling pointer.
    const QPointer<JtCategory> shown(category);
    // Serves as the first two hooks alike. QDropEvent::source() is null for a drag from another
    // program, so the second argument tells drags begun in this one apart.
    const auto over = [this, shown](QDropEvent& event) {
        const CategoryDropDelegate::Answer answer =
            m_drops->dragOver(event.mimeData(), event.source() != nullptr, shown);
        event.setDropAction(answer.dropAction());
        return answer.accepted;
    };
    list->setDropHooks({over, over, [this] { m_drops->dragLeft(); },
                        [this, shown](QDropEvent& event) {
                            const bool taken =
                                m_drops->drop(event.mimeData(), event.source() != nullptr, shown);
                            // Reported as a copy, so that the drag's source is not told of a move
                            // and does not remove its own data.
                            if (taken)
                                event.setDropAction(Qt::CopyAction);
                            return taken;
                        }});
    connect(
        list, &SnippetsListView::contextMenuRequested, this,
        [this, list](JtSnippet* clicked, const QPoint& position) { showRowMenu(list, clicked, position); });
    // From here on the toolbar and the commit callback work on this list; an earlier one is no
    // longer reached through m_list.
    m_list = list;
    return list;
}

void SnippetEditorWindowParts::showRowMenu(SnippetsListView* list, JtSnippet* clicked, const QPoint& position)
{
    // popup() returns at once, so the list or the snippet may be gone by the time an item is
    // chosen. Both are held weakly and checked in the callbacks.
    const QPointer<SnippetsListView> guarded(list);
    const QPointer<JtSnippet> snippet(clicked);
    QMenu* menu = SnippetContextMenu::build(
        *m_actions, clicked,
        {[guarded, snippet] {
             if (guarded && snippet)
                 guarded->editAbbreviation(snippet);
         },
         [guarded] { return guarded && guarded->inlineEditor().abbreviationField()->hasFocus(); }},
        // Not the list's: an item that selects another entry (a new folder) replaces the list
        // while the menu is still handling the item.
        &m_window);
    // The window is the menu's parent, so without this each menu opened would stay in memory until
    // the window is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(position);
}

} // namespace Quillet
