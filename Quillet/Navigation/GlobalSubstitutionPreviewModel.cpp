/*
 * Holds one optional text and signals every write, even of an equal text; an empty optional means
 * there is no preview.
 */
#include "GlobalSubstitutionPreviewModel.h"

namespace Quillet {

GlobalSubstitutionPreviewModel& GlobalSubstitutionPreviewModel::shared()
{
    static GlobalSubstitutionPreviewModel model;
    return model;
}

void GlobalSubstitutionPreviewModel::setSnippetMacroReplacementString(
    std::optional<Platform::AttributedString> text)
{
    m_text = std::move(text);
    emit snippetMacroReplacementStringChanged();
}

} // namespace Quillet
