#pragma once

#include <QIcon>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace Creditpane {

// What the about window shows of the application: its information dictionary (and the
// localised one), each value with a fixed fallback, so the window works unconfigured.
class Bundle {
public:
    Bundle(QVariantMap info, QVariantMap localizedInfo = {});
    // The application's own: the JSON resource ":/creditpane/Info.json", with its
    // "localized" object for the current language; a missing or broken resource is empty.
    static const Bundle& main();
    static Bundle fromJson(const QByteArray& json, const QString& language);

    // A text value, the localised dictionary first; values of other types count as absent.
    std::optional<QString> infoValue(const QString& key) const;
    QString appName() const;
    QString displayName() const;
    QString appVersion() const;
    QString buildNumber() const;
    QString copyright() const;
    QString bundleID() const;
    std::optional<QString> iconFileName() const;
    // The icon the desktop knows for the application's identifier, else a generic one.
    QIcon appIcon() const;

private:
    QVariantMap m_info;
    QVariantMap m_localized;
};

} // namespace Creditpane
