/*
 * Keeps typed values in an INI file through one QSettings object. Typed reads start from text(),
 * which reduces whatever QSettings returns to a single string for the getter to parse. Writes meet
 * in store(), which sets or removes the key, syncs the file and then emits valueChanged. The
 * shared stores are created on first use, and the group's may be null, so its callers have to
 * check.
 */
#include "Defaults.h"

#include "Log.h"
#include "Paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace Platform {

namespace {

// The preferences hold the user's own words (abbreviations, searches). QSettings saves through
// a new file that takes the mode of the one it replaces, so a file made 0600 stays so.
const QString& privateFile(const QString& path)
{
    // This runs while the constructor's arguments are evaluated, so the file is prepared before
    // QSettings opens it.
    if (!path.isEmpty())
        Paths::ensurePrivateFile(path);
    return path;
}

} // namespace

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(privateFile(filePath), QSettings::IniFormat))
{
}

Defaults::~Defaults() = default;

Defaults& Defaults::standard()
{
    static Defaults instance(Paths::standardDefaultsFile());
    return instance;
}

Defaults* Defaults::group()
{
    // The lambda runs once per process. A suite that failed to open stays null for the rest of the
    // run, and later calls do not try again.
    static Defaults* instance = [] {
        const QString path = Paths::groupDefaultsFile();
        auto* suite = path.isEmpty() ? nullptr : new Defaults(path);
        if (suite && !suite->isUsable()) {
            qCWarning(lcPlatform) << "the group defaults cannot be opened:" << path;
            delete suite;
            suite = nullptr;
        }
        return suite;
    }();
    return instance;
}

QString Defaults::filePath() const { return m_settings->fileName(); }

bool Defaults::isUsable() const
{
    if (m_settings->status() != QSettings::NoError)
        return false;
    const QFileInfo file(filePath());
    // A file that does not exist yet counts as usable when its folder is writable, because the
    // first save has to create it there.
    return file.exists() ? file.isWritable() : QFileInfo(file.absolutePath()).isWritable();
}

bool Defaults::contains(const QString& key) const { return m_settings->contains(key); }

// The common source of the typed reads. Rejoining a split value normalises its spacing: a stored
// a,b comes back as "a, b".
std::optional<QString> Defaults::text(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    // An INI value with an unquoted comma reads as a list; it is still one stored text.
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QStringLiteral(", "));
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const auto stored = text(key);
    if (!stored)
        return std::nullopt;
    // Case and outer spaces are ignored. A word outside both groups gives nothing rather than
    // false, so a caller can apply its own default.
    const QString word = stored->trimmed().toLower();
    if (word == u"true" || word == u"1" || word == u"yes")
        return true;
    if (word == u"false" || word == u"0" || word == u"no")
        return false;
    return std::nullopt;
}

std::optional<qint64> Defaults::integerValue(const QString& key) const
{
    const auto stored = text(key);
    bool ok = false;
    // ok stays false for a missing key and turns false for text such as "3.5" or a number beyond
    // 64 bits, so these all give nothing.
    const qint64 value = stored ? stored->trimmed().toLongLong(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const auto stored = text(key);
    bool ok = false;
    const double value = stored ? stored->trimmed().toDouble(&ok) : 0;
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const { return text(key); }

std::optional<QStringList> Defaults::stringListValue(const QString& key, QString* error) const
{
    const auto stored = text(key);
    // A missing key leaves `error` untouched, which lets a caller tell it from a stored text that
    // does not decode.
    if (!stored)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
    QString reason;
    if (parseError.error != QJsonParseError::NoError)
        reason = parseError.errorString();
    else if (!document.isArray())
        reason = QStringLiteral("the stored value is not an array");
    QStringList list;
    // After a failed parse the array is empty and the loop does nothing. For ["a", 1, "b"] the
    // second item sets the reason, the third pass stops, and the partly filled list is dropped
    // below.
    for (const QJsonValue& item : document.array()) {
        if (!reason.isEmpty())
            break;
        if (!item.isString())
            reason = QStringLiteral("the array holds a value that is not a string");
        list.append(item.toString());
    }
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    return list;
}

std::optional<QDateTime> Defaults::dateValue(const QString& key) const
{
    const auto stored = text(key);
    return stored ? dateFromIsoText(*stored) : std::nullopt;
}

// Converting to UTC first gives the text its Z ending. This format has no fraction, so
// 19:07:55.900 is stored as 19:07:55Z.
QString Defaults::isoText(const QDateTime& date) { return date.toUTC().toString(Qt::ISODate); }

std::optional<QDateTime> Defaults::dateFromIsoText(const QString& text)
{
    // The internet date-and-time form: a full date, a time with seconds and a zone.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:?\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape. A text such as 2026-13-01T00:00:00Z passes it and is
    // rejected here, because there is no month 13.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

void Defaults::store(const QString& key, const QVariant& value)
{
    // An invalid QVariant is the signal to delete the key; remove() relies on it.
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
    // The status is read after the sync because only then has the write been attempted. The signal
    // follows in either case, also when the new value equals the old one.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        Log::write(Log::format(u"ERROR: #dflt01 - Couldn't write the preferences file %@", {filePath()}));
    emit valueChanged(key);
}

void Defaults::setBool(const QString& key, bool value) { store(key, value); }
void Defaults::setInteger(const QString& key, qint64 value) { store(key, value); }
void Defaults::setDouble(const QString& key, double value) { store(key, value); }
void Defaults::setString(const QString& key, const QString& value) { store(key, value); }
void Defaults::remove(const QString& key) { store(key, QVariant()); }

void Defaults::setStringList(const QString& key, const QStringList& value)
{
    // Compact JSON keeps the list in one text value, such as ["a","b"], which stringListValue
    // parses back.
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact);
    store(key, QString::fromUtf8(json));
}

void Defaults::setDate(const QString& key, const QDateTime& value) { store(key, isoText(value)); }

} // namespace Platform
