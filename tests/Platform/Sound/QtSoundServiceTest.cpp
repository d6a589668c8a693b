// The Qt Multimedia back end on the bundled sounds: lengths, files that are no sound, and
// playing on a machine without audio output.
#include "Platform/Sound/QtSoundService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString bundled(const char* name)
{
    return QDir(QStringLiteral(QUILLET_SOUNDS_DIR)).filePath(QString::fromLatin1(name));
}

TEST(QtSoundService, measuresTheBundledSounds)
{
    Platform::QtSoundService sounds;
    for (const auto& [name, seconds] :
         {std::pair{"Tap.wav", 0.04}, {"Magnet.wav", 0.37}, {"Fairy.wav", 0.46}, {"SiFi.wav", 0.3}}) {
        const Platform::Outcome<double> duration = sounds.measureDuration(bundled(name));
        ASSERT_TRUE(duration) << name << ": " << duration.error().toStdString();
        EXPECT_NEAR(*duration, seconds, 0.02) << name;
    }
}

TEST(QtSoundService, refusesWhatIsNoSoundAndPlaysSoftlyWithoutAudioOutput)
{
    Platform::QtSoundService sounds;
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a sound at all, only words");
    file.close();
    struct Case {
        const char* name;
        QString path;
    };
    for (const Case& c : {Case{"text", text}, Case{"missing", folder.filePath(QStringLiteral("gone.wav"))},
                          Case{"folder", folder.path()}}) {
        const Platform::Outcome<double> duration = sounds.measureDuration(c.path);
        EXPECT_FALSE(duration) << c.name;
        EXPECT_FALSE(duration.error().isEmpty()) << c.name;
    }
    EXPECT_FALSE(sounds.load(folder.filePath(QStringLiteral("gone.wav"))));

    auto player = sounds.load(bundled("Tap.wav"));
    ASSERT_TRUE(player) << player.error().toStdString();
    (*player)->play(); // there is no audio output here: nothing plays, nothing fails
    (*player)->play();
}

} // namespace
