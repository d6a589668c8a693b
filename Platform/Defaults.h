#pragma once

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// One store of user defaults over an INI file. Values keep their stored form: booleans,
// numbers and texts as INI values of those kinds, lists of texts as JSON text, dates as
// ISO 8601 text. Typed reads give nothing for a missing key or a value that does not decode;
// they never write. Every write is stored at once and announced by valueChanged.
class Defaults : public QObject {
    Q_OBJECT
public:
    explicit Defaults(const QString& filePath, QObject* parent = nullptr);
    ~Defaults() override;

    // The standard store and the group's suite of this user. The suite is null when it
    // cannot be opened; callers then use the standard store.
    static Defaults& standard();
    static Defaults* group();

    QString filePath() const;
    bool isUsable() const;

    bool contains(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    // A list stored as a JSON array of strings; `error` receives the reason when the stored
    // text does not decode.
    std::optional<QStringList> stringListValue(const QString& key, QString* error = nullptr) const;
    std::optional<QDateTime> dateValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setDate(const QString& key, const QDateTime& value);
    void remove(const QString& key);

    // The ISO 8601 text of a date as the store writes it ("2026-12-21T19:07:55Z").
    static QString isoText(const QDateTime& date);
    static std::optional<QDateTime> dateFromIsoText(const QString& text);

signals:
    void valueChanged(const QString& key);

private:
    std::optional<QString> text(const QString& key) const;
    void store(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace Platform
