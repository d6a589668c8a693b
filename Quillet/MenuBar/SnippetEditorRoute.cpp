/*
 * Brings one snippet up in the editor in timed steps on the main thread. The overload taking an id
 * looks the snippet up, turns down one that is missing or trashed, and passes the rest to the
 * pointer overload. That one waits, selects a folder and a scroll target, waits again and then
 * selects the snippet.
 */
#include "SnippetEditorRoute.h"

#include "Platform/Dispatch.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"

#include <QPointer>

namespace Quillet {

namespace {
constexpr double editorSelectionDelay = 0.2;
}

SnippetEditorRoute::SnippetEditorRoute(Services services, QObject* parent)
    : QObject(parent), m_services(services)
{
}

bool SnippetEditorRoute::show(const Platform::ObjectID& id)
{
    auto* snippet = m_services.library && !id.isNull()
                        ? qobject_cast<JtSnippet*>(m_services.library->existingObject(id))
                        : nullptr;
    if (!snippet || !snippet->isAlive() || snippet->deletionDate())
        return false;
    show(snippet, true);
    return true;
}

void SnippetEditorRoute::show(JtSnippet* snippet, bool openWindow)
{
    if (openWindow)
        m_services.navigation.setOpenEditorWindow(true);
    // Held weakly across both waits: a snippet deleted meanwhile ends the sequence at the next
    // check.
    QPointer<JtSnippet> chosen(snippet);
    Platform::Dispatch::mainAfter(editorSelectionDelay, this, [this, chosen] {
        if (!chosen || !chosen->isAlive())
            return;
        JtCategory* folder = chosen->category();
        m_services.navigation.setSelectedCategory(
            folder ? folder : m_services.persistence.fetchOrCreateCategory(CategoryType::AllSnippets));
        m_services.snippetList.setScrollToNextSelection(chosen);
        // The snippet is selected about 0.4 s after the call, 0.2 s for each wait.
        Platform::Dispatch::mainAfter(editorSelectionDelay, this, [this, chosen] {
            if (chosen && chosen->isAlive())
                m_services.navigation.setSelectedSnippets({chosen.data()});
        });
    });
}

} // namespace Quillet
