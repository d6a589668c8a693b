// The rules behind the settings panes, without a screen: the typing demo, the delimiter
// warnings, the list of excluded applications, launch at login and the statistics sentence.
#include "Platform/LoginItem/LoginItem.h"
#include "Quillet/Library/JtUser.h"
#include "Quillet/Settings/AbbreviationExampleModel.h"
#include "Quillet/Settings/AbbreviationsSettingsModel.h"
#include "Quillet/Settings/LaunchAtLoginModel.h"
#include "Quillet/Settings/StatisticsView.h"
#include "Quillet/Settings/SyncSettingsModel.h"
#include "SettingsFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace Quillet;

namespace {

class SettingsModelsTest : public QuilletTest::SettingsFixture {};

// A sync status that the test sets by hand, in place of a running sync.
struct FakeSyncStatus final : SyncStatusSource {
    SyncStatus value;
    SyncStatus status() const override { return value; }
    void set(SyncStatus next)
    {
        // Stored before the signal goes out, so a listener that calls status() in its slot already
        // reads the new value.
        value = std::move(next);
        emit statusChanged();
    }
};

TEST_F(SettingsModelsTest, theSyncRowIsOffByDefaultTakesAFolderAndRefusesTheDataFolder)
{
    QTemporaryDir shared;
    const QString data = Platform::Paths::dataFolder();
    // The subfolder has to exist, or it could be refused merely for being missing.
    QDir().mkpath(data + QStringLiteral("/Custom Sounds"));
    FakeSyncStatus source;
    SyncSettingsModel model(*settings, &source, data);
    QSignalSpy changed(&model, &SyncSettingsModel::changed);
    EXPECT_FALSE(model.isOn());
    EXPECT_EQ(model.folderText(), QStringLiteral("Off"));
    EXPECT_EQ(model.stateText(), QString());

    // Tries the data folder itself, a folder inside it, the folder that contains it and a path
    // that does not exist. Each refusal leaves the stored folder empty and exactly one error, so
    // errors replace one another and do not pile up.
    for (const QString& refused : {data, data + QStringLiteral("/Custom Sounds"), QFileInfo(data).absolutePath(),
                                   shared.filePath(QStringLiteral("missing"))}) {
        EXPECT_FALSE(model.choose(refused)) << refused.toStdString();
        EXPECT_EQ(settings->syncFolder(), QString());
        ASSERT_EQ(model.errors().size(), 1);
    }
    // Belongs to the last path tried, the missing one.
    EXPECT_TRUE(model.errors().first().contains(QStringLiteral("not a folder")));
    EXPECT_FALSE(model.choose(QString())); // cancelled: nothing changes
    ASSERT_TRUE(model.choose(shared.path() + QStringLiteral("/")));
    // The trailing slash is dropped before storing. Success also clears the error left by the
    // refusals.
    EXPECT_EQ(settings->syncFolder(), shared.path());
    EXPECT_EQ(model.errors(), QStringList());
    EXPECT_EQ(model.stateText(), QStringLiteral("Not synced yet, no other device seen yet."));

    // Only growth is checked, since how many signals one status change causes is not part of the
    // rule.
    const int before = int(changed.size());
    // The two device names become "2 other devices seen.", and the problem text appears among the
    // errors word for word.
    source.set({shared.path(), QDateTime(QDate(2026, 3, 1), QTime(9, 30)), {"laptop", "desk"}, {"journal-1: bad line"}});
    EXPECT_GT(changed.size(), before);
    EXPECT_TRUE(model.stateText().startsWith(QStringLiteral("Last synced ")));
    EXPECT_TRUE(model.stateText().endsWith(QStringLiteral("2 other devices seen.")));
    EXPECT_EQ(model.errors(), QStringList{"journal-1: bad line"});

    // The source still reports its last status, but once sync is off the row shows neither that
    // state nor its errors.
    model.turnOff();
    EXPECT_EQ(settings->syncFolder(), QString());
    EXPECT_FALSE(model.isOn());
    EXPECT_EQ(model.stateText(), QString());
    EXPECT_EQ(model.errors(), QStringList());
}

// Each row: the preferences, then the output expected at moments after the start.
TEST_F(SettingsModelsTest, theTypingDemoFollowsTheTriggerTheDelimitersAndTheWithinWordSetting)
{
    const QString space = QStringLiteral("\u2423"), tab = QStringLiteral("\u21E5");
    // One character is typed every half second: "t" at 0, "th" at 0.5, "thx" at 1.0. With
    // lastSymbol the expansion follows at 1.5; with a delimiter key that step shows the delimiter
    // and the expansion comes at 2.0. The demo starts over 3.5 seconds after expanding, at 5.0 or
    // 5.5. In the within-word case the eight characters of "jonas@qm" are complete at 3.5, so it
    // expands at 4.0 and restarts at 7.5. An empty delimiter set is shown as a space.
    const struct Case {
        const char* name;
        AbbreviationTriggerType trigger;
        qint64 delimiters;
        bool removeTrigger;
        bool withinWord;
        QList<std::pair<double, QString>> outputs;
    } cases[] = {
        {"last symbol",
         AbbreviationTriggerType::lastSymbol,
         1,
         false,
         false,
         {{0, "t"}, {0.5, "th"}, {1.0, "thx"}, {1.5, "Thank you!"}, {5.0, "t"}}},
        {"space kept",
         AbbreviationTriggerType::delimiterKey,
         1,
         false,
         false,
         {{1.0, "thx"}, {1.5, "thx" + space}, {2.0, "Thank you!" + space}, {5.4, "Thank you!" + space}, {5.5, "t"}}},
        {"tab kept", AbbreviationTriggerType::delimiterKey, 2, false, false, {{1.5, "thx" + tab}, {2.0, "Thank you!" + tab}}},
        {"tab removed", AbbreviationTriggerType::delimiterKey, 2, true, false, {{1.5, "thx" + tab}, {2.0, "Thank you!"}}},
        {"no delimiter", AbbreviationTriggerType::delimiterKey, 0, true, false, {{1.5, "thx" + space}}},
        {"a character", AbbreviationTriggerType::delimiterKey, 16384, true, false, {{1.5, "thx-"}}},
        {"within a word",
         AbbreviationTriggerType::lastSymbol,
         1,
         false,
         true,
         {{0, "j"}, {3.5, "jonas@qm"}, {4.0, "jonas@quillet.org"}, {7.5, "j"}}},
    };
    for (const Case& c : cases) {
        // All four settings are written for each row, so nothing is carried over from the row
        // before.
        settings->setAbbreviationsTriggerType(c.trigger);
        settings->setAbbreviationDelimiterKey(DelimiterKeys(c.delimiters));
        settings->setRemoveTriggerKey(c.removeTrigger);
        settings->setExpandAbbreviationWithinWord(c.withinWord);
        // Returning 0 every time keeps the model's pick the same on each run.
        AbbreviationExampleModel model(*settings, [](int) { return 0; });
        model.startDemo(c.withinWord);
        double now = 0;
        for (const auto& [at, output] : c.outputs) {
            // The moments count from the start, but the clock takes steps: going from 1.5 to 5.0
            // advances it by 3.5.
            clock->advance(at - now);
            now = at;
            EXPECT_EQ(model.exampleOutput(), output) << c.name << " at " << at;
        }
    }
}

TEST_F(SettingsModelsTest, theDemoHighlightsItsExpansionBrieflyAndStopsForGood)
{
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    settings->setExpandAbbreviationWithinWord(false);
    AbbreviationExampleModel model(*settings);
    model.startDemo(false);
    EXPECT_EQ(model.exampleAbbreviation(), QStringLiteral("thx"));
    EXPECT_EQ(model.exampleSnippetText(), QStringLiteral("Thank you!"));
    // The moment of expansion in lastSymbol mode. The highlight is on now and gone half a second
    // later.
    clock->advance(1.5);
    EXPECT_TRUE(model.showExpansionEffect());
    clock->advance(0.5);
    EXPECT_FALSE(model.showExpansionEffect());

    // A change of the trigger while typing shows at the end of the typed text, without a restart.
    clock->advance(3.0); // restarted at 5.0
    EXPECT_EQ(model.exampleOutput(), QStringLiteral("t"));
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::delimiterKey);
    clock->advance(1.5);
    // 1.5 seconds into the new round lastSymbol would already show "Thank you!". The delimiter
    // shown instead proves that the changed setting was picked up in mid-round.
    EXPECT_EQ(model.exampleOutput(), QStringLiteral("thx\u2423"));

