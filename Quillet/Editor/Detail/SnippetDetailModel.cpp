/*
 * Chooses what the detail area shows from the given state alone; the checks run from the selection
 * down to the width, and the first match wins.
 */
#include "SnippetDetailModel.h"

#include <QCoreApplication>

namespace Quillet {

SnippetDetailModel::Shown SnippetDetailModel::shown(const State& state)
{
    if (state.selectedCount == 0)
        return Shown::noSnippet;
    if (state.selectedCount > 1)
        return Shown::count;
    if (state.type == SnippetType::image)
        return Shown::images;
    if (!state.previewMode)
        return Shown::editor;
    // A width of exactly sideBySideWidth is enough; below it the preview takes the editor's place.
    if (state.previewNextToText && state.width >= sideBySideWidth)
        return Shown::editorAndPreview;
    return Shown::previewAlone;
}

QString SnippetDetailModel::noSnippetText()
{
    return QCoreApplication::translate("SnippetSplitViewDetailView", "No snippet selected");
}

QString SnippetDetailModel::countText(qsizetype count)
{
    // The placeholder is replaced after translation, so translated texts must keep %lld.
    return QCoreApplication::translate("SnippetSplitViewDetailView", "%lld snippets")
        .replace(QStringLiteral("%lld"), QString::number(count));
}

} // namespace Quillet
