/*
 * Serves typed preferences from one or two defaults stores, using a table of keys, defaults and
 * store choices. Getters go to the store on every call; the only derived state kept here is the
 * set of delimiter characters. Setters store first, and some then run a follow-up that reads the
 * stored value back, corrects it or calls the side effects. Change signals of both stores are
 * passed on as preferenceChanged. Construction also carries settings of older keys over once,
 * before the object is handed out.
 */
#include "SettingsController.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"

namespace Quillet {

namespace {

using Store = DefaultsStore;

// The earliest date there is: the debug-mode date of an installation that never had one.
const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);

namespace Keys {
// This entry and searchScopes are the two that ask for the group store; the others take the
// standard store by default.
const Preference<bool> abbreviationsEnabled{"AbbreviationsEnabled", false, Store::group};
// 7 is 1 + 2 + 4, so title, abbreviation and text are all searched by default.
const Preference<SearchScopes> searchScopes{"SearchScopes", SearchScopes(7), Store::group};
const Preference<bool> welcomeViewHasBeenShown{"WelcomeViewHasBeenShown", false};
// The stored key may differ from the constant's name, as here and in showAppInMenuBar. Keep the
// key text when renaming a constant, or saved values are lost.
const Preference<qint64> numberOfEditorCloses{"numberOfLaunches", 0};
const Preference<QDateTime> debugEnabledDate{"JtDebugEnabledDate", distantPast};
const Preference<std::optional<QString>> selectedCategoryUUID{"SelectedCategoryUUID", std::nullopt};
const Preference<QStringList> selectedSnippetUUIDs{"SelectedSnippetUUIDs", {}};
const Preference<bool> showMacroReplacementPreviewInReplacementView{"ShowMacroReplacementPreviewInReplacementView",
                                                                    true};
const Preference<bool> showClipboardContentInReplacementView{"ShowClipboardContentInReplacementView", false};
const Preference<bool> showAllMacrosInPreview{"ShowAllMacrosInPreview", false};
const Preference<bool> showPreviewNextToEditorText{"ShowPreviewNextToEditorText", true};
const Preference<bool> showMacroReplacementPreviewInSnippetEditor{"ShowMacroReplacementPreviewInSnippetEditor",
                                                                  false};
const Preference<PreviewWindowPosition> previewWindowPosition{"PreviewWindowPosition",
                                                              PreviewWindowPosition::centerOfScreen};
const Preference<SnippetType> defaultSnippetFormat{"SnippetFormat", SnippetType::plainText};
const Preference<SnippetSortOption> snippetsSortOption{"SnippetsSortOption", SnippetSortOption::creationDate};
const Preference<bool> ascendingSnippetSortation{"AscendingSnippetSortation", false};
const Preference<bool> showSnippetUseCount{"ShowSnippetUseCount", true};
const Preference<bool> hideAbbreviationAddButton{"HideAbbreviationAddButton", true};
const Preference<bool> debugModeEnabled{"JtDebugModeEnabled", false};
const Preference<bool> openMacroSettingsAfterInsert{"OpenMacroSettingsAfterInsert", true};
const Preference<bool> autoPasteIsEnabled{"AutoPasteEnabled", false};
const Preference<bool> expandAbbreviationWithinWord{"ExpandAbbreviationWithinWord", true};
const Preference<bool> removeTriggerKey{"RemoveTriggerKey", false};
const Preference<double> pasteBetweenSnippetPartsDelay{"PasteBetweenSnippetPartsDelay", 0.2};
const Preference<bool> useTransparentBacgroundForPreview{"UseTransparentBacgroundForPreview", true};
const Preference<double> restorePateboardItemsDelay{"RestorePateboardItemsDelay", 0.2};
const Preference<bool> restorePateboardItems{"RestorePateboardItems", true};
const Preference<AbbreviationTriggerType> abbreviationsTriggerType{"AbbreviationsTriggerType",
                                                                   AbbreviationTriggerType::delimiterKey};
const Preference<DelimiterKeys> abbreviationDelimiterKey{"AbbreviationDelimiterKey", DelimiterKeys::space};
const Preference<bool> oldDefaultsHaveBeenCopied{"OldDefaultsHaveBeenCopied", false};
const Preference<SnippetExpansionSound> snippetExpansionSound{"SnippetSound", SnippetExpansionSound::magnet};
const Preference<QString> customSnippetSound{"CustomSnippetSound", QString()};
const Preference<bool> showAppInMenuBar{"ShowQiInMenuBar", true};
const Preference<bool> playSound{"PlaySound", true};
const Preference<bool> showNotificationForExpension{"ShowNotificationForExpension", true};
const Preference<bool> showFormatInspector{"ShowFormatInspector", true};
const Preference<QString> syncFolder{"SyncFolder", QString()};
} // namespace Keys

// Used until setSideEffects supplies an object. Its accessibility check answers true, so
// validateAutoPaste leaves auto-paste on meanwhile.
SettingsSideEffects standInSideEffects;

} // namespace

