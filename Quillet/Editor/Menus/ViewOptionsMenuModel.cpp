/*
 * Maps the view options to their stored preferences, with the texts to show for them. The model
 * keeps no values of its own: reads and writes go straight to the settings controller, so copies
 * of it agree with each other. A new toggle needs an entry in toggles() to be shown and a case in
 * each switch below.
 */
#include "ViewOptionsMenuModel.h"

#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>

namespace Quillet {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ViewOptionsMenu", text);
}
} // namespace

QString ViewOptionsMenuModel::sortPickerTitle()
{
    return tr("Sort snippets by");
}

QList<SnippetSortOption> ViewOptionsMenuModel::sortOptions()
{
    // The choices come from the enum's own list of cases, so they follow its order and a case
    // added there appears here too.
    const auto& all = EnumCases<SnippetSortOption>::all;
    return QList<SnippetSortOption>(all.begin(), all.end());
}

SnippetSortOption ViewOptionsMenuModel::sortOption() const
{
    return m_settings.snippetsSortOption();
}

void ViewOptionsMenuModel::setSortOption(SnippetSortOption option)
{
    m_settings.setSnippetsSortOption(option);
}

QList<ViewOptionsMenuModel::Toggle> ViewOptionsMenuModel::toggles()
{
    // The position matters as well: the menu puts its separator before the second entry, which
    // sets the sort direction apart from the display options.
    return {Toggle::ascendingSorting, Toggle::showUsageCount, Toggle::hideAbbreviationAddButton,
            Toggle::showPreviewNextToText};
}

QString ViewOptionsMenuModel::title(Toggle toggle)
{
    // Without a default label, compilers can warn about a toggle that has no case. The return
    // after the switch covers values outside the enum.
    switch (toggle) {
    case Toggle::ascendingSorting:
        return tr("Ascending sorting");
    case Toggle::showUsageCount:
        return tr("Show usage count");
    case Toggle::hideAbbreviationAddButton:
        return tr("Hide button for new abbreviation");
    case Toggle::showPreviewNextToText:
        return tr("Show snippet text in preview mode");
    }
    return {};
}

QString ViewOptionsMenuModel::toolTip(Toggle toggle)
{
    // The other toggles get an empty string, for which QAction falls back on the item's text.
    return toggle == Toggle::showPreviewNextToText
               ? tr("If there is not enough space, the preview may appear above the text.")
               : QString();
}

bool ViewOptionsMenuModel::isChecked(Toggle toggle) const
{
    switch (toggle) {
    case Toggle::ascendingSorting:
        return m_settings.ascendingSnippetSortation();
    case Toggle::showUsageCount:
        return m_settings.showSnippetUseCount();
    case Toggle::hideAbbreviationAddButton:
        return m_settings.hideAbbreviationAddButton();
    case Toggle::showPreviewNextToText:
        return m_settings.showPreviewNextToEditorText();
    }
    return false;
}

bool ViewOptionsMenuModel::isEnabled(Toggle toggle) const
{
    // With preview mode off only showPreviewNextToText is disabled; the other toggles are enabled
    // either way.
    return toggle != Toggle::showPreviewNextToText || m_settings.showMacroReplacementPreviewInSnippetEditor();
}

void ViewOptionsMenuModel::setChecked(Toggle toggle, bool checked)
{
    // A disabled toggle is left alone, so its stored value is still there when preview mode is
    // turned on again.
    if (!isEnabled(toggle))
        return;
    switch (toggle) {
    case Toggle::ascendingSorting:
        m_settings.setAscendingSnippetSortation(checked);
        break;
    case Toggle::showUsageCount:
        m_settings.setShowSnippetUseCount(checked);
        break;
    case Toggle::hideAbbreviationAddButton:
        m_settings.setHideAbbreviationAddButton(checked);
        break;
    case Toggle::showPreviewNextToText:
        m_settings.setShowPreviewNextToEditorText(checked);
        break;
    }
}

} // namespace Quillet
