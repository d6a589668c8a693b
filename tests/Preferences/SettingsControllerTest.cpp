#include "SettingsTestSupport.h"

#include "Platform/ManualClock.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quillet;
using QuilletTest::SettingsFiles;

namespace {

// The overloads named text give each value a comparable form, so a row needs no type of its own.
// Where a value has a stored text, the form mostly looks the same, as with "true" and "false".
QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(qint64 value) { return QString::number(value); }
QString text(double value) { return QString::number(value); }
QString text(const QString& value) { return value; }
// "nil" keeps a missing value apart from a stored string.
QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("nil"); }
QString text(const QStringList& value) { return u'[' + value.join(u'|') + u']'; }
QString text(const QDateTime& value) { return Platform::Defaults::isoText(value); }
// The raw value of a sound is already a string. As a plain function this overload wins over the
// enumeration template below, whose QString::number could not take a string.
QString text(SnippetExpansionSound value) { return rawValue(value); }
// The two constraints keep the templates apart: this one takes enumerations with a numeric raw
// value, the next one takes classes derived from OptionSet of themselves.
template <typename E>
    requires std::is_enum_v<E>
QString text(E value)
{
    return QString::number(rawValue(value));
}
template <typename S>
    requires std::is_base_of_v<OptionSet<S>, S>
QString text(S value)
{
    return QString::number(value.rawValue);
}

// One preference with its key, its store and the texts expected at each stage. The two functions
// hide the value's type from the loop that uses them.
struct PreferenceRow {
    QString key;
    // True if the preference belongs to the group store, false for the standard store.
    bool inGroup;
    std::function<QString(const SettingsController&)> read;
    std::function<void(SettingsController&)> writeOther;
    QString defaultValue; // as read
    QString otherValue;   // as read after writeOther
    QString storedOther;  // the stored text after writeOther
    QString undecodable;  // a stored text that does not decode
};

// A macro because QStringLiteral needs literals and because the getter's name and the setter's
// call are pasted after the controller. Commas within the setter call do no harm, as they stand
// inside its parentheses.
#define ROW(key, inGroup, getter, setterCall, defaultValue, otherValue, storedOther, undecodable)                 \
    PreferenceRow{QStringLiteral(key),                                                                         \
                  inGroup,                                                                                     \
                  [](const SettingsController& s) { return text(s.getter()); },                                \
                  [](SettingsController& s) { s.setterCall; },                                                 \
                  QStringLiteral(defaultValue),                                                                \
                  QStringLiteral(otherValue),                                                                  \
                  QStringLiteral(storedOther),                                                                 \
                  QStringLiteral(undecodable)}

// In UTC and without milliseconds, so its ISO text ends in "Z" and survives the round trip
// unchanged.
const QDateTime aDate(QDate(2026, 12, 21), QTime(19, 7, 55), Qt::UTC);

