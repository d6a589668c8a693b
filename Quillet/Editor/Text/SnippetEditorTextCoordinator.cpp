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

SnippetEditorTextCoordinator::~SnippetEditorTextCoordinator() = default;

SnippetEditorTextCoordinator::Content SnippetEditorTextCoordinator::contentOf(JtSnippet& snippet)
{
    return {snippet.storedPlainText(), snippet.text()};
}

void SnippetEditorTextCoordinator::show(JtSnippet* snippet)
{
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
    m_surface.setupFor(snippet.formatted());
    const Platform::TextRange selection = m_surface.selectedTextRange();
    // Loading starts a new undo history, so an undo never reaches into another text.
    m_surface.loadText(snippet.attributedStringTextWithAttachmetns());
    const qsizetype length = m_surface.attributedText().length();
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
    JtSnippet& snippet = *m_snippet;
    if (snippet.objectID() != *m_loadedID || !isSoleSelection(snippet))
        return;
    m_storing = true;
    snippet.setAttributedStringTextWithAttachmetns(m_surface.attributedText());
    m_storing = false;
    m_loadedContent = contentOf(snippet);
}

} // namespace Quillet
