// The expansion sound: which file plays, the cache that follows the preferences, the Tap sound
// in place of one that cannot be read, and the import of custom sounds.
#include "Quillet/Expansion/SoundManager.h"

#include "Platform/Paths.h"
#include "Platform/Sound/FakeSoundService.h"
#include "Quillet/Expansion/ExpansionSideEffects.h"
#include "tests/Expansion/ExpansionFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Quillet::SnippetExpansionSound;
using Quillet::SoundManager;

namespace {

// The fallback tests below compare with this path. The leading ":/" is Qt's resource prefix, so it
// names data built into the program and not a file on disk.
const QString tap = QStringLiteral(":/sounds/Tap.wav");

// Member order matters. The manager plays through the fake service and reads the settings, so both
// are declared before it and are destroyed after it.
class SoundManagerTest : public testing::Test {
protected:
    // A file outside the program's folders, as the user picks it.
    QString userFile(const QString& name, const QByteArray& contents = "sound")
    {
        const QString path = QDir(picked.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The local QFile closes when the function returns, so the contents are on disk before a
        // test imports the path.
        file.write(contents);
        return path;
    }
    QString customFile(const QString& name) const
    {
        return QDir(Platform::Paths::customSoundsFolder()).filePath(name);
    }
    // Gives the last name in the fake's list, or a null string if nothing has played yet. The list
    // is never emptied here, so after an earlier sound a call that plays nothing would return that
    // earlier name.
    QString playOnce()
    {
        sounds.playExpansionSound();
        return fake.played().isEmpty() ? QString() : fake.played().last();
    }

    QuilletTest::SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings = files.makeController();
    Platform::FakeSoundService fake;
    SoundManager sounds{fake, *settings};
    QTemporaryDir picked;
};

TEST_F(SoundManagerTest, playsTheBundledSoundOfEachChoiceMagnetByDefault)
{
    EXPECT_EQ(playOnce(), QStringLiteral(":/sounds/Magnet.wav"));
    for (const auto& [sound, file] : {std::pair{SnippetExpansionSound::brow, "Brow"},
                                      {SnippetExpansionSound::fairy, "Fairy"},
                                      {SnippetExpansionSound::siFi, "SiFi"},
                                      {SnippetExpansionSound::tap, "Tap"}}) {
        settings->setSnippetExpansionSound(sound);
        // The manager keeps its sound between plays, and this fixture does not pass preference
        // changes on to it. Without this call the loop could go on hearing the sound of the
        // previous choice.
        sounds.forgetSound();
        EXPECT_EQ(playOnce(), QStringLiteral(":/sounds/%1.wav").arg(QLatin1String(file))) << file;
    }
}

TEST(ExpansionSounds, playEveryExpansionWhilePlaySoundIsOnAndFollowThePreferences)
{
    QuilletTest::ExpansionFixture expansion;
    Platform::FakeSoundService fake;
    SoundManager sounds{fake, *expansion.settings};
    int flashes = 0;
    sounds.setStatusItemFlash([&] { ++flashes; });
    // This is the link that carries a changed preference to the sound manager. Here no test code
    // calls forgetSound(), so the switch to SiFi below relies on it.
    Quillet::ExpansionSideEffects sideEffects{expansion.monitor, expansion.accessibility, &sounds};
    expansion.settings->setSideEffects(&sideEffects);
    expansion.paste.setExpansionSound(&sounds);
    const auto expand = [&] {
        Quillet::PasteController::Request request;
        request.text = Platform::AttributedString(QStringLiteral("hello"));
        expansion.paste.paste(std::move(request));
        // The sound comes only once the expansion has gone on, not inside paste(), so each
        // expansion is run to its end before anything is counted.
        expansion.settle();
    };

    // Not while the trigger that started the expansion waits for its verdict.
    Quillet::PasteController::Request first;
    first.text = Platform::AttributedString(QStringLiteral("hello"));
    expansion.paste.paste(std::move(first));
    EXPECT_EQ(fake.loads(), 0);
    expansion.settle();
    expand();
    // Two copies of one name: the first request and the one from expand().
    EXPECT_EQ(fake.played(), QStringList(2, QStringLiteral(":/sounds/Magnet.wav")));
    EXPECT_EQ(flashes, 2);
    EXPECT_EQ(fake.loads(), 1); // one player for the same choice

    expansion.settings->setSnippetExpansionSound(SnippetExpansionSound::siFi);
    expand();
    EXPECT_EQ(fake.played().last(), QStringLiteral(":/sounds/SiFi.wav"));

    expansion.settings->setPlaySound(false);
    expand();
    // Two Magnet plays and one SiFi play make three. The fourth expansion, with the sound switched
    // off, adds nothing.
    EXPECT_EQ(fake.played().size(), 3);
    EXPECT_EQ(flashes, 3); // no sound, no flash
    // The local side effects are destroyed before the fixture that was declared ahead of them.
    // Putting the fixture's own back keeps the settings from holding a dangling pointer.
    expansion.settings->setSideEffects(&expansion.sideEffects);
}

TEST_F(SoundManagerTest, playsTapWhenTheCustomSoundCannotBeReadAndSaysSoOnce)
{
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    struct Case {
        const char* name;
        QString stored;
    };
    const QString unreadable = customFile(QStringLiteral("broken.mp3"));
    QFile(unreadable).open(QIODevice::WriteOnly);
    fake.setUnreadable(unreadable);
    // Each case ends in Tap, whether the name is empty, names no file, names a file that the fake
    // refuses, or tries to leave the folder.
    for (const Case& c :
         {Case{"no custom file", QString()}, Case{"missing file", QStringLiteral("gone.wav")},
          Case{"unreadable file", QStringLiteral("broken.mp3")},
          // the preference names a file of the folder, never a path
          Case{"a path", QStringLiteral("../../Quillet.conf")}, Case{"parent", QStringLiteral("..")},
          Case{"absolute", QStringLiteral("/etc/passwd")}}) {
        settings->setCustomSnippetSound(c.stored);
        // Makes each case try its own stored name. With the Tap sound kept from the case before,
        // no new error would be logged and the counts below would be 0.
        sounds.forgetSound();
        QuilletTest::StderrCapture capture;
        EXPECT_EQ(playOnce(), tap) << c.name;
        // The second play must reuse the fallback without trying the custom file again, which is
        // why both messages are still counted once after two plays.
        playOnce();
        EXPECT_EQ(capture.text().count(QStringLiteral("ERROR: #dfgkjd - ")), 1) << c.name;
        EXPECT_EQ(capture.text().count(QStringLiteral("WARNING: #srhURUFd - set back to default Tap sound")),
                  1)
            << c.name;
        EXPECT_EQ(settings->snippetExpansionSound(), SnippetExpansionSound::custom); // not changed
    }
    // The last bad name is still stored here. The URL stays empty for it, so the fallback to Tap
    // shows in what plays and not in this answer.
    EXPECT_TRUE(sounds.defaultSoundURL().isEmpty());
}

TEST_F(SoundManagerTest, aCustomSoundThatReadsButDoesNotPlayGivesWayToTap)
{
    Platform::ScopedManualClock clock;
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    const QString broken = customFile(QStringLiteral("garbled.wav"));
    // Opening a QFile for writing does not create missing folders, so the folder has to exist
    // first.
    QDir().mkpath(QFileInfo(broken).absolutePath());
    QFile(broken).open(QIODevice::WriteOnly);
    fake.setUnplayable(broken);
    settings->setCustomSnippetSound(QStringLiteral("garbled.wav"));
    sounds.forgetSound();
    QuilletTest::StderrCapture capture;
    sounds.playExpansionSound();
    // Time stands still until the test moves it, so a failure reported after playExpansionSound()
    // has returned gets its turn here.
    clock->advance(0.01);
    EXPECT_EQ(fake.played(), QStringList{tap}); // in its place at once
    // The second play goes straight to Tap: two Tap entries in all, and still one error and one
    // warning.
    EXPECT_EQ(playOnce(), tap);
    EXPECT_EQ(fake.played().size(), 2);
    EXPECT_EQ(capture.text().count(QStringLiteral("ERROR: #dfgkjd - ")), 1);
    EXPECT_EQ(capture.text().count(QStringLiteral("WARNING: #srhURUFd - set back to default Tap sound")), 1);
}

TEST_F(SoundManagerTest, importsSoundsOfAtMostFourSecondsReplacingOneOfTheSameName)
{
    const QString five = userFile(QStringLiteral("long.wav"));
    // The length comes from the fake, as the file holds only the bytes "sound".
    fake.setDuration(five, 5.0);
    {
        QuilletTest::StderrCapture capture;
        EXPECT_FALSE(sounds.importCustomSound(five));
        EXPECT_TRUE(capture.text().contains(
            QStringLiteral("WARNING: #rheoue - Audio file is longer than 4 seconds")));
    }
    // A refused import leaves no trace: neither the preference nor the custom folder has changed.
    EXPECT_EQ(settings->customSnippetSound(), QString());
    EXPECT_FALSE(QFile::exists(customFile(QStringLiteral("long.wav"))));

    const QString notAudio = userFile(QStringLiteral("notes.wav"));
    fake.setUnreadable(notAudio);
    {
        QuilletTest::StderrCapture capture;
        EXPECT_FALSE(sounds.importCustomSound(notAudio));
        EXPECT_TRUE(capture.text().contains(QStringLiteral("ERROR: #jzi<38rr ")));
    }

    // A file of the same name is already there. QFile::copy() does not overwrite, so an import by
    // a plain copy would fail and leave "old" in place.
    QFile old(customFile(QStringLiteral("ding.wav")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString four = userFile(QStringLiteral("ding.wav"), "new sound");
    fake.setDuration(four, 4.0); // exactly four seconds is accepted
    EXPECT_TRUE(sounds.importCustomSound(four));
    // The preference holds the bare file name, not the path that was picked. It is looked up in
    // the custom sounds folder.
    EXPECT_EQ(settings->customSnippetSound(), QStringLiteral("ding.wav"));
    EXPECT_EQ(settings->snippetExpansionSound(), SnippetExpansionSound::magnet); // the choice stays
    QFile copied(customFile(QStringLiteral("ding.wav")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new sound"));
    // The import copies, so the user's own file stays where it was.
    EXPECT_TRUE(QFile::exists(four));

    // Importing the folder's own file again keeps it.
    EXPECT_TRUE(sounds.importCustomSound(customFile(QStringLiteral("ding.wav"))));
    // Source and target are the same file here. Removing the target before copying would destroy
    // the only copy.
    EXPECT_TRUE(QFile::exists(customFile(QStringLiteral("ding.wav"))));
}

TEST_F(SoundManagerTest, flashesTheStatusItemAfterStartingTheSound)
{
    QStringList order;
    // The callback looks at the list of played sounds at the moment it is called, so the entry
    // records the order. A single entry also shows that one play flashes once.
    sounds.setStatusItemFlash(
        [&] { order.append(fake.played().isEmpty() ? "flash first" : "flash after sound"); });
    sounds.playExpansionSound();
    EXPECT_EQ(order, QStringList{"flash after sound"});
}

TEST(SoundFiles, everyStoredSoundValueHasItsBundledFile)
{
    for (const SnippetExpansionSound sound : Quillet::EnumCases<SnippetExpansionSound>::all) {
        // The custom choice names a file of the user's, so there is no bundled one to look for.
        if (sound == SnippetExpansionSound::custom)
            continue;
        const QString file = SoundManager::bundledSound(Quillet::rawValue(sound));
        EXPECT_FALSE(file.isEmpty()) << Quillet::rawValue(sound).toStdString();
    }
    EXPECT_TRUE(SoundManager::allowedSoundFilenameExtensions().contains(QStringLiteral("wav")));
    EXPECT_TRUE(SoundManager::allowedSoundFilenameExtensions().contains(QStringLiteral("mp3")));
}

} // namespace
