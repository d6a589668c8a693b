// The Qt Multimedia back end on the bundled sounds: lengths, files that are no sound, and
// playing on a machine without audio output.
#include "Platform/Sound/QtSoundService.h"

#include "Platform/Sound/MemoryMedia.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// QUILLET_SOUNDS_DIR must be defined as a string literal by the build, since QStringLiteral takes
// nothing else.
QString bundled(const char* name)
{
    return QDir(QStringLiteral(QUILLET_SOUNDS_DIR)).filePath(QString::fromLatin1(name));
}

// The file is closed when the function returns, which flushes it, so the caller can open the path
// at once.
QString written(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

TEST(QtSoundService, measuresTheBundledSounds)
{
    Platform::QtSoundService sounds;
    for (const auto& [name, seconds] :
         {std::pair{"Tap.wav", 0.04}, {"Magnet.wav", 0.37}, {"Fairy.wav", 0.46}, {"SiFi.wav", 0.3}}) {
        const Platform::Outcome<double> duration = sounds.measureDuration(bundled(name));
        ASSERT_TRUE(duration) << name << ": " << duration.error().toStdString();
        // The tolerance is absolute: "Tap.wav" passes with 0.02 to 0.06 seconds.
        EXPECT_NEAR(*duration, seconds, 0.02) << name;
    }
}

TEST(QtSoundService, refusesWhatIsNoSoundAndPlaysSoftlyWithoutAudioOutput)
{
    Platform::QtSoundService sounds;
    QTemporaryDir folder;
    const QString text =
        written(folder.filePath(QStringLiteral("notes.wav")), "this is not a sound at all, only words");
    struct Case {
        const char* name;
        QString path;
    };
    // Three different failures: a file that opens but holds words, a path with nothing there, and
    // a folder where a file is expected.
    for (const Case& c : {Case{"text", text}, Case{"missing", folder.filePath(QStringLiteral("gone.wav"))},
                          Case{"folder", folder.path()}}) {
        const Platform::Outcome<double> duration = sounds.measureDuration(c.path);
        EXPECT_FALSE(duration) << c.name;
        EXPECT_FALSE(duration.error().isEmpty()) << c.name;
    }
    EXPECT_FALSE(sounds.load(folder.filePath(QStringLiteral("gone.wav"))));

    // A valid sound must load even here, and a second play() right after the first must be
    // harmless too.
    auto player = sounds.load(bundled("Tap.wav"));
    ASSERT_TRUE(player) << player.error().toStdString();
    (*player)->play(); // there is no audio output here: nothing plays, nothing fails
    (*player)->play();
}

TEST(QtSoundService, theMediaPlayerGoesBeforeTheBytesItReads)
{
    QFile tap(bundled("Tap.wav"));
    ASSERT_TRUE(tap.open(QIODevice::ReadOnly));
    auto media = std::make_unique<Platform::MemoryMedia>(tap.readAll(), tap.fileName());
    // Turns null by itself once the device is destroyed, which lets the check below look without
    // touching freed memory.
    const QPointer<QIODevice> bytes(media->device());
    // Starts as false, so the test also fails if the handler never runs.
    bool bytesThereAtTheEnd = false;
    // The player cuts its own connections as it goes; a child of it goes with it all the same.
    auto* withThePlayer = new QObject(&media->player());
    // Runs while the player is being destroyed. If the device had gone first, the player would
    // have been left reading from a dead object, and bytes would be null here.
    QObject::connect(withThePlayer, &QObject::destroyed, [&] { bytesThereAtTheEnd = !bytes.isNull(); });
    media.reset();
    EXPECT_TRUE(bytesThereAtTheEnd);
}

TEST(QtSoundService, aFileThatReadsButDoesNotDecodeTellsItsPlayer)
{
    Platform::QtSoundService sounds;
    QTemporaryDir folder;
    // The bytes can be read, so load() succeeds; that they are no sound shows only once playing
    // starts.
    const QString garbled = written(folder.filePath(QStringLiteral("garbled.wav")), QByteArray(4096, 'x'));
    auto player = sounds.load(garbled);
    ASSERT_TRUE(player) << player.error().toStdString();
    QString failure;
    (*player)->setFailureHandler([&failure](const QString& error) { failure = error; });
    (*player)->play();
    // The error arrives through the event loop, which qWaitFor() keeps running until the handler
    // has been called or its time is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }));
}

} // namespace
