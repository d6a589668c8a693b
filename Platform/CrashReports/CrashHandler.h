#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Platform {

// Writes a report when the program crashes: the handler of the fatal signals writes the
// version, the signal and a backtrace into a file opened at the start, then lets the signal
// take its course. Everything the handler needs is made before it can run; it only calls
// async-signal-safe functions.
namespace CrashHandler {

// "$XDG_STATE_HOME/Quillet/crashes" (private; ~/.local/state when the variable is unset).
QString defaultFolder();

// Prepares this run's report file in `folder` and installs the handler. The empty file is
// removed again by `uninstall` (a run that ends normally leaves no report).
bool install(const QString& folder, const QByteArray& version);
void uninstall();
// This run's file; empty before `install`.
QString currentReportFile();

// Reports of earlier runs in `folder`, oldest first; empty files left by runs that were killed
// are removed on the way.
QStringList pendingReports(const QString& folder);

} // namespace CrashHandler

} // namespace Platform
