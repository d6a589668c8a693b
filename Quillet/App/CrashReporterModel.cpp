/*
 * Holds what the consent window shows and collects. The contact fields start from the stored
 * settings, and the public fields are then changed from outside as the user types. The texts are
 * built on each call, so they follow the current name; send() stores the contact details if
 * allowed and returns the finished attachment.
 */
#include "CrashReporterModel.h"

#include "Platform/Defaults.h"

#include <QCoreApplication>
#include <pwd.h>
#include <unistd.h>

namespace Quillet {

namespace {

const QString nameKey = QStringLiteral("CrashUserName");
const QString emailKey = QStringLiteral("CrashUserEmail");

QString tr(const char* text) { return QCoreApplication::translate("CrashReporterView", text); }

} // namespace

// The fallbacks apply only when nothing is stored; a stored value wins, even an empty one.
CrashReporterModel::CrashReporterModel(Platform::Defaults& defaults, QString appName, const QString& systemFullName)
    : name(defaults.stringValue(nameKey).value_or(systemFullName)),
      email(defaults.stringValue(emailKey).value_or(QString())), m_defaults(defaults), m_appName(std::move(appName))
{
}

QString CrashReporterModel::headline() const
{
    return tr("Last time you used %1, it crashed. Sorry about that!").arg(m_appName);
}

QString CrashReporterModel::greeting() const
{
    // The next part begins with a comma, so an empty name gives "Hi, this is" without a stray
    // space.
    const QString hi = name.isEmpty() ? tr("Hi") : tr("Hi %1").arg(name);
    return hi
           + tr(", this is %1, the developer of %2. If you send me a crash report and provide details about what "
                "you were doing just before the app crashed, you'll probably provide me with all the necessary "
                "information to address and fix the issue in the next update.")
                 .arg(QString::fromUtf8(developerFirstName), m_appName);
}

QString CrashReporterModel::attachmentText() const
{
    // Stands in for details typed before the switch was turned off; the fields keep them, so
    // turning it on again brings them back.
    const QString slash = QStringLiteral("/");
    return QStringLiteral("Name: ") + (contactOkay ? name : slash) + QStringLiteral("\n\nEmail Address: ")
           + (contactOkay ? email : slash) + QStringLiteral("\n\nDescription: ") + crashDescription
           + QStringLiteral("\n\n");
}

QString CrashReporterModel::send()
{
    // Without permission, details stored earlier are left as they are, neither updated nor erased.
    if (contactOkay) {
        m_defaults.setString(nameKey, name);
        m_defaults.setString(emailKey, email);
    }
    return attachmentText();
}

QString CrashReporterModel::systemFullName()
{
    // The entry lies in storage that a later call may overwrite, so its text is copied at once.
    // "Full Name,Room 5" gives "Full Name".
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_gecos)
        return {};
    // The GECOS field: the full name, then comma-separated extras.
    return QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
}

} // namespace Quillet
