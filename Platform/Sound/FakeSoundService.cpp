/*
 * Stands in for a sound service without making a sound: a player notes its path in a list or
 * reports a failure, as the service's settings decide. check() runs first in both load() and
 * measureDuration(), so a path must name a real file that is not listed as unreadable.
 */
#include "FakeSoundService.h"

#include <QFileInfo>

namespace Platform {

namespace {

class FakePlayer final : public SoundPlayer {
public:
    FakePlayer(QString path, QStringList& played, bool plays)
        : m_path(std::move(path)), m_played(played), m_plays(plays)
    {
    }
    void play() override
    {
        if (m_plays)
            m_played.append(m_path);
        else
            reportFailure(QStringLiteral("The file does not decode."));
    }

private:
    QString m_path;
    // Refers to the service's own list, so the service must outlive its players.
    QStringList& m_played;
    bool m_plays;
};

} // namespace

QString FakeSoundService::check(const QString& path) const
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The file does not exist.");
    if (m_unreadable.contains(path))
        return QStringLiteral("The file is not a sound.");
    return {};
}

Outcome<std::unique_ptr<SoundPlayer>> FakeSoundService::load(const QString& path)
{
    // Counted before the check, so failed loads are included.
    ++m_loads;
    if (const QString error = check(path); !error.isEmpty())
        return Outcome<std::unique_ptr<SoundPlayer>>::failure(error);
    return std::unique_ptr<SoundPlayer>(
        std::make_unique<FakePlayer>(path, m_played, !m_unplayable.contains(path)));
}

Outcome<double> FakeSoundService::measureDuration(const QString& path)
{
    if (const QString error = check(path); !error.isEmpty())
        return Outcome<double>::failure(error);
    // A path with no duration set lasts 1.0.
    return m_durations.value(path, 1.0);
}

} // namespace Platform
