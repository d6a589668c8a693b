#pragma once

#include "SoundService.h"

#include <QHash>
#include <QStringList>

namespace Platform {

// The sound service of unit tests: a file is a sound when it exists and is not marked
// unreadable; its length is one second unless told otherwise. Records every sound played;
// one marked unplayable reports its failure instead.
class FakeSoundService final : public SoundService {
public:
    void setDuration(const QString& path, double seconds) { m_durations.insert(path, seconds); }
    void setUnreadable(const QString& path) { m_unreadable.append(path); }
    // Loads, but fails when played: a file that does not decode.
    void setUnplayable(const QString& path) { m_unplayable.append(path); }
    const QStringList& played() const { return m_played; }
    int loads() const { return m_loads; }

    Outcome<std::unique_ptr<SoundPlayer>> load(const QString& path) override;
    Outcome<double> measureDuration(const QString& path) override;

private:
    QString check(const QString& path) const;

    QHash<QString, double> m_durations;
    QStringList m_unreadable;
    QStringList m_unplayable;
    QStringList m_played;
    int m_loads = 0;
};

} // namespace Platform
