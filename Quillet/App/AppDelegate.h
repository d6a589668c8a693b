#pragma once

#include <QObject>

namespace Quillet {

class AppSetup;
class ExpansionEngine;
class SettingsController;

// The launch sequence of the program. Steps of subsystems not built yet join it later.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `expansion` may be null: then nothing expands; `appSetup` null: the library is not
    // prepared (tests of the other steps).
    explicit AppDelegate(SettingsController& settings, ExpansionEngine* expansion = nullptr,
                         AppSetup* appSetup = nullptr, QObject* parent = nullptr);

    void didFinishLaunching();

    // Debug mode switches itself off once more than 24 hours have passed since it was switched on.
    void expireDebugMode();
    // The major and minor version of the running system, as the launch log line gives them.
    static std::pair<int, int> systemVersion();

private:
    SettingsController& m_settings;
    ExpansionEngine* m_expansion;
    AppSetup* m_appSetup;
};

} // namespace Quillet
