#pragma once

#include "AbbreviationTriggerType.h"
#include "DelimiterKeys.h"
#include "Preference.h"
#include "PreviewWindowPosition.h"
#include "SearchScopes.h"
#include "SettingsSideEffects.h"
#include "SnippetExpansionSound.h"
#include "SnippetSortOption.h"
#include "Quillet/Values/SnippetType.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace Platform {
class Defaults;
}

namespace Quillet {

// Every preference of the program, each a typed property over one defaults key.
class SettingsController : public QObject {
    Q_OBJECT
public:
    // `group` is the group's suite; when null its two preferences live in `standard`.
    SettingsController(Platform::Defaults& standard, Platform::Defaults* group, QObject* parent = nullptr);
    ~SettingsController() override;

    static SettingsController& shared();

    // Subsystems above connect their side effects here; null restores the stand-ins.
    void setSideEffects(SettingsSideEffects* sideEffects);

    bool abbreviationsEnabled() const;
    void setAbbreviationsEnabled(bool value);
    // Stores the value without the after-change step (the accessibility check uses it).
    void storeAbbreviationsEnabled(bool value);

    SearchScopes searchScopes() const;
    void setSearchScopes(SearchScopes value);

    bool welcomeViewHasBeenShown() const;
    void setWelcomeViewHasBeenShown(bool value);
    qint64 numberOfEditorCloses() const;
    void setNumberOfEditorCloses(qint64 value);
    QDateTime debugEnabledDate() const;
    void setDebugEnabledDate(QDateTime value);
    std::optional<QString> selectedCategoryUUID() const;
    void setSelectedCategoryUUID(std::optional<QString> value);
    QStringList selectedSnippetUUIDs() const;
    void setSelectedSnippetUUIDs(QStringList value);
    bool showMacroReplacementPreviewInReplacementView() const;
    void setShowMacroReplacementPreviewInReplacementView(bool value);
    bool showClipboardContentInReplacementView() const;
    void setShowClipboardContentInReplacementView(bool value);
    bool showAllMacrosInPreview() const;
    void setShowAllMacrosInPreview(bool value);
    bool showPreviewNextToEditorText() const;
    void setShowPreviewNextToEditorText(bool value);
    bool showMacroReplacementPreviewInSnippetEditor() const;
    void setShowMacroReplacementPreviewInSnippetEditor(bool value);
    PreviewWindowPosition previewWindowPosition() const;
    void setPreviewWindowPosition(PreviewWindowPosition value);
    SnippetType defaultSnippetFormat() const;
    void setDefaultSnippetFormat(SnippetType value);
    SnippetSortOption snippetsSortOption() const;
    void setSnippetsSortOption(SnippetSortOption value);
    bool ascendingSnippetSortation() const;
    void setAscendingSnippetSortation(bool value);
    bool showSnippetUseCount() const;
    void setShowSnippetUseCount(bool value);
    bool hideAbbreviationAddButton() const;
    void setHideAbbreviationAddButton(bool value);
    bool debugModeEnabled() const;
    void setDebugModeEnabled(bool value);
    bool openMacroSettingsAfterInsert() const;
    void setOpenMacroSettingsAfterInsert(bool value);

    bool autoPasteIsEnabled() const;
    void setAutoPasteIsEnabled(bool value);
    // Stores the value without the after-change step.
    void storeAutoPasteIsEnabled(bool value);
    // Keeps auto-paste on only while the program may post keyboard events.
    void validateAutoPaste();

    bool expandAbbreviationWithinWord() const;
    void setExpandAbbreviationWithinWord(bool value);
    bool removeTriggerKey() const;
    void setRemoveTriggerKey(bool value);
    double pasteBetweenSnippetPartsDelay() const;
    void setPasteBetweenSnippetPartsDelay(double value);
    bool useTransparentBacgroundForPreview() const;
    void setUseTransparentBacgroundForPreview(bool value);
    double restorePateboardItemsDelay() const;
    void setRestorePateboardItemsDelay(double value);
    bool restorePateboardItems() const;
    void setRestorePateboardItems(bool value);
    AbbreviationTriggerType abbreviationsTriggerType() const;
    void setAbbreviationsTriggerType(AbbreviationTriggerType value);

    DelimiterKeys abbreviationDelimiterKey() const;
    void setAbbreviationDelimiterKey(DelimiterKeys value);
    // The characters of the chosen delimiter keys, built on first read and kept until the
    // delimiter keys change. Main thread only.
    const QSet<QChar>& activeAbbreviationKeyStrings() const;

    bool oldDefaultsHaveBeenCopied() const;
    void setOldDefaultsHaveBeenCopied(bool value);
    SnippetExpansionSound snippetExpansionSound() const;
    void setSnippetExpansionSound(SnippetExpansionSound value);
    QString customSnippetSound() const;
    void setCustomSnippetSound(const QString& value);
    bool showAppInMenuBar() const;
    void setShowAppInMenuBar(bool value);
    bool playSound() const;
    void setPlaySound(bool value);
    bool showNotificationForExpension() const;
    void setShowNotificationForExpension(bool value);
    bool showFormatInspector() const;
    void setShowFormatInspector(bool value);
    // The folder a sync engine replicates, which the library is mirrored through; empty: off.
    QString syncFolder() const;
    void setSyncFolder(QString value);
    static inline const QString syncFolderKey = QStringLiteral("SyncFolder");

signals:
    // A stored preference changed (its defaults key).
    void preferenceChanged(const QString& key);

private:
    template <typename T>
    T read(const Preference<T>& preference) const;
    template <typename T>
    void write(const Preference<T>& preference, const T& value);
    Platform::Defaults& store(DefaultsStore which) const;

    SettingsSideEffects& sideEffects() const;
    void resetActiveAbbreviationKeyStrings();
    void copyOldDefaultsOnce();

    Platform::Defaults& m_standard;
    Platform::Defaults* m_group;
    SettingsSideEffects* m_sideEffects = nullptr;
    mutable QSet<QChar> m_activeAbbreviationKeyStrings;
};

} // namespace Quillet
