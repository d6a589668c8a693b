/*
 * Stores the snippet to scroll to and signals every set, even of the same one, so a repeated
 * request is heard again.
 */
#include "SnippetListModel.h"

#include "LiveObject.h"
#include "Quillet/Library/JtSnippet.h"

namespace Quillet {

SnippetListModel& SnippetListModel::shared()
{
    static SnippetListModel model;
    return model;
}

JtSnippet* SnippetListModel::scrollToNextSelection() const
{
    return liveObject(m_snippet);
}

void SnippetListModel::setScrollToNextSelection(JtSnippet* snippet)
{
    m_snippet = snippet;
    emit scrollToNextSelectionChanged();
}

} // namespace Quillet
