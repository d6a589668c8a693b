#pragma once

#include "Platform/Status.h"

#include <QString>

namespace Platform {

// Whether the program starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    virtual Status setEnabled(bool enabled) = 0;
};

// An XDG autostart entry ("$XDG_CONFIG_HOME/autostart/<id>.desktop") that starts `command`.
class AutostartLoginItem final : public LoginItem {
public:
    AutostartLoginItem(QString desktopFileId, QString command);
    QString entryPath() const;
    bool isEnabled() const override;
    Status setEnabled(bool enabled) override;

private:
    QString m_desktopFileId;
    QString m_command;
};

} // namespace Platform
