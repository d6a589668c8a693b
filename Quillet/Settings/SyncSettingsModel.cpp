/*
 * Turns the stored sync folder, the status of the mirror and an optional sharing engine into the
 * texts and flags of a settings row. The folder itself lives in SettingsController, and being on
 * means nothing more than that it is not empty. choose() and turnOff() write it there; changes
 * from the settings, the status source and the engine all end in changed(), after which a view
 * reads everything again.
 */
#include "SyncSettingsModel.h"

#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Sync/MirrorSession.h"
#include "Quillet/Sync/SyncEngineShare.h"

#include <QDir>
#include <QLocale>

namespace Quillet {

SyncSettingsModel::SyncSettingsModel(SettingsController& settings, SyncStatusSource* source, QString dataFolder,
                                     QObject* parent)
    : QObject(parent), m_settings(settings), m_source(source), m_dataFolder(std::move(dataFolder))
{
    connect(&m_settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key != SettingsController::syncFolderKey)
            return;
        // The message spoke of the folder set before, so it goes with it.
        m_shareMessage.clear();
        if (m_engine && isOn())
            m_engine->probe();
        emit changed();
    });
    if (source)
        connect(source, &SyncStatusSource::statusChanged, this, &SyncSettingsModel::changed);
}

bool SyncSettingsModel::isOn() const
{
    return !folder().isEmpty();
}

QString SyncSettingsModel::folder() const
{
    return m_settings.syncFolder();
}

QString SyncSettingsModel::folderText() const
{
    return isOn() ? QDir::toNativeSeparators(folder()) : tr("Off");
}

QString SyncSettingsModel::stateText() const
{
    // m_source turns null by itself when the source is destroyed, so it is tested at each call.
    if (!isOn() || !m_source)
        return {};
    const SyncStatus status = m_source->status();
    // A known last sync wins over a run in progress: "Syncing…" shows just until the first one is
    // done.
    QString last = status.working && !status.lastSync.isValid()
                       ? tr("Syncing…")
                       : status.lastSync.isValid()
                             ? tr("Last synced %1").arg(QLocale().toString(status.lastSync.toLocalTime(),
                                                                          QLocale::ShortFormat))
                             : tr("Not synced yet");
    const qsizetype count = status.devices.size();
    const QString devices = count == 0   ? tr("no other device seen yet")
                            : count == 1 ? tr("1 other device seen")
                                         : tr("%1 other devices seen").arg(count);
    return tr("%1, %2.").arg(last, devices);
}

QStringList SyncSettingsModel::errors() const
{
    // The refusal is added even while sync is off, since a first folder that was refused leaves it
    // off.
    QStringList out = m_source && isOn() ? m_source->status().errors : QStringList();
    if (!m_refusal.isEmpty())
        out.append(m_refusal);
    return out;
}

bool SyncSettingsModel::choose(const QString& path)
{
    if (path.isEmpty())
        return false; // the chooser was cancelled
    // A refusal leaves the stored folder as it was, so a mirror already set up goes on.
    if (const std::optional<QString> refused = MirrorSession::refusal(path, m_dataFolder)) {
        m_refusal = *refused;
        emit changed();
        return false;
    }
    m_refusal.clear();
    // Cleaning gives one spelling per path: "/srv//sync/" is stored as "/srv/sync".
    m_settings.setSyncFolder(QDir::cleanPath(path));
    emit changed();
    return true;
}

void SyncSettingsModel::turnOff()
{
    m_refusal.clear();
    m_settings.setSyncFolder(QString());
    emit changed();
}

void SyncSettingsModel::setEngine(SyncEngineShare* engine)
{
    m_engine = engine;
    if (!engine)
        return;
    engine->setParent(this);
    connect(engine, &SyncEngineShare::running, this, [this](bool isRunning) {
        m_engineRunning = isRunning;
        emit changed();
    });
    connect(engine, &SyncEngineShare::shared, this, [this](bool, const QString& message) {
        m_sharing = false;
        m_shareMessage = message;
        emit changed();
    });
    if (isOn())
        engine->probe();
}

bool SyncSettingsModel::offersShare() const
{
    // The engine is tested first because the last term dereferences it.
    return m_engine && m_engineRunning && !m_sharing && isOn() && !m_engine->config().shares(folder());
}

void SyncSettingsModel::share()
{
    if (!offersShare())
        return;
    // Set before the call, so that an answer arriving during it is not overwritten.
    m_sharing = true;
    m_engine->share(folder(), tr("Quillet library"));
    emit changed();
}

} // namespace Quillet
