#pragma once

#include "Quillet/Sync/SyncStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Quillet {

class SettingsController;
class SyncEngineShare;

// The "Sync folder" row: the folder the library is mirrored through (off by default), and how the
// mirror is doing. A folder that would put the live library into the sync is refused here.
class SyncSettingsModel : public QObject {
    Q_OBJECT
public:
    // `source` may be null (no mirror running): the row then shows only the setting.
    SyncSettingsModel(SettingsController& settings, SyncStatusSource* source, QString dataFolder,
                      QObject* parent = nullptr);

    bool isOn() const;
    QString folder() const;
    // What the row says: the folder, or that sync is off.
    QString folderText() const;
    // The last sync and the devices seen; empty while off.
    QString stateText() const;
    // The latest problems, newest last, with the refusal of a chosen folder among them.
    QStringList errors() const;

    // Takes the folder unless it must not be used; false (and the reason among the errors) then.
    bool choose(const QString& path);
    void turnOff();

    // The local Syncthing to offer sharing the folder through (the model keeps it); null: none.
    void setEngine(SyncEngineShare* engine);
    // While the engine runs, the folder is on and the engine does not share it yet.
    bool offersShare() const;
    // What came of the last share, empty before one.
    QString shareMessage() const { return m_shareMessage; }
    void share();

signals:
    void changed();

private:
    SettingsController& m_settings;
    QPointer<SyncStatusSource> m_source;
    QString m_dataFolder;
    QString m_refusal;
    SyncEngineShare* m_engine = nullptr;
    bool m_engineRunning = false;
    bool m_sharing = false;
    QString m_shareMessage;
};

} // namespace Quillet
