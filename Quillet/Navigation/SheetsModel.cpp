/*
 * Remembers what a settings sheet is open for and announces it. The setters emit on every call,
 * even for an unchanged value, so a slot that writes the same property back needs a check of its
 * own or it recurses.
 */
#include "SheetsModel.h"

#include "LiveObject.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"

namespace Quillet {

SheetsModel& SheetsModel::shared()
{
    static SheetsModel model;
    return model;
}

JtCategory* SheetsModel::categoryBeingEdited() const
{
    return liveObject(m_categoryBeingEdited);
}

void SheetsModel::setCategoryBeingEdited(JtCategory* category)
{
    m_categoryBeingEdited = category;
    emit categoryBeingEditedChanged();
}

JtSnippet* SheetsModel::snippetBeingEdited() const
{
    return liveObject(m_snippetBeingEdited);
}

void SheetsModel::setSnippetBeingEdited(JtSnippet* snippet)
{
    m_snippetBeingEdited = snippet;
    emit snippetBeingEditedChanged();
}

void SheetsModel::setCategoryBeingEditedIsNew(bool isNew)
{
    m_categoryBeingEditedIsNew = isNew;
    emit categoryBeingEditedIsNewChanged(isNew);
}

} // namespace Quillet