// The keys are the stored ones, odd spellings included; another spelling would address another
// entry. The other value differs from the default, except for OldDefaultsHaveBeenCopied, which is
// already true once the migration has run. Some undecodable texts are well-formed numbers that
// match no case, such as 3 for the window position, and "nan" is refused as a delay. The first two
// rows use the store functions, because setAbbreviationsEnabled, for one, would also change
// auto-paste.
std::vector<PreferenceRow> preferenceRows()
{
    return {
        ROW("AbbreviationsEnabled", true, abbreviationsEnabled, storeAbbreviationsEnabled(true), "false", "true",
            "true", "perhaps"),
        ROW("SearchScopes", true, searchScopes, setSearchScopes(SearchScopes(3)), "7", "3", "3", "three"),
        ROW("WelcomeViewHasBeenShown", false, welcomeViewHasBeenShown, setWelcomeViewHasBeenShown(true), "false",
            "true", "true", "2"),
        ROW("numberOfLaunches", false, numberOfEditorCloses, setNumberOfEditorCloses(4), "0", "4", "4", "four"),
        ROW("JtDebugEnabledDate", false, debugEnabledDate, setDebugEnabledDate(aDate), "0001-01-01T00:00:00Z",
            "2026-12-21T19:07:55Z", "2026-12-21T19:07:55Z", "last tuesday"),
        ROW("SelectedCategoryUUID", false, selectedCategoryUUID, setSelectedCategoryUUID(QStringLiteral("u-1")),
            "nil", "u-1", "u-1", ""),
        ROW("SelectedSnippetUUIDs", false, selectedSnippetUUIDs,
            setSelectedSnippetUUIDs({QStringLiteral("a"), QStringLiteral("b")}), "[]", "[a|b]", R"(["a","b"])",
            "{not json"),
        ROW("ShowMacroReplacementPreviewInReplacementView", false, showMacroReplacementPreviewInReplacementView,
            setShowMacroReplacementPreviewInReplacementView(false), "true", "false", "false", "x"),
        ROW("ShowClipboardContentInReplacementView", false, showClipboardContentInReplacementView,
            setShowClipboardContentInReplacementView(true), "false", "true", "true", "x"),
        ROW("ShowAllMacrosInPreview", false, showAllMacrosInPreview, setShowAllMacrosInPreview(true), "false", "true",
            "true", "x"),
        ROW("ShowPreviewNextToEditorText", false, showPreviewNextToEditorText, setShowPreviewNextToEditorText(false),
            "true", "false", "false", "x"),
        ROW("ShowMacroReplacementPreviewInSnippetEditor", false, showMacroReplacementPreviewInSnippetEditor,
            setShowMacroReplacementPreviewInSnippetEditor(true), "false", "true", "true", "x"),
        ROW("PreviewWindowPosition", false, previewWindowPosition,
            setPreviewWindowPosition(PreviewWindowPosition::nextToCursor), "4", "2", "2", "3"),
        ROW("SnippetFormat", false, defaultSnippetFormat, setDefaultSnippetFormat(SnippetType::code), "0", "8", "8",
            "5"),
        ROW("SnippetsSortOption", false, snippetsSortOption, setSnippetsSortOption(SnippetSortOption::useCount),
            "10", "50", "50", "15"),
        ROW("AscendingSnippetSortation", false, ascendingSnippetSortation, setAscendingSnippetSortation(true),
            "false", "true", "true", "x"),
        ROW("ShowSnippetUseCount", false, showSnippetUseCount, setShowSnippetUseCount(false), "true", "false",
            "false", "x"),
        ROW("HideAbbreviationAddButton", false, hideAbbreviationAddButton, setHideAbbreviationAddButton(false),
            "true", "false", "false", "x"),
        ROW("JtDebugModeEnabled", false, debugModeEnabled, setDebugModeEnabled(true), "false", "true", "true", "x"),
        ROW("OpenMacroSettingsAfterInsert", false, openMacroSettingsAfterInsert, setOpenMacroSettingsAfterInsert(false),
            "true", "false", "false", "x"),
        ROW("AutoPasteEnabled", false, autoPasteIsEnabled, storeAutoPasteIsEnabled(true), "false", "true", "true",
            "x"),
        ROW("ExpandAbbreviationWithinWord", false, expandAbbreviationWithinWord, setExpandAbbreviationWithinWord(false),
            "true", "false", "false", "x"),
        ROW("RemoveTriggerKey", false, removeTriggerKey, setRemoveTriggerKey(true), "false", "true", "true", "x"),
        ROW("PasteBetweenSnippetPartsDelay", false, pasteBetweenSnippetPartsDelay, setPasteBetweenSnippetPartsDelay(0.5),
            "0.2", "0.5", "0.5", "soon"),
        ROW("UseTransparentBacgroundForPreview", false, useTransparentBacgroundForPreview,
            setUseTransparentBacgroundForPreview(false), "true", "false", "false", "x"),
        ROW("RestorePateboardItemsDelay", false, restorePateboardItemsDelay, setRestorePateboardItemsDelay(1.5), "0.2",
            "1.5", "1.5", "nan"),
        ROW("RestorePateboardItems", false, restorePateboardItems, setRestorePateboardItems(false), "true", "false",
            "false", "x"),
        ROW("AbbreviationsTriggerType", false, abbreviationsTriggerType,
            setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol), "2", "1", "1", "0"),
        ROW("AbbreviationDelimiterKey", false, abbreviationDelimiterKey,
            setAbbreviationDelimiterKey(DelimiterKeys(6)), "1", "6", "6", "space"),
        ROW("OldDefaultsHaveBeenCopied", false, oldDefaultsHaveBeenCopied, setOldDefaultsHaveBeenCopied(true), "true",
            "true", "true", "x"),
        ROW("SnippetSound", false, snippetExpansionSound, setSnippetExpansionSound(SnippetExpansionSound::siFi),
            "Magnet", "SiFi", "SiFi", "magnet"),
        ROW("CustomSnippetSound", false, customSnippetSound, setCustomSnippetSound(QStringLiteral("ding.aiff")), "",
            "ding.aiff", "ding.aiff", ""),
        ROW("ShowQiInMenuBar", false, showAppInMenuBar, setShowAppInMenuBar(false), "true", "false", "false", "x"),
        ROW("PlaySound", false, playSound, setPlaySound(false), "true", "false", "false", "x"),
        ROW("ShowNotificationForExpension", false, showNotificationForExpension, setShowNotificationForExpension(false),
            "true", "false", "false", "x"),
        ROW("ShowFormatInspector", false, showFormatInspector, setShowFormatInspector(false), "true", "false", "false",
            "x"),
    };
}

