#include "CreditpaneBundle.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace Creditpane {

namespace {

// Accepts strings alone: a build number written as 7 instead of "7" counts as absent, and
// buildNumber() then gives "0". An empty string is present and is returned as it is.
std::optional<QString> textIn(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

Bundle::Bundle(QVariantMap info, QVariantMap localizedInfo) : m_info(std::move(info)), m_localized(std::move(localizedInfo))
{
}

// Broken JSON yields an empty object, and so a bundle of fallbacks. The language must match a key
// under "localized" exactly; without a match the localised dictionary is empty.
Bundle Bundle::fromJson(const QByteArray& json, const QString& language)
{
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    QVariantMap info = top.toVariantMap();
    const QVariantMap localized = top.value(QStringLiteral("localized")).toObject().value(language).toObject().toVariantMap();
    info.remove(QStringLiteral("localized"));
    return Bundle(info, localized);
}

const Bundle& Bundle::main()
{
    static const Bundle bundle = [] {
        QFile file(QStringLiteral(":/creditpane/Info.json"));
        const QByteArray json = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Keeps the part before the underscore, so de_DE looks up "de". As this runs once, a later
        // change of locale has no effect.
        return fromJson(json, QLocale().name().section(u'_', 0, 0));
    }();
    return bundle;
}

std::optional<QString> Bundle::infoValue(const QString& key) const
{
    if (auto localized = textIn(m_localized, key))
        return localized;
    return textIn(m_info, key);
}

QString Bundle::appName() const
{
    return infoValue(QStringLiteral("CFBundleName")).value_or(QStringLiteral("App Name"));
}

// Falls back in two steps: the display name, then appName(), which ends in a fixed text.
QString Bundle::displayName() const
{
    if (auto display = infoValue(QStringLiteral("CFBundleDisplayName")))
        return *display;
    return appName();
}

QString Bundle::appVersion() const
{
    return infoValue(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0"));
}

QString Bundle::buildNumber() const
{
    return infoValue(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0"));
}

QString Bundle::copyright() const
{
    return infoValue(QStringLiteral("NSHumanReadableCopyright")).value_or(QStringLiteral("© 20xx Developer Name"));
}

// Skips the localised dictionary, because the identifier also serves as the icon's name in the
// theme and must not vary with the language.
QString Bundle::bundleID() const
{
    return textIn(m_info, QStringLiteral("CFBundleIdentifier")).value_or(QStringLiteral("org.example.Application"));
}

std::optional<QString> Bundle::iconFileName() const
{
    const QVariantMap primary = m_info.value(QStringLiteral("CFBundleIcons"))
                                    .toMap()
                                    .value(QStringLiteral("CFBundlePrimaryIcon"))
                                    .toMap();
    // Needs a list, so a single string here counts as no icon; of several names the last one is
    // taken.
    const QVariant files = primary.value(QStringLiteral("CFBundleIconFiles"));
    if (files.typeId() != QMetaType::QVariantList && files.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QStringList names = files.toStringList();
    if (names.isEmpty())
        return std::nullopt;
    return names.last();
}

QIcon Bundle::appIcon() const
{
    // Before installation the theme does not know the program: its window icon stands in.
    const QIcon installed = QIcon::fromTheme(bundleID());
    if (!installed.isNull())
        return installed;
    const QIcon window = QGuiApplication::windowIcon();
    return window.isNull() ? QIcon::fromTheme(QStringLiteral("application-x-executable")) : window;
}

} // namespace Creditpane
