#pragma once

#include <QObject>

namespace Quillet {

class ExpansionEngine;
class SettingsController;

// The launch sequence of the program. Steps of subsystems not built yet join it later.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `expansion` may be null: then nothing expands.
    explicit AppDelegate(SettingsController& settings, ExpansionEngine* expansion = nullptr,
                         QObject* parent = nullptr);

    void didFinishLaunching();

    // Debug mode switches itself off once more than 24 hours have passed since it was switched on.
    void expireDebugMode();
    // The major and minor version of the running system, as the launch log line gives them.
    static std::pair<int, int> systemVersion();

private:
    SettingsController& m_settings;
    ExpansionEngine* m_expansion;
};

} // namespace Quillet