#undef ROW

// Stands in for the keyboard monitor, the accessibility manager, the sound manager and the
// editor's text view, and records what they were asked.
class FakeSideEffects : public SettingsSideEffects {
public:
    // Takes a reference to the pointer, not the pointer: the fixture builds this object while the
    // pointer is still null and fills it in later.
    explicit FakeSideEffects(SettingsController*& settings) : m_settings(settings) {}

    // Counts calls only, including the one that checkAccessibility makes itself.
    void updateKeyboardMonitoring() override { ++monitoringUpdates; }
    // Counts the check first, then answers from trusted. Without trust it switches both features
    // off in the controller that is just calling it, so a setter's value can be overturned before
    // the setter returns. An alert is counted only if the caller asked for one.
    bool checkAccessibility(bool showAlert) override
    {
        ++accessibilityChecks;
        if (trusted)
            return true;
        // What the accessibility manager does when the program is not trusted.
        m_settings->storeAbbreviationsEnabled(false);
        updateKeyboardMonitoring();
        m_settings->storeAutoPasteIsEnabled(false);
        m_settings->validateAutoPaste();
        alertsShown += showAlert ? 1 : 0;
        return false;
    }
    void forgetExpansionSound() override { ++soundsForgotten; }
    void setFormatInspectorVisible(bool visible) override { inspectorStates.push_back(visible); }

    bool trusted = true;
    int monitoringUpdates = 0;
    int accessibilityChecks = 0;
    int alertsShown = 0;
    int soundsForgotten = 0;
    // Keeps each call in order, repeated values included, so a test sees how often the inspector
    // was told as well as what.
    std::vector<bool> inspectorStates;

private:
    SettingsController*& m_settings;
};

class SettingsControllerTest : public testing::Test {
protected:
    // Makes a new controller on the same files, which is how a test plays a second start of the
    // program. A reference from an earlier call is no longer valid afterwards. The side effects
    // are attached only once the controller exists, so the fake does not see what happened during
    // its creation.
    SettingsController& make()
    {
        m_controller = m_files.makeController();
        m_raw = m_controller.get();
        m_controller->setSideEffects(&m_sideEffects);
        return *m_controller;
    }

    // Declared before the controller so that the stores outlive it.
    SettingsFiles m_files;
    std::unique_ptr<SettingsController> m_controller;
    // Follows m_controller as a plain pointer for the fake to refer to; it is null until make has
    // run.
    SettingsController* m_raw = nullptr;
    FakeSideEffects m_sideEffects{m_raw};
};

} // namespace

