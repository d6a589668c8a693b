#pragma once

#include "Quillet/Preferences/SnippetSortOption.h"

#include <QList>
#include <QString>

namespace Quillet {

class SettingsController;

// The options of how the editor lists and shows snippets, each bound straight to its stored
// preference, so a choice counts at once in every menu and window and across launches.
class ViewOptionsMenuModel {
public:
    enum class Toggle { ascendingSorting, showUsageCount, hideAbbreviationAddButton, showPreviewNextToText };

    explicit ViewOptionsMenuModel(SettingsController& settings) : m_settings(settings) {}

    static QString sortPickerTitle();
    static QList<SnippetSortOption> sortOptions();
    SnippetSortOption sortOption() const;
    void setSortOption(SnippetSortOption option);

    // In menu order; a divider stands after the first.
    static QList<Toggle> toggles();
    static QString title(Toggle toggle);
    static QString toolTip(Toggle toggle);
    bool isChecked(Toggle toggle) const;
    // The preview can stand next to the text only while preview mode is on; its stored value
    // stays as it is while disabled.
    bool isEnabled(Toggle toggle) const;
    void setChecked(Toggle toggle, bool checked);

private:
    SettingsController& m_settings;
};

} // namespace Quillet
