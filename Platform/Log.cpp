/*
 * Fills message patterns with values and puts finished lines on standard error, which can be
 * pointed at a file. format() turns each argument into text through describe(); write() takes a
 * finished line, escapes its control characters, adds time, process name and process id, and
 * passes the bytes to writeAll(). Redirecting replaces the standard error descriptor itself, so
 * write() works the same whatever the target is.
 */
#include "Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Debug and info messages of this category stay off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcPlatform, "quillet.platform", QtWarningMsg)

namespace Platform::Log {

namespace {

// Length of the placeholder that starts at `pattern[at]` (which is '%'), or 0 when none does.
qsizetype placeholderLength(QStringView pattern, qsizetype at)
{
    static const char* const forms[] = {"%lld", "%llu", "%ld", "%lu", "%@", "%d", "%i", "%u", "%f", "%s"};
    for (const char* form : forms) {
        const QLatin1StringView view(form);
        if (pattern.sliced(at).startsWith(view))
            return view.size();
    }
    return 0;
}

QString processName()
{
    if (auto* app = QCoreApplication::instance())
        return app->applicationName();
    return QStringLiteral("quillet");
}

void writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        // A signal may interrupt the call before any byte is written, so it is tried again. Any
        // other failure drops the rest of the line without a report.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        // write() may take only part of the bytes; the loop goes on from the first one not yet
        // written.
        data += written;
        left -= written;
    }
}

// A value with a line break must never start a line of its own in the log: breaks and the
// other control characters are written as escapes.
QString asOneLine(const QString& line)
{
    const auto breaksLine = [](char16_t c) {
        return (c < 0x20 && c != u'\t') || c == 0x7f || c == 0x85 || c == 0x2028 || c == 0x2029;
    };
    // Ordinary lines are returned as they are, without building a copy character by character.
    if (std::none_of(line.cbegin(), line.cend(), [&](QChar c) { return breaksLine(c.unicode()); }))
        return line;
    QString out;
    out.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (breaksLine(c.unicode()))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

QString describe(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    // Tested ahead of the general conversions, so the text inside a Private is not even looked at.
    if (value.metaType() == QMetaType::fromType<Private>())
        return QStringLiteral("<private>");
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // 17 significant digits are enough to read the same double back; 0.1 appears as
    // 0.10000000000000001.
    if (value.metaType() == QMetaType::fromType<double>())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

QString format(QStringView pattern, std::initializer_list<QVariant> arguments)
{
    QString out;
    out.reserve(pattern.size());
    auto next = arguments.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            out.append(pattern[i]);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        const qsizetype length = placeholderLength(pattern, i);
        // Only the percent sign is copied here; the letters after it follow as ordinary characters
        // in the next rounds.
        if (length == 0 || next == arguments.end()) {
            out.append(pattern[i]);
            continue;
        }
        out.append(describe(*next++));
        // The loop adds the last step itself: "%lld" at 0 has length 4, so i becomes 3 and then 4.
        i += length - 1;
    }
    return out;
}

void write(const QString& line)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The closing line break is added after asOneLine() has run, or it would be escaped as well.
    const QString full = stamp + u' ' + processName() + u'[' + QString::number(::getpid()) +
                         QStringLiteral("] ") + asOneLine(line) + u'\n';
    writeAll(STDERR_FILENO, full.toUtf8());
}

bool redirectStandardErrorTo(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcPlatform) << "cannot open the log file" << path << ::strerror(errno);
        return false;
    }
    struct stat info {};
    // The check looks at the open descriptor, not the path, so it covers the very file that will
    // be written to. The mode given to open() counts only for a new file, hence the fchmod() for
    // one that existed before.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        qCWarning(lcPlatform) << "the log file is not a regular file of this user:" << path;
        return false;
    }
    ::fchmod(fd, 0600);
    const bool ok = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return ok;
}

} // namespace Platform::Log
