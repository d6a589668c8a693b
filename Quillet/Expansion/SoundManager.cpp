/*
 * Plays the sound of a snippet expansion and imports the user's own sound files. The chosen sound
 * is looked up on first use: the settings give a path, the path gives a player, and both are kept
 * until forgetSound() drops them. Tap stands in when the chosen file has no path, fails to load or
 * fails while playing. An import measures the file, copies it into the custom sounds folder,
 * stores its name in the settings and then forgets the kept sound, so that the next expansion
 * loads the new one. The player is used on the main thread; a play request from another thread is
 * queued.
 */
#include "SoundManager.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Sound/SoundService.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>

namespace Quillet {

namespace {

const QString tapSound = QStringLiteral(":/sounds/Tap.wav");

// False as well while no application object exists, since there is then no main thread to compare
// with.
bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

SoundManager::SoundManager(Platform::SoundService& sounds, SettingsController& settings, QObject* parent)
    : QObject(parent), m_sounds(sounds), m_settings(settings)
{
}

SoundManager::~SoundManager() = default;

QStringList SoundManager::allowedSoundFilenameExtensions()
{
    // mp3, WAV, MPEG-4 audio, AIFF, protected MPEG-4 audio, MIDI.
    static const QStringList extensions = [] {
        QStringList result;
        const QMimeDatabase types;
        // The order counts, because bundledSound() takes the first extension that matches. A type
        // the MIME database doesn't know adds no suffixes.
        for (const char* name :
             {"audio/mpeg", "audio/x-wav", "audio/mp4", "audio/x-aiff", "audio/x-m4p", "audio/midi"}) {
            for (const QString& suffix : types.mimeTypeForName(QString::fromLatin1(name)).suffixes())
                if (!result.contains(suffix))
                    result.append(suffix);
        }
        return result;
    }();
    return extensions;
}

QString SoundManager::bundledSound(const QString& name)
{
    if (!isPlainFileName(name))
        return {};
    for (const QString& extension : allowedSoundFilenameExtensions()) {
        // Both values go in with one arg() call, so a "%2" inside the name is not taken for a
        // placeholder. "Tap" and "wav" give ":/sounds/Tap.wav".
        const QString resource = QStringLiteral(":/sounds/%1.%2").arg(name, extension);
        if (QFile::exists(resource))
            return resource;
    }
    return {};
}

// Accepts a single path component, so that joining it to a folder stays in that folder: "ding.wav"
// passes, while "a/ding.wav", ".." and an empty name do not.
bool SoundManager::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString SoundManager::customSnippetFolderURL() const
{
    return Platform::Paths::customSoundsFolder();
}

QString SoundManager::defaultSoundURL()
{
    // An empty path is a kept answer too; only an unset optional leads to a new lookup.
    if (m_defaultSoundURL)
        return *m_defaultSoundURL;
    const SnippetExpansionSound sound = m_settings.snippetExpansionSound();
    if (sound == SnippetExpansionSound::custom) {
        // The preference names a file of the folder; a stored path could point anywhere.
        const QString name = m_settings.customSnippetSound();
        const QString folder = customSnippetFolderURL();
        m_defaultSoundURL =
            isPlainFileName(name) && !folder.isEmpty() ? QDir(folder).filePath(name) : QString();
    } else {
        m_defaultSoundURL = bundledSound(rawValue(sound));
    }
    return *m_defaultSoundURL;
}

// Returns null when Tap can't be loaded either. Nothing is kept in that case, so the next call
// tries again from the start.
Platform::SoundPlayer* SoundManager::player()
{
    Q_ASSERT(onMainThread());
    if (m_player)
        return m_player.get();
    const QString file = defaultSoundURL();
    auto loaded = file.isEmpty() ? Platform::Outcome<std::unique_ptr<Platform::SoundPlayer>>::failure(
                                       tr("The custom sound is not a file name."))
                                 : m_sounds.load(file);
    if (!loaded) {
        logFallBackToTap(loaded.error());
        loaded = m_sounds.load(tapSound);
    }
    if (loaded)
        m_player = std::move(loaded).value();
    if (m_player && file != tapSound) {
        // A file that reads but does not decode says so only once it plays (or tries to): Tap
        // takes its place, after the failing player has returned from its own event.
        Platform::SoundPlayer* failing = m_player.get();
        m_player->setFailureHandler([this, failing](const QString& error) {
            Platform::Dispatch::mainAsync(this, [this, failing, error] {
                // The player may have been replaced or forgotten since the failure was reported.
                // The old pointer is only compared, never followed.
                if (m_player.get() != failing)
                    return;
                logFallBackToTap(error);
                auto tap = m_sounds.load(tapSound);
                // This Tap gets no failure handler, so a failing Tap cannot set off another
                // replacement. It stays in use until forgetSound().
                m_player = tap ? std::move(tap).value() : nullptr;
                if (m_player)
                    m_player->play();
            });
        });
    }
    return m_player.get();
}

void SoundManager::logFallBackToTap(const QString& error)
{
    Platform::Log::write(QStringLiteral("ERROR: #dfgkjd - ") + error);
    Platform::Log::write(QStringLiteral("WARNING: #srhURUFd - set back to default Tap sound"));
}

// Path and player go together: a kept player would hide a new path, and a kept path would load the
// old file again.
void SoundManager::forgetSound()
{
    m_defaultSoundURL.reset();
    m_player.reset();
}

void SoundManager::playExpansionSound()
{
    if (!onMainThread()) {
        // The queued call runs in this object's thread, so the object has to live on the main
        // thread; elsewhere the call would queue itself again and again.
        QMetaObject::invokeMethod(this, &SoundManager::playExpansionSound, Qt::QueuedConnection);
        return;
    }
    if (Platform::SoundPlayer* current = player())
        current->play();
    // Runs even when no sound could be loaded.
    if (m_flash)
        m_flash();
}

bool SoundManager::importCustomSound(const QString& file)
{
    Q_ASSERT(onMainThread());
    const Platform::Outcome<double> duration = m_sounds.measureDuration(file);
    if (!duration) {
        Platform::Log::write(QStringLiteral("ERROR: #jzi<38rr ") + duration.error());
        return false;
    }
    // A sound of exactly the maximum length is accepted.
    if (*duration > maximumCustomSoundDuration) {
        Platform::Log::write(QStringLiteral("WARNING: #rheoue - Audio file is longer than 4 seconds"));
        return false;
    }
    const QString folder = customSnippetFolderURL();
    const QString name = QFileInfo(file).fileName();
    if (folder.isEmpty() || !isPlainFileName(name)) {
        Platform::Log::write(QStringLiteral("ERROR: #jzi<38rr the custom sounds folder cannot be used"));
        return false;
    }
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
        m_settings.setCustomSnippetSound(name); // already in place; removing it would lose it
        forgetSound();
        return true;
    }
    // Copied beside the target first, so that a failed copy leaves the old sound in place.
    const QString partial = target + QStringLiteral(".partial");
    // QFile::copy() does not overwrite, so a partial file left by an earlier import would make it
    // fail.
    QFile::remove(partial);
    if (!QFile::copy(file, partial)) {
        Platform::Log::write(QStringLiteral("ERROR: #jzi<38rr the sound could not be copied"));
        return false;
    }
    // QFile::rename() does not replace an existing file, so the target's name must be free first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        Platform::Log::write(QStringLiteral("ERROR: #jzi<38rr the sound could not be copied"));
        return false;
    }
    m_settings.setCustomSnippetSound(name);
    // Needed even if the stored name is unchanged: a new file under the same name would otherwise
    // stay unheard behind the loaded player.
    forgetSound();
    return true;
}

} // namespace Quillet