// Takes each row through four stages: the default, a changed value, the same value read by a new
// controller, and an undecodable text, which has to read as the default again.
TEST_F(SettingsControllerTest, everyPreferenceReadsItsDefaultRoundTripsAndIgnoresUndecodableValues)
{
    SettingsController& settings = make();
    for (const PreferenceRow& row : preferenceRows()) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_EQ(row.read(settings), row.defaultValue);

        row.writeOther(settings);
        EXPECT_EQ(m_files.storedText(row.key, row.inGroup), row.storedOther);
        // The preference must not turn up in the other store as well.
        EXPECT_EQ(m_files.storedText(row.key, !row.inGroup), QStringLiteral("<missing>"));
        // A second controller on the same files shows that the value was really stored and not
        // just remembered by the first.
        EXPECT_EQ(row.read(*m_files.makeController()), row.otherValue);

        Platform::Defaults& store = row.inGroup ? m_files.group() : m_files.standard();
        store.setString(row.key, row.undecodable);
        // Taken after the bad text is written, so the comparison below shows that reading it
        // neither repairs nor removes it.
        const QByteArray before = m_files.bytes(row.inGroup);
        // Every text decodes; and the migration flag reads true on a fresh installation only
        // because the migration stored it, its declared default is false.
        if (!row.undecodable.isEmpty()) {
            const bool migrationFlag = row.key == u"OldDefaultsHaveBeenCopied";
            EXPECT_EQ(row.read(settings), migrationFlag ? QStringLiteral("false") : row.defaultValue);
        }
        EXPECT_EQ(m_files.bytes(row.inGroup), before);
    }
}

TEST_F(SettingsControllerTest, aFreshInstallationMigratesToSpaceAndWritesNoOtherDefault)
{
    SettingsController& settings = make();
    EXPECT_EQ(m_files.storedText(QStringLiteral("AbbreviationDelimiterKey")), QStringLiteral("1"));
    EXPECT_EQ(m_files.storedText(QStringLiteral("OldDefaultsHaveBeenCopied")), QStringLiteral("true"));
    EXPECT_EQ(settings.activeAbbreviationKeyStrings(), QSet<QChar>({u' '}));
    // Opens the file directly, so that the count includes any key the controller might have
    // written without being asked. The two allowed are the ones checked above.
    QSettings standard(m_files.standardPath(), QSettings::IniFormat);
    EXPECT_EQ(standard.allKeys().size(), 2);
    EXPECT_TRUE(m_files.bytes(true).isEmpty());
}

// Tab and Return are both on, but just Tab is taken, as the first one that is on; Space comes
// earlier but is off.
TEST_F(SettingsControllerTest, theMigrationTakesTheFirstOldDelimiterOnlyAndRunsOnce)
{
    m_files.standard().setBool(QStringLiteral("AbbreviationKeySpace"), false);
    m_files.standard().setBool(QStringLiteral("AbbreviationKeyTab"), true);
    m_files.standard().setBool(QStringLiteral("AbbreviationKeyReturn"), true);
    EXPECT_EQ(make().abbreviationDelimiterKey(), DelimiterKeys::tab);

    // Changes the migrated value while the old flags are still stored. A second run of the
    // migration would bring Tab back.
    m_files.standard().setInteger(QStringLiteral("AbbreviationDelimiterKey"), 8);
    EXPECT_EQ(make().abbreviationDelimiterKey(), DelimiterKeys(8));
}

