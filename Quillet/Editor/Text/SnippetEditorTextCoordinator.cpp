#include "SnippetEditorTextCoordinator.h"

#include "Quillet/Library/JtSnippet.h"
#include "SnippetEditorTextSurface.h"

#include <QtGlobal>

namespace Quillet {

SnippetEditorTextCoordinator::SnippetEditorTextCoordinator(SnippetEditorTextSurface& surface,
                                                           Selection selection, QObject* parent)
    : QObject(parent), m_surface(surface), m_selection(std::move(selection))
{
}

SnippetEditorTextCoordinator::~SnippetEditorTextCoordinator()
{
    commitPendingEdit();
}

SnippetEditorTextCoordinator::Content SnippetEditorTextCoordinator::contentOf(JtSnippet& snippet)
{
    return {snippet.storedPlainText(), snippet.text()};
}

void SnippetEditorTextCoordinator::show(JtSnippet* snippet)
{
    // What was typed belongs to the snippet shown while it was typed, never to the next one.
    commitPendingEdit();
    if (!snippet || !snippet->isAlive())
        return;
    if (snippet != m_snippet) {
        for (const auto& connection : m_watch)
            disconnect(connection);
        m_watch.clear();
        m_snippet = snippet;
        m_loadedID.reset();
        m_watch.append(connect(snippet, &JtSnippet::objectWillChange, this,
                               &SnippetEditorTextCoordinator::snippetChanged));
        m_watch.append(connect(snippet, &Platform::ManagedObject::didChange, this,
                               &SnippetEditorTextCoordinator::snippetChanged));
        // Whoever changes the snippet next (a change of type, a synced edit) finds what was
        // typed already in it.
        m_watch.append(connect(snippet, &Platform::ManagedObject::willChange, this, [this] {
            if (!m_loading)
                commitPendingEdit();
        }));
    }
    const Content stored = contentOf(*snippet);
    if (m_loadedID != snippet->objectID() || stored != m_loadedContent) {
        load(*snippet);
        return;
    }
    if (m_surface.shownSnippetType() != snippet->formatted())
        m_surface.setupFor(snippet->formatted());
}

void SnippetEditorTextCoordinator::load(JtSnippet& snippet)
{
    m_loading = true;
    const Platform::TextRange selection = m_surface.selectedTextRange();
    // The set-up works on an empty view: done on the old text it would rework that in vain.
    m_surface.loadText(Platform::AttributedString());
    m_surface.setupFor(snippet.formatted());
    // Loading starts a new undo history, so an undo never reaches into another text.
    m_surface.loadText(snippet.attributedStringTextWithAttachmetns());
    const qsizetype length = m_surface.textLength();
    const qsizetype location = qMin(selection.location, length);
    m_surface.setSelectedTextRange({location, qMin(selection.length, length - location)});
    m_loading = false;
    m_loadedID = snippet.objectID();
    m_loadedContent = contentOf(snippet);
}

void SnippetEditorTextCoordinator::snippetChanged()
{
    // The notifications of our own store say nothing new; the content is recorded after it.
    if (m_storing || m_loading || !m_snippet)
        return;
    show(m_snippet);
}

bool SnippetEditorTextCoordinator::isSoleSelection(const JtSnippet& snippet) const
{
    const QList<JtSnippet*> selected = m_selection ? m_selection() : QList<JtSnippet*>{};
    return selected.size() == 1 && selected.front() && selected.front()->isAlive() &&
           selected.front()->objectID() == snippet.objectID();
}

void SnippetEditorTextCoordinator::textDidChange()
{
    if (m_loading || m_storing || !m_snippet || !m_snippet->isAlive() || !m_loadedID)
        return;
    if (m_snippet->objectID() != *m_loadedID || !isSoleSelection(*m_snippet))
        return;
    m_pendingFor = m_loadedID;
    // Each key moves the store on, so that it runs once typing pauses.
    m_pendingStore.cancel();
    m_pendingStore = Platform::Dispatch::mainAfter(storeDelay, this, [this] { commitPendingEdit(); });
}

void SnippetEditorTextCoordinator::commitPendingEdit()
{
    if (!m_pendingFor || m_storing)
        return;
    const Platform::ObjectID typedFor = *std::exchange(m_pendingFor, std::nullopt);
    m_pendingStore.cancel();
    // The view still shows the text typed for that snippet: every load stores first.
    if (!m_snippet || !m_snippet->isAlive() || m_snippet->objectID() != typedFor || m_loadedID != typedFor)
        return;
    JtSnippet& snippet = *m_snippet;
    m_storing = true;
    snippet.setAttributedStringTextWithAttachmetns(m_surface.attributedText());
    m_storing = false;
    m_loadedContent = contentOf(snippet);
}

} // namespace Quillet
