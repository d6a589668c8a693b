/*
 * Decides what the snippet menu lists and what a choice does, leaving the drawing to whoever
 * listens to its signals. The search text and the folder filter are the inputs; setSearchText
 * stores the text and has update rebuild the groups from the index, so a new folder must be stored
 * before that call. The guard flag and the close counter tie opening and closing together:
 * requestShow is turned down from menuOpened until a delayed release after menuClosed.
 */
#include "SnippetMenuModel.h"

#include "Platform/Dispatch.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Preferences/SettingsController.h"

namespace Quillet {

namespace {
constexpr double popUpDelay = 0.05;
constexpr double guardAfterClose = 0.2;
} // namespace

QString SnippetMenuModel::contentString(JtSnippet& snippet)
{
    // A reference into the snippet's own cache, so the assignment below keeps the text for later
    // calls.
    std::optional<QString>& kept = snippet.plainTextWithoutMacroStringsCache();
    if (!kept) {
        QString text = snippet.plainText();
        kept = JtSnippetMacroInterpreter::shared().replacingMacrosWithTitles(text);
    }
    return *kept;
}

SnippetMenuModel::SnippetMenuModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

bool SnippetMenuModel::requestShow(JtCategory* folder)
{
    if (m_guarded)
        return false;
    m_folder = folder;
    setSearchText(std::nullopt);
    Platform::Dispatch::mainAfter(popUpDelay, this, [this] { emit popUpRequested(); });
    return true;
}

void SnippetMenuModel::requestShowFromStatusItem()
{
    m_folder = nullptr;
    setSearchText(std::nullopt);
    emit popUpRequested();
}

void SnippetMenuModel::menuOpened()
{
    m_guarded = true;
    // Makes a release still pending from an earlier close stale: a close that counted to 2 waits
    // with 2, this open moves on to 3, and the comparison then leaves the guard up.
    ++m_closes;
    setSearchText(std::nullopt);
}

void SnippetMenuModel::menuClosed()
{
    m_folder = nullptr;
    const quint64 close = ++m_closes;
    Platform::Dispatch::mainAfter(guardAfterClose, this, [this, close] {
        if (close == m_closes)
            m_guarded = false;
    });
}

void SnippetMenuModel::setSearchText(const std::optional<QString>& text)
{
    // Null and empty text both become no search, so update tests a single condition.
    m_search = text && !text->isEmpty() ? std::optional<QString>(text->toLower()) : std::nullopt;
    update();
}

void SnippetMenuModel::update()
{
    m_groups.clear();
    if (!m_search && !m_folder) {
        m_state = State::browse;
    } else {
        const QList<JtSnippet*> found =
            m_services.index().search(m_search, m_services.settings.searchScopes(), m_folder.data());
        m_groups = SnippetMenuGroup::group(found, tr("All Snippets"));
        addContentStrings();
        if (m_search)
            m_state = m_groups.isEmpty() ? State::noResults : State::results;
        else
            m_state = State::folder;
    }
    emit itemsChanged();
}

void SnippetMenuModel::addContentStrings()
{
    if (!m_services.library)
        return;
    for (SnippetMenuGroup& group : m_groups)
        for (SnippetMenuEntry& entry : group.snippets)
            if (auto* snippet = qobject_cast<JtSnippet*>(m_services.library->existingObject(entry.objectID)))
                entry.contentString = contentString(*snippet);
}

SnippetMenuModel::Choice SnippetMenuModel::choose(const Platform::ObjectID& entry, bool openInEditor)
{
    auto* snippet =
        m_services.library ? qobject_cast<JtSnippet*>(m_services.library->existingObject(entry)) : nullptr;
    // The library may have changed since the list was made.
    if (!snippet || !snippet->isAlive() || snippet->deletionDate() || contentString(*snippet).isEmpty())
        return Choice::ignored;
    const bool editorVisible = m_services.editorIsVisible && m_services.editorIsVisible();
    if (editorVisible || openInEditor) {
        // The second argument asks for the window only when it isn't already on screen.
        emit openInEditorRequested(snippet, !editorVisible);
        return Choice::openedInEditor;
    }
    PasteController::Request request;
    request.text = snippet->attributedStringText();
    request.type = snippet->formatted();
    request.snippet = snippet->objectID();
    // The completion may run after the snippet is deleted, so it holds a weak pointer and counts
    // the use only while the snippet lives.
    QPointer<JtSnippet> counted(snippet);
    request.completion = [counted] {
        if (counted && counted->isAlive())
            counted->incrementUseCount();
    };
    if (m_services.paste)
        m_services.paste(std::move(request));
    return Choice::pasted;
}

} // namespace Quillet
