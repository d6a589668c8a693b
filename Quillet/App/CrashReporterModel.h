#pragma once

#include <QString>

namespace Platform {
class Defaults;
}

namespace Quillet {

// The consent window's state and texts, without widgets: the description, the contact switch,
// the name and address, and the attachment built from them.
class CrashReporterModel {
public:
    static constexpr const char* developerFirstName = "Jo";
    static inline const QString attachmentFileName = QStringLiteral("UserProvidedDescription.txt");

    // `systemFullName`: the default name, the user's full name as the system has it.
    CrashReporterModel(Platform::Defaults& defaults, QString appName, const QString& systemFullName);

    const QString& appName() const { return m_appName; }
    QString headline() const;
    QString greeting() const;

    QString crashDescription;
    QString name;
    QString email;
    bool contactOkay = false;

    // "Name: …\n\nEmail Address: …\n\nDescription: …\n\n"; "/" for name and address unless
    // contact is allowed.
    QString attachmentText() const;
    // The user sends: the name and address are kept for next time only when contact is allowed.
    QString send();

    // The user's full name from the password database; empty when it has none.
    static QString systemFullName();

private:
    Platform::Defaults& m_defaults;
    QString m_appName;
};

} // namespace Quillet
