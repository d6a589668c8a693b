/*
 * Reads a sound file whole into memory, then either wraps it in a player or decodes it far enough
 * to learn its length. Loading and measuring both go through readSoundFile first, so an
 * unreadable, oversized or empty file fails before a media player exists. The bytes then move into
 * a MemoryMedia, which feeds them to a QMediaPlayer. Loading returns without waiting for the
 * decoder, so decoding trouble reaches the caller later, through the failure handler; measuring
 * waits in a local event loop and returns the trouble as its result.
 */
#include "QtSoundService.h"

#include "MemoryMedia.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPlatformSound, "quillet.platform.sound", QtWarningMsg)

namespace Platform {

namespace {

// Expansion sounds last a few seconds; anything far larger is not one.
constexpr qint64 maximumFileSize = 32 * 1024 * 1024;
// How long decoding a file far enough to know its length may take.
constexpr int measureTimeoutMs = 3000;

QString translated(const char* text)
{
    return QCoreApplication::translate("Platform", text);
}

Outcome<QByteArray> readSoundFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome<QByteArray>::failure(file.errorString());
    // Checked before reading, so that an oversized file is not brought into memory. A file of
    // exactly 33,554,432 bytes still passes.
    if (file.size() > maximumFileSize)
        return Outcome<QByteArray>::failure(translated("The file is too large for a sound."));
    QByteArray contents = file.readAll();
    if (contents.isEmpty())
        return Outcome<QByteArray>::failure(translated("The file is empty."));
    return contents;
}

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer(QByteArray contents, const QString& path) : m_media(std::move(contents), path)
    {
        m_media.player().setAudioOutput(&m_output);
        // The handlers capture `this` without a context object. That holds because the sender is a
        // member: the connections end when the player is destroyed.
        QObject::connect(&m_media.player(), &QMediaPlayer::errorOccurred,
                         [this](QMediaPlayer::Error, const QString& error) {
                             qCWarning(lcPlatformSound) << "a sound cannot be played:" << error;
                             reportFailure(error);
                         });
        // Some files are only found undecodable, without an error of their own.
        QObject::connect(
            &m_media.player(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
                // With an error set, the handler above does the reporting; the test keeps one bad
                // file from being told twice.
                if (status == QMediaPlayer::InvalidMedia && m_media.player().error() == QMediaPlayer::NoError)
                    reportFailure(translated("The file is not a sound that can be played."));
            });
    }

    void play() override
    {
        // Found undecodable already, while it loaded.
        QMediaPlayer& player = m_media.player();
        if (player.error() != QMediaPlayer::NoError || player.mediaStatus() == QMediaPlayer::InvalidMedia) {
            // Trouble found while loading may have come before a failure handler was set, and
            // reportFailure drops it then. Telling it again here lets the caller hear of it on
            // playing.
            reportFailure(player.errorString().isEmpty()
                              ? translated("The file is not a sound that can be played.")
                              : player.errorString());
            return;
        }
        if (QMediaDevices::audioOutputs().isEmpty()) {
            // Shared by all players, so the log gets one warning per run of the program. The
            // failure handler is not called: the file itself is not at fault.
            static bool told = false;
            if (!told)
                qCWarning(lcPlatformSound) << "there is no audio output; sounds are not played";
            told = true;
            return;
        }
        player.setPosition(0);
        player.play();
    }

private:
    // Declared before m_media, so it is destroyed after the player that holds its address.
    QAudioOutput m_output;
    MemoryMedia m_media;
};

} // namespace

QtSoundService::QtSoundService()
{
    // The GStreamer back end cannot even read a file's length without a working audio sink,
    // which would break importing sounds on machines without audio; the FFmpeg one can. A
    // choice made in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

Outcome<std::unique_ptr<SoundPlayer>> QtSoundService::load(const QString& path)
{
    Outcome<QByteArray> contents = readSoundFile(path);
    if (!contents)
        return Outcome<std::unique_ptr<SoundPlayer>>::failure(contents.error());
    return std::unique_ptr<SoundPlayer>(std::make_unique<QtSoundPlayer>(std::move(contents).value(), path));
}

Outcome<double> QtSoundService::measureDuration(const QString& path)
{
    Outcome<QByteArray> contents = readSoundFile(path);
    if (!contents)
        return Outcome<double>::failure(contents.error());
    MemoryMedia media(std::move(contents).value(), path);
    QMediaPlayer& player = media.player();
    // The length may become known only after the media has loaded.
    const auto settled = [&] {
        // A loaded file whose duration is still 0 does not count as settled; the wait goes on
        // until a length, an error or the time limit comes.
        const QMediaPlayer::MediaStatus status = player.mediaStatus();
        return player.error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia ||
               ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) &&
                player.duration() > 0);
    };
    // Tested before waiting: a player that has settled already may send no further signal, and the
    // loop would then run for the full three seconds.
    if (!settled()) {
        QEventLoop loop;
        QTimer::singleShot(measureTimeoutMs, &loop, &QEventLoop::quit);
        const auto check = [&] {
            if (settled())
                loop.quit();
        };
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, check);
        QObject::connect(&player, &QMediaPlayer::durationChanged, &loop, check);
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The loop may also have ended by the timer, so the state is judged afresh. A length known by
    // then is used; without one the file is refused.
    if (player.error() != QMediaPlayer::NoError)
        return Outcome<double>::failure(player.errorString());
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia || player.duration() <= 0)
        return Outcome<double>::failure(translated("The file is not a sound that can be played."));
    // The player counts in milliseconds: 1500 becomes 1.5.
    return double(player.duration()) / 1000.0;
}

} // namespace Platform
