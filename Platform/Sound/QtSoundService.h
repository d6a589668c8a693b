#pragma once

#include "SoundService.h"

namespace Platform {

// Sounds through Qt Multimedia. Without an audio output a sound plays nothing and the first
// attempt says so in the log; measuring still reads the file.
class QtSoundService final : public SoundService {
public:
    QtSoundService();
    Outcome<std::unique_ptr<SoundPlayer>> load(const QString& path) override;
    Outcome<double> measureDuration(const QString& path) override;
};

} // namespace Platform
