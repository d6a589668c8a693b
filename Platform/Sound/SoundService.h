#pragma once

#include "Platform/Outcome.h"

#include <QString>
#include <memory>

namespace Platform {

// One sound, read and ready to play. Used on the main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound from its beginning; returns at once.
    virtual void play() = 0;
};

// Reading and playing short sound files (program resources ":/…" or files). Main thread only.
class SoundService {
public:
    virtual ~SoundService() = default;
    // A player for the file, or why the file cannot be read. Returns at once: a file that
    // reads but does not decode is reported in the log when played.
    virtual Outcome<std::unique_ptr<SoundPlayer>> load(const QString& path) = 0;
    // The length of the sound in seconds, or why the file is not a sound. May take a moment:
    // the file is decoded far enough to know.
    virtual Outcome<double> measureDuration(const QString& path) = 0;
};

} // namespace Platform