// The stores are held by reference and pointer without ownership, so both must outlive the
// controller.
SettingsController::SettingsController(Platform::Defaults& standard, Platform::Defaults* group, QObject* parent)
    : QObject(parent), m_standard(standard), m_group(group)
{
    // Signals are chained directly, so a change the store reports is passed on whether or not it
    // was made through this controller.
    connect(&m_standard, &Platform::Defaults::valueChanged, this, &SettingsController::preferenceChanged);
    if (m_group)
        connect(m_group, &Platform::Defaults::valueChanged, this, &SettingsController::preferenceChanged);
    copyOldDefaultsOnce();
}

SettingsController::~SettingsController() = default;

// The instance is built on the first call, which is also when the copy of the older keys runs for
// it.
SettingsController& SettingsController::shared()
{
    static SettingsController instance(Platform::Defaults::standard(), Platform::Defaults::group());
    return instance;
}

// The object is not owned: it must stay alive until it is replaced or null is set.
void SettingsController::setSideEffects(SettingsSideEffects* sideEffects) { m_sideEffects = sideEffects; }

SettingsSideEffects& SettingsController::sideEffects() const
{
    return m_sideEffects ? *m_sideEffects : standInSideEffects;
}

Platform::Defaults& SettingsController::store(DefaultsStore which) const
{
    // Without a group store, a group preference uses the same key in the standard store, for reads
    // and writes alike.
    return which == DefaultsStore::group && m_group ? *m_group : m_standard;
}

// A default returned here is not stored, so a later change of the default in the table reaches
// installations that never saved a value.
template <typename T>
T SettingsController::read(const Preference<T>& preference) const
{
    auto value = PreferenceCodec<T>::read(store(preference.store), preference.key);
    return value ? *value : preference.defaultValue;
}

// Only stores. Follow-up steps belong to the public setters, which lets validation code correct a
// value without triggering itself again.
template <typename T>
void SettingsController::write(const Preference<T>& preference, const T& value)
{
    PreferenceCodec<T>::write(store(preference.store), preference.key, value);
}

// One-time copy of the delimiter choice (and the search scopes) of the older keys.
void SettingsController::copyOldDefaultsOnce()
{
    if (oldDefaultsHaveBeenCopied())
        return;
    // The first old flag that is true wins, in the order space, tab, return: with both tab and
    // return set, the result is 2. A missing flag counts as false.
    qint64 delimiter = 0;
    for (const auto& [key, bit] : {std::pair{"AbbreviationKeySpace", 1}, {"AbbreviationKeyTab", 2},
                                   {"AbbreviationKeyReturn", 4}}) {
        if (m_standard.boolValue(QString::fromLatin1(key)).value_or(false)) {
            delimiter = bit;
            break;
        }
    }
    // With no old flag set this passes 0, which the setter replaces with space (1).
    setAbbreviationDelimiterKey(DelimiterKeys(delimiter));

    // Older installations chose the search scopes one flag at a time; carry them over only
    // where such a flag was stored, so that a fresh installation keeps its default.
    SearchScopes scopes;
    // Tracks whether a flag exists, not whether it is true. A stored title = true and text = false
    // gives scopes 1; flags that are all stored as false give an empty set, which setSearchScopes
    // turns into text (4).
    bool anyScopeStored = false;
    for (const auto& [key, scope] : {std::pair{"SearchIncludesTitle", SearchScopes::title},
                                     {"SearchIncludesAbbreviation", SearchScopes::abbreviation},
                                     {"SearchIncludesText", SearchScopes::text}}) {
        const auto flag = m_standard.boolValue(QString::fromLatin1(key));
        anyScopeStored = anyScopeStored || flag.has_value();
        if (flag.value_or(false))
            scopes.insert(scope);
    }
    if (anyScopeStored)
        setSearchScopes(scopes);

    // Set last, so a copy that was cut short runs again at the next construction.
    setOldDefaultsHaveBeenCopied(true);
}

bool SettingsController::abbreviationsEnabled() const { return read(Keys::abbreviationsEnabled); }

void SettingsController::storeAbbreviationsEnabled(bool value) { write(Keys::abbreviationsEnabled, value); }

