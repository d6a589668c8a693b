#pragma once

#include "ExpansionSound.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class SoundPlayer;
class SoundService;
} // namespace Platform

namespace Quillet {

class SettingsController;

// The sound after each expansion: one of the five bundled sounds or the user's imported one.
// It keeps one player for the current choice until a sound preference changes, and imports
// custom sounds into the program's "Custom Sounds" folder. Main thread only: a request from
// another thread is carried over to the main thread.
class SoundManager final : public QObject, public ExpansionSound {
    Q_OBJECT
public:
    // Imported sounds may last this long at most.
    static constexpr double maximumCustomSoundDuration = 4.0;

    SoundManager(Platform::SoundService& sounds, SettingsController& settings, QObject* parent = nullptr);
    ~SoundManager() override;

    // The player of the current sound; the Tap sound when the current one cannot be read, or
    // from its first failure on when it reads but does not play.
    // Null only when not even the bundled Tap sound can be read.
    Platform::SoundPlayer* player();
    // The file of the current sound: a bundled resource or a file in the custom sounds folder;
    // empty when the stored custom sound name is not a plain file name.
    QString defaultSoundURL();
    QString customSnippetFolderURL() const;
    // Copies a sound of at most 4.0 seconds into the custom sounds folder and stores its
    // name; answers whether it did.
    bool importCustomSound(const QString& file);
    // Drops the cached sound file and player, so that the next sound follows the preferences.
    void forgetSound();

    // Plays the current sound, then flashes the status item.
    void playExpansionSound() override;
    void setStatusItemFlash(std::function<void()> flash) { m_flash = std::move(flash); }

    // The file name extensions of the accepted audio types, type after type.
    static QStringList allowedSoundFilenameExtensions();
    // The bundled sound named by a stored sound value ("Magnet"), or empty.
    static QString bundledSound(const QString& name);
    // Whether a stored custom sound value names a file of the folder, not a path.
    static bool isPlainFileName(const QString& name);

private:
    static void logFallBackToTap(const QString& error);

    Platform::SoundService& m_sounds;
    SettingsController& m_settings;
    std::function<void()> m_flash;
    std::unique_ptr<Platform::SoundPlayer> m_player;
    std::optional<QString> m_defaultSoundURL;
};

} // namespace Quillet
