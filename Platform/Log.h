#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <initializer_list>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace Platform {

// A value that must never reach a log line: typed characters, clipboard contents,
// snippet texts. It formats as "<private>" whatever it holds.
struct Private {
    QString text;
};

namespace Log {

// Fills the placeholders of `pattern` (%@, %d, %i, %ld, %lld, %u, %lu, %f, %s) with `arguments`
// in order; "%%" is a percent sign. Arguments are inserted as text and never read as
// placeholders themselves. A placeholder without an argument is left as it stands.
QString format(QStringView pattern, std::initializer_list<QVariant> arguments);

// The description of one value as a log line shows it.
QString describe(const QVariant& value);

// Writes one line with a time stamp and the process name to standard error. Line breaks and
// other control characters in it are written as escapes ("\n", "\r", "\u001b"), so that no
// value can forge a line of its own.
void write(const QString& line);

// Appends standard error to `path` from now on (the file is created with mode 0600 and
// never followed through a symbolic link). Returns false and leaves standard error as it
// was when the file cannot be opened.
bool redirectStandardErrorTo(const QString& path);

} // namespace Log
} // namespace Platform

Q_DECLARE_METATYPE(Platform::Private)