void SettingsController::setAbbreviationsEnabled(bool value)
{
    storeAbbreviationsEnabled(value);
    // Must follow the store, because the keyboard monitor goes by the stored value.
    sideEffects().updateKeyboardMonitoring();
    // Read back instead of testing the argument: the side effect may have switched abbreviations
    // off again through storeAbbreviationsEnabled. Turning abbreviations off leaves auto-paste as
    // it was.
    if (abbreviationsEnabled()) {
        storeAutoPasteIsEnabled(true);
        validateAutoPaste();
    }
}

SearchScopes SettingsController::searchScopes() const { return read(Keys::searchScopes); }

void SettingsController::setSearchScopes(SearchScopes value)
{
    write(Keys::searchScopes, value);
    // At least one scope must remain selected. Storing 0 reads back as empty, so text (4) is
    // written and the next test ends the loop.
    while (searchScopes().isEmpty())
        write(Keys::searchScopes, SearchScopes::text);
}

bool SettingsController::autoPasteIsEnabled() const { return read(Keys::autoPasteIsEnabled); }

void SettingsController::storeAutoPasteIsEnabled(bool value) { write(Keys::autoPasteIsEnabled, value); }

void SettingsController::setAutoPasteIsEnabled(bool value)
{
    storeAutoPasteIsEnabled(value);
    validateAutoPaste();
}

// Does nothing while auto-paste is off, so no accessibility alert is requested then. A granted
// check returns at once; a refused one stores false, and the loop condition then ends the loop.
void SettingsController::validateAutoPaste()
{
    while (autoPasteIsEnabled()) {
        if (sideEffects().checkAccessibility(true))
            return;
        Platform::Log::write(
            QStringLiteral("ERROR #htgrf3 - Unable to invoke CGEvent.tapCreate. Please enable Accessibility."));
        // The plain store is used because setAutoPasteIsEnabled would call this method again.
        storeAutoPasteIsEnabled(false);
    }
}

DelimiterKeys SettingsController::abbreviationDelimiterKey() const { return read(Keys::abbreviationDelimiterKey); }

// Change the delimiter keys through this setter, since it is what discards the cached characters.
// The write comes first because the reset examines the stored value.
void SettingsController::setAbbreviationDelimiterKey(DelimiterKeys value)
{
    write(Keys::abbreviationDelimiterKey, value);
    resetActiveAbbreviationKeyStrings();
}

void SettingsController::resetActiveAbbreviationKeyStrings()
{
    m_activeAbbreviationKeyStrings.clear();
    // An empty choice would leave no key to end an abbreviation, so space is stored in its place.
    if (abbreviationDelimiterKey().isEmpty()) {
        write(Keys::abbreviationDelimiterKey, DelimiterKeys::space);
        m_activeAbbreviationKeyStrings.clear();
    }
}

// Returns a reference to the cache itself, whose content is cleared when the delimiter keys
// change; copy the set to keep it longer.
const QSet<QChar>& SettingsController::activeAbbreviationKeyStrings() const
{
    // An empty set means "not built yet", so no separate flag is needed.
    if (!m_activeAbbreviationKeyStrings.isEmpty())
        return m_activeAbbreviationKeyStrings;
    // Unsigned arithmetic lets the loop test bit 63 as well. A raw value of 5 has bits 0 and 2, so
    // the set gets the characters of space and carriageReturn.
    const auto bits = quint64(abbreviationDelimiterKey().rawValue);
    for (int bit = 0; bit < 64; ++bit) {
        // keyString must return at least one character, because at(0) requires it. Bits beyond the
        // known keys share U+F8FF and add a single entry to the set.
        if (bits & (quint64(1) << bit))
            m_activeAbbreviationKeyStrings.insert(DelimiterKeys::keyString(qint64(quint64(1) << bit)).at(0));
    }
    return m_activeAbbreviationKeyStrings;
}

void SettingsController::setSnippetExpansionSound(SnippetExpansionSound value)
{
    write(Keys::snippetExpansionSound, value);
    // Called after the write, so a sound loaded again afterwards is chosen from the new value.
    sideEffects().forgetExpansionSound();
}

void SettingsController::setCustomSnippetSound(const QString& value)
{
    write(Keys::customSnippetSound, value);
    // The custom sound feeds the same cached sound, so it has to be dropped here too.
    sideEffects().forgetExpansionSound();
}

void SettingsController::setShowFormatInspector(bool value)
{
    write(Keys::showFormatInspector, value);
    // The delayed step reads the preference when it runs, not when it was scheduled, so after
    // quick toggling the pending calls apply the latest stored value.
    Platform::Dispatch::mainAfter(0.25, this, [this] { sideEffects().setFormatInspectorVisible(showFormatInspector()); });
}