    model.stopDemo();
    const QString last = model.exampleOutput();
    // Long enough for several rounds, so a timer that was still running would have changed the
    // text.
    clock->advance(20);
    EXPECT_EQ(model.exampleOutput(), last);
    EXPECT_FALSE(model.demoIsRunning());
}

TEST_F(SettingsModelsTest, anEmptyDelimiterSetWarnsAndADelimiterInAnAbbreviationIsReported)
{
    snippet(QStringLiteral("one"))->setAbbreviation(QStringLiteral("e-mail"));
    JtSnippet* trashed = snippet(QStringLiteral("two"));
    trashed->setAbbreviation(QStringLiteral("x-y"));
    // The deletion date puts the snippet in the trash. Its abbreviation contains a "-" too, so
    // only the trash can keep it out of the warning below.
    trashed->setDeletionDate(QDateTime::currentDateTimeUtc());
    snippet(QStringLiteral("three"))->setAbbreviation(QStringLiteral("sig"));
    AbbreviationsSettingsModel model(*settings, *controller);
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::delimiterKey);
    settings->setAbbreviationDelimiterKey(DelimiterKeys::space);
    EXPECT_TRUE(model.delimiterWarning().isEmpty());

    // The preferences never store an empty set themselves; one read from the file warns.
    model.setDelimiter(DelimiterKeys::space, false);
    // Switching off the only delimiter is not taken over: space stays set.
    EXPECT_EQ(settings->abbreviationDelimiterKey(), DelimiterKeys::space);
    // Written past the controller, as if the file had been edited by hand.
    files.standard().setInteger(QStringLiteral("AbbreviationDelimiterKey"), 0);
    EXPECT_TRUE(model.delimiterWarning().contains(QStringLiteral("No delimiter"))) << model.delimiterWarning().toStdString();

    model.setDelimiter(DelimiterKeys(16384), true); // "-"
    const QString warning = model.delimiterWarning();
    EXPECT_TRUE(warning.contains(AbbreviationsSettingsModel::quoted(QStringLiteral("e-mail")))) << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral("x-y"))) << "in the trash";
    EXPECT_FALSE(warning.contains(QStringLiteral("sig")));

    // Expanding at the last character has no delimiters to warn about.
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    // "e-mail" still contains a delimiter here, so it is the trigger type alone that silences the
    // warning.
    EXPECT_TRUE(model.delimiterWarning().isEmpty());
}

