#pragma once

#include "Platform/Outcome.h"

#include <QString>
#include <functional>
#include <memory>

namespace Platform {

// One sound, read and ready to play. Used on the main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound from its beginning; returns at once.
    virtual void play() = 0;
    // Told, from within the player's own events, when a sound that was read does not play
    // (a file that does not decode): the handler must not destroy the player then and there.
    void setFailureHandler(std::function<void(const QString& error)> handler)
    {
        m_failed = std::move(handler);
    }

protected:
    void reportFailure(const QString& error)
    {
        if (m_failed)
            m_failed(error);
    }

private:
    std::function<void(const QString&)> m_failed;
};

// Reading and playing short sound files (program resources ":/…" or files). Main thread only.
class SoundService {
public:
    virtual ~SoundService() = default;
    // A player for the file, or why the file cannot be read. Returns at once: a file that
    // reads but does not decode is reported in the log and to the player's failure handler
    // when played.
    virtual Outcome<std::unique_ptr<SoundPlayer>> load(const QString& path) = 0;
    // The length of the sound in seconds, or why the file is not a sound. May take a moment:
    // the file is decoded far enough to know.
    virtual Outcome<double> measureDuration(const QString& path) = 0;
};

} // namespace Platform