// The abbreviation flag was never stored and is therefore not added, although the default would
// include it.
TEST_F(SettingsControllerTest, theMigrationCarriesStoredSearchFlagsOnly)
{
    m_files.standard().setBool(QStringLiteral("SearchIncludesTitle"), true);
    m_files.standard().setBool(QStringLiteral("SearchIncludesText"), false);
    EXPECT_EQ(make().searchScopes(), SearchScopes::title);

    // Needs files of its own, because the migration has already run on the fixture's. With the
    // only stored flag off the set would be empty, so it ends as text and not as the default 7.
    SettingsFiles flagsAllOff;
    flagsAllOff.standard().setBool(QStringLiteral("SearchIncludesAbbreviation"), false);
    EXPECT_EQ(flagsAllOff.makeController()->searchScopes(), SearchScopes::text);
}

// An empty set is replaced when it is written, so the store holds the substitute: 1 (Space) for
// the delimiters and 4 (text) for the search scopes.
TEST_F(SettingsControllerTest, setsThatMustNotBeEmptyAreRefilled)
{
    SettingsController& settings = make();
    settings.setAbbreviationDelimiterKey(DelimiterKeys(0));
    EXPECT_EQ(m_files.storedText(QStringLiteral("AbbreviationDelimiterKey")), QStringLiteral("1"));
    settings.setSearchScopes(SearchScopes(0));
    EXPECT_EQ(m_files.storedText(QStringLiteral("SearchScopes"), true), QStringLiteral("4"));
}

TEST_F(SettingsControllerTest, activeDelimitersFollowTheChosenKeys)
{
    SettingsController& settings = make();
    EXPECT_EQ(settings.activeAbbreviationKeyStrings(), QSet<QChar>({u' '}));
    // 5 is 1 and 4, Space and Return.
    settings.setAbbreviationDelimiterKey(DelimiterKeys(5));
    EXPECT_EQ(settings.activeAbbreviationKeyStrings(), QSet<QChar>({u' ', u'\r'}));
    // Bits above the 31 keys give the private-use character.
    settings.setAbbreviationDelimiterKey(DelimiterKeys((qint64(1) << 40) | 8192));
    EXPECT_EQ(settings.activeAbbreviationKeyStrings(), QSet<QChar>({u',', QChar(0xF8FF)}));
}

// Switching on also turns on auto-paste, updates the monitoring and checks accessibility, once
// each. Switching off is not the mirror image: auto-paste stays on, and only the monitoring is
// updated again.
TEST_F(SettingsControllerTest, switchingAbbreviationsOnSwitchesAutoPasteOn)
{
    SettingsController& settings = make();
    settings.setAbbreviationsEnabled(true);
    EXPECT_TRUE(settings.abbreviationsEnabled());
    EXPECT_TRUE(settings.autoPasteIsEnabled());
    EXPECT_EQ(m_sideEffects.monitoringUpdates, 1);
    EXPECT_EQ(m_sideEffects.accessibilityChecks, 1);

    settings.setAbbreviationsEnabled(false);
    EXPECT_TRUE(settings.autoPasteIsEnabled());
    EXPECT_EQ(m_sideEffects.monitoringUpdates, 2);
}

TEST_F(SettingsControllerTest, withoutAccessibilityBothEndOffWithTheLogLineAndTheAlert)
{
    SettingsController& settings = make();
    // Has to be set before the setter runs, since the check happens within that call and the fake
    // then turns both features off again.
    m_sideEffects.trusted = false;
    QuilletTest::StderrCapture capture;
    settings.setAbbreviationsEnabled(true);
    EXPECT_FALSE(settings.abbreviationsEnabled());
    EXPECT_FALSE(settings.autoPasteIsEnabled());
    EXPECT_EQ(m_sideEffects.alertsShown, 1);
    // The fake prints nothing, so the line comes from the code under test. It may appear just
    // once, although the controller is entered twice: by the setter and again through
    // validateAutoPaste.
    EXPECT_EQ(capture.text().count(
                  QStringLiteral("ERROR #htgrf3 - Unable to invoke CGEvent.tapCreate. Please enable Accessibility.")),
              1);
}

// Either setter alone has to drop the sound, hence two calls for two changes.
TEST_F(SettingsControllerTest, soundChangesForgetTheCachedSound)
{
    SettingsController& settings = make();
    settings.setSnippetExpansionSound(SnippetExpansionSound::custom);
    settings.setCustomSnippetSound(QStringLiteral("mine.wav"));
    EXPECT_EQ(m_sideEffects.soundsForgotten, 2);
}

