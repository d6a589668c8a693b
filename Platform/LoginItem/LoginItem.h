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
    // `command`: the Exec value as written, quoted already (see execCommand).
    AutostartLoginItem(QString desktopFileId, QString command);
    // The Exec value that starts this very program: its name when the program found on PATH
    // is the running one (installed), else the running program's path.
    static QString execCommandForRunningProgram(const QString& programName);
    // As above with the running program's path and the one found on PATH (empty: none) given.
    static QString execCommand(const QString& programName, const QString& runningProgram,
                               const QString& foundOnPath);
    // One argument of an Exec value: quoted when it holds a reserved character, percent signs
    // doubled, and escaped as a desktop entry string.
    static QString quotedExecArgument(const QString& argument);
    QString entryPath() const;
    bool isEnabled() const override;
    Status setEnabled(bool enabled) override;

private:
    QString m_desktopFileId;
    QString m_command;
};

} // namespace Platform