// The preferences without an after-change step: a plain read and a plain store each.
#define QUILLET_PLAIN_PREFERENCE(Type, getter, setter)                                                        \
    Type SettingsController::getter() const { return read(Keys::getter); }                                    \
    void SettingsController::setter(Type value) { write(Keys::getter, value); }

// The getter name is also looked up in Keys, so a preference added here needs a Keys constant of
// exactly that name and type. One that needs a follow-up gets handwritten methods instead.
QUILLET_PLAIN_PREFERENCE(bool, welcomeViewHasBeenShown, setWelcomeViewHasBeenShown)
QUILLET_PLAIN_PREFERENCE(QString, syncFolder, setSyncFolder)
QUILLET_PLAIN_PREFERENCE(qint64, numberOfEditorCloses, setNumberOfEditorCloses)
QUILLET_PLAIN_PREFERENCE(QDateTime, debugEnabledDate, setDebugEnabledDate)
QUILLET_PLAIN_PREFERENCE(std::optional<QString>, selectedCategoryUUID, setSelectedCategoryUUID)
QUILLET_PLAIN_PREFERENCE(QStringList, selectedSnippetUUIDs, setSelectedSnippetUUIDs)
QUILLET_PLAIN_PREFERENCE(bool, showMacroReplacementPreviewInReplacementView,
                         setShowMacroReplacementPreviewInReplacementView)
QUILLET_PLAIN_PREFERENCE(bool, showClipboardContentInReplacementView, setShowClipboardContentInReplacementView)
QUILLET_PLAIN_PREFERENCE(bool, showAllMacrosInPreview, setShowAllMacrosInPreview)
QUILLET_PLAIN_PREFERENCE(bool, showPreviewNextToEditorText, setShowPreviewNextToEditorText)
QUILLET_PLAIN_PREFERENCE(bool, showMacroReplacementPreviewInSnippetEditor,
                         setShowMacroReplacementPreviewInSnippetEditor)
QUILLET_PLAIN_PREFERENCE(PreviewWindowPosition, previewWindowPosition, setPreviewWindowPosition)
QUILLET_PLAIN_PREFERENCE(SnippetType, defaultSnippetFormat, setDefaultSnippetFormat)
QUILLET_PLAIN_PREFERENCE(SnippetSortOption, snippetsSortOption, setSnippetsSortOption)
QUILLET_PLAIN_PREFERENCE(bool, ascendingSnippetSortation, setAscendingSnippetSortation)
QUILLET_PLAIN_PREFERENCE(bool, showSnippetUseCount, setShowSnippetUseCount)
QUILLET_PLAIN_PREFERENCE(bool, hideAbbreviationAddButton, setHideAbbreviationAddButton)
QUILLET_PLAIN_PREFERENCE(bool, debugModeEnabled, setDebugModeEnabled)
QUILLET_PLAIN_PREFERENCE(bool, openMacroSettingsAfterInsert, setOpenMacroSettingsAfterInsert)
QUILLET_PLAIN_PREFERENCE(bool, expandAbbreviationWithinWord, setExpandAbbreviationWithinWord)
QUILLET_PLAIN_PREFERENCE(bool, removeTriggerKey, setRemoveTriggerKey)
QUILLET_PLAIN_PREFERENCE(double, pasteBetweenSnippetPartsDelay, setPasteBetweenSnippetPartsDelay)
QUILLET_PLAIN_PREFERENCE(bool, useTransparentBacgroundForPreview, setUseTransparentBacgroundForPreview)
QUILLET_PLAIN_PREFERENCE(double, restorePateboardItemsDelay, setRestorePateboardItemsDelay)
QUILLET_PLAIN_PREFERENCE(bool, restorePateboardItems, setRestorePateboardItems)
QUILLET_PLAIN_PREFERENCE(AbbreviationTriggerType, abbreviationsTriggerType, setAbbreviationsTriggerType)
QUILLET_PLAIN_PREFERENCE(bool, oldDefaultsHaveBeenCopied, setOldDefaultsHaveBeenCopied)
QUILLET_PLAIN_PREFERENCE(bool, showAppInMenuBar, setShowAppInMenuBar)
QUILLET_PLAIN_PREFERENCE(bool, playSound, setPlaySound)
QUILLET_PLAIN_PREFERENCE(bool, showNotificationForExpension, setShowNotificationForExpension)

#undef QUILLET_PLAIN_PREFERENCE

QString SettingsController::customSnippetSound() const { return read(Keys::customSnippetSound); }
// A stored text that matches no sound reads as magnet, the default in the table.
SnippetExpansionSound SettingsController::snippetExpansionSound() const { return read(Keys::snippetExpansionSound); }
bool SettingsController::showFormatInspector() const { return read(Keys::showFormatInspector); }

} // namespace Quillet