TEST_F(SettingsModelsTest, excludedApplicationsAreStoredByTheirDesktopFileIdAndARemovedSelectionIsCleared)
{
    installApplication(QStringLiteral("org.example.Writer"), QStringLiteral("Writer"));
    installApplication(QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    AbbreviationsSettingsModel model(*settings, *controller);
    // Writer is named twice but gets one record, hence two rows.
    model.addApps({QStringLiteral("org.example.Writer"), QStringLiteral("org.example.Browser"),
                   QStringLiteral("org.example.Writer")});
    ASSERT_EQ(model.excludedApps().size(), 2);
    EXPECT_EQ(model.excludedApps()[0].bundleID, QStringLiteral("org.example.Browser")); // by id
    EXPECT_EQ(model.excludedApps()[1].name, QStringLiteral("Writer"));
    EXPECT_TRUE(JtApp::isBlocked(QStringLiteral("org.example.Writer"), context));
    // Adding applications selects none of them.
    EXPECT_FALSE(model.canRemove());

    model.setSelectedRow(1);
    ASSERT_TRUE(model.canRemove());
    model.removeSelectedApp();
    // The selection does not slide to the row that remains, so a second press cannot remove
    // another application by accident.
    EXPECT_FALSE(model.canRemove());
    EXPECT_FALSE(JtApp::isBlocked(QStringLiteral("org.example.Writer"), context));
    EXPECT_EQ(model.excludedApps().size(), 1);
    model.removeSelectedApp(); // nothing selected: nothing happens
    EXPECT_EQ(model.excludedApps().size(), 1);

    // A record deleted elsewhere takes the selection with it.
    model.setSelectedRow(0);
    context->deleteObject(context->existingObject(model.excludedApps()[0].objectID));
    // Delivers the deletion to the model, which then drops both the row and the selection that
    // pointed at it.
    context->processPendingChanges();
    EXPECT_TRUE(model.excludedApps().isEmpty());
    EXPECT_FALSE(model.canRemove());
}

// Counts the writes, so that a refresh can be seen to write nothing.
struct CountingLoginItem final : Platform::LoginItem {
    explicit CountingLoginItem(Platform::LoginItem& real) : real(real) {}
    bool isEnabled() const override { return real.isEnabled(); }
    Platform::Status setEnabled(bool enabled) override
    {
        // Counted before the call is forwarded, so an attempt that fails counts as well.
        ++writes;
        return real.setEnabled(enabled);
    }
    Platform::LoginItem& real;
    int writes = 0;
};

TEST_F(SettingsModelsTest, launchAtLoginWritesOnlyOnTheUsersSwitchAndReadsAnEntryRemovedByHand)
{
    Platform::AutostartLoginItem autostart(QStringLiteral("org.quillet.Quillet"), QStringLiteral("quillet"));
    CountingLoginItem item(autostart);
    // Held by pointer so that the test can destroy the model while its refresh is still running.
    auto model = std::make_unique<LaunchAtLoginModel>(&item);
    EXPECT_FALSE(model->isEnabled());
    const QString off = model->caption();
    model->setEnabled(true);
    EXPECT_TRUE(QFile::exists(autostart.entryPath()));
    EXPECT_TRUE(model->isEnabled());
    EXPECT_NE(model->caption(), off);
    EXPECT_FALSE(model->caption().contains(QStringLiteral("background")));

    // Starting the refresh again and again keeps one running, and none of them writes.
    for (int i = 0; i < 5; ++i)
        model->startRefreshing();
    QFile::remove(autostart.entryPath());
    // The refresh comes 1.5 seconds after the start. At 1.4 the model still shows its old state
    // although the file is gone; 0.1 later it has noticed.
    clock->advance(1.4);
    EXPECT_TRUE(model->isEnabled());
    clock->advance(0.1);
    EXPECT_FALSE(model->isEnabled());
    EXPECT_EQ(model->caption(), off);
    clock->advance(15);
    // The single write is the user's own switch at the start. A refresh that wrote its old state
    // back would raise the count and bring the removed entry back.
    EXPECT_EQ(item.writes, 1);
    EXPECT_FALSE(QFile::exists(autostart.entryPath())) << "registered again by the refresh";

    model->setEnabled(false);
    // Switching off writes even though the entry is already gone.
    EXPECT_EQ(item.writes, 2);
    // The refresh ends with the row.
    model.reset();
    // More than three refresh periods: a timer that outlived the model would run in this time.
    clock->advance(5);
    EXPECT_EQ(item.writes, 2);
}

TEST_F(SettingsModelsTest, theStatisticsSentence)
{
    auto* user = context->insertNew<JtUser>(QStringLiteral("User"));
    const QString none = QStringLiteral("You haven't used any of your snippets yet.");
    // Units that are zero are left out, so 60 gives "1 hour" and 61 gives "1 hour, 1 minute", and
    // a count of one takes the singular. Values that are not a number, negative or infinite fall
    // back to the sentence for no use, and so does the largest double, which is finite but far too
    // big for an integer count of minutes.
    const struct {
        double minutes;
        QString sentence;
    } cases[] = {
        {0, none},
        {1, "You have saved 1 minute of typing with Quillet."},
        {59, "You have saved 59 minutes of typing with Quillet."},
        {60, "You have saved 1 hour of typing with Quillet."},
        {61, "You have saved 1 hour, 1 minute of typing with Quillet."},
        {std::nan(""), none},
        {-5, none},
        {std::numeric_limits<double>::infinity(), none},
        {std::numeric_limits<double>::max(), none},
    };
    for (const auto& c : cases) {
        user->setSavedMinutes(c.minutes);
        EXPECT_EQ(StatisticsView::sentence(user, true), c.sentence) << c.minutes;
    }
    user->setSavedMinutes(61);
    EXPECT_EQ(StatisticsView::sentence(user, false), QStringLiteral("I have saved 1 hour, 1 minute of typing with Quillet."));
    EXPECT_EQ(StatisticsView::sentence(nullptr, true), none) << "a record that cannot be fetched";
}

} // namespace