// The delayed call reports the value at the time it fires. The change at 0 s fires at 0.25 s and
// already says true, because the value changed again at 0.2 s. That second change fires by itself
// at 0.45 s, so true is recorded twice.
TEST_F(SettingsControllerTest, theFormatInspectorFollowsTheValueAQuarterSecondLater)
{
    // Has to exist before the controller is used, so that the delays run on this clock and not in
    // real time.
    Platform::ScopedManualClock clock;
    SettingsController& settings = make();
    settings.setShowFormatInspector(false);
    clock->advance(0.2);
    EXPECT_TRUE(m_sideEffects.inspectorStates.empty());
    settings.setShowFormatInspector(true);
    clock->advance(0.05);
    EXPECT_EQ(m_sideEffects.inspectorStates, std::vector<bool>({true}));
    clock->advance(0.25);
    EXPECT_EQ(m_sideEffects.inspectorStates, std::vector<bool>({true, true}));

    settings.setShowFormatInspector(false);
    // A call still waiting when the controller goes must not fire; after another second the count
    // is still 2.
    m_controller.reset();
    clock->advance(1);
    EXPECT_EQ(m_sideEffects.inspectorStates.size(), 2u);
}

TEST_F(SettingsControllerTest, anUndecodableListIsLoggedAndReadsEmpty)
{
    SettingsController& settings = make();
    m_files.standard().setString(QStringLiteral("SelectedSnippetUUIDs"), QStringLiteral("not json"));
    // Capturing begins after the bad text is stored, so the message can only come from reading it.
    // Just the start of the line is compared.
    QuilletTest::StderrCapture capture;
    EXPECT_TRUE(settings.selectedSnippetUUIDs().isEmpty());
    EXPECT_TRUE(capture.text().contains(QStringLiteral("ERROR #4JF47guff: ")));
}

// Clearing the folder deletes the key instead of storing an empty text; a value is set first so
// that there is something to delete.
TEST_F(SettingsControllerTest, nilRemovesTheSelectedFolder)
{
    SettingsController& settings = make();
    settings.setSelectedCategoryUUID(QStringLiteral("abc"));
    settings.setSelectedCategoryUUID(std::nullopt);
    EXPECT_EQ(m_files.storedText(QStringLiteral("SelectedCategoryUUID")), QStringLiteral("<missing>"));
    EXPECT_EQ(settings.selectedCategoryUUID(), std::nullopt);
}

TEST_F(SettingsControllerTest, withoutTheGroupSuiteItsPreferencesLiveInTheStandardStore)
{
    // Built directly, without the fixture's make, in order to pass no group store. Both
    // preferences that normally belong to the group must then be found in the standard store.
    SettingsController settings(m_files.standard(), nullptr);
    settings.storeAbbreviationsEnabled(true);
    settings.setSearchScopes(SearchScopes::title);
    EXPECT_EQ(m_files.storedText(QStringLiteral("AbbreviationsEnabled")), QStringLiteral("true"));
    EXPECT_EQ(m_files.storedText(QStringLiteral("SearchScopes")), QStringLiteral("1"));
}

TEST_F(SettingsControllerTest, announcesChangesOfBothStores)
{
    SettingsController& settings = make();
    QStringList keys;
    // Connected after make, so the writes of the migration are not in the list. No event loop runs
    // before the comparison, so each signal has to arrive within its setter call. PlaySound comes
    // from the standard store and AbbreviationsEnabled from the group.
    QObject::connect(&settings, &SettingsController::preferenceChanged, [&](const QString& key) { keys << key; });
    settings.setPlaySound(false);
    settings.storeAbbreviationsEnabled(true);
    EXPECT_EQ(keys, QStringList({QStringLiteral("PlaySound"), QStringLiteral("AbbreviationsEnabled")}));
}
