/*
 * Keeps a report file open while the program runs, so that a fatal signal can be recorded with
 * what is already at hand. install opens the file, prepares the header and the alternate stack,
 * and only then sets the handlers; handle writes from these globals and raises the signal again.
 * uninstall restores the default actions and deletes the file, and pendingReports lists what other
 * runs left. A reportFd of 0 or more means that a report is open.
 */
#include "CrashHandler.h"

#include "Platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::CrashHandler {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// In the order of fatalSignals: the handler uses one index for both.
constexpr const char* signalNames[] = {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT", "SIGTRAP"};
constexpr size_t headerCapacity = 256;

// Made at install time; the handler only reads them.
int reportFd = -1;
char header[headerCapacity];
size_t headerLength = 0;
// The first signal takes the flag for good; a second one, from another thread or from within the
// handler, writes nothing.
std::atomic_flag handling = ATOMIC_FLAG_INIT;
QString reportPath;
char alternateStack[64 * 1024];

void writeAll(const char* text, size_t length)
{
    // A write may take only part: if 100 of 300 bytes went out, the loop goes on with the other
    // 200. An error ends it.
    while (length > 0) {
        const ssize_t written = ::write(reportFd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

void handle(int signal)
{
    if (!handling.test_and_set() && reportFd >= 0) {
        writeAll(header, headerLength);
        writeText("Signal: ");
        for (size_t i = 0; i < std::size(fatalSignals); ++i)
            if (fatalSignals[i] == signal)
                writeText(signalNames[i]);
        writeText("\n\nBacktrace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, int(std::size(frames)));
        ::backtrace_symbols_fd(frames, count, reportFd);
        ::fsync(reportFd);
        ::close(reportFd);
        reportFd = -1;
    }
    // The default action again (the handler was installed to run once), then the same signal.
    ::raise(signal);
}

} // namespace

QString defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path is treated like an unset variable.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("Quillet/crashes"));
}

bool install(const QString& folder, const QByteArray& version)
{
    // A second call keeps the first report, even when it names another folder.
    if (reportFd >= 0)
        return true;
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !Paths::ensurePrivateFolder(QFileInfo(folder).absolutePath())
        || !Paths::ensurePrivateFolder(folder))
        return false;
    // The process id tells apart runs started in the same second. pendingReports finds files by
    // this prefix and ending.
    const QString name = QStringLiteral("crash-%1-%2.txt")
                             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(::getpid());
    reportPath = QDir(folder).filePath(name);
    reportFd = ::open(QFile::encodeName(reportPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (reportFd < 0)
        return false;
    const QByteArray text = "Quillet " + version.left(64) + "\nStarted: "
                            + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + "\n";
    // With the version cut to 64 bytes the text normally needs at most 8 + 64 + 10 + 20 + 1 = 103
    // bytes.
    headerLength = std::min(size_t(text.size()), headerCapacity);
    std::memcpy(header, text.constData(), headerLength);
    // backtrace() loads its unwinder on first use, which allocates: not in the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so the signal raised at the handler's end
    // takes its normal course instead of calling it again.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

void uninstall()
{
    if (reportFd < 0)
        return;
    // The default actions return before the file is closed, so the handler is not left installed
    // without a report.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
    ::close(reportFd);
    reportFd = -1;
    QFile::remove(reportPath);
    reportPath.clear();
}

QString currentReportFile() { return reportPath; }

QStringList pendingReports(const QString& folder)
{
    QStringList reports;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files) {
        // This run's file is still empty and would otherwise be removed below.
        if (file.absoluteFilePath() == QFileInfo(reportPath).absoluteFilePath() && !reportPath.isEmpty())
            continue;
        if (file.size() == 0)
            QFile::remove(file.absoluteFilePath());
        else
            reports.append(file.absoluteFilePath());
    }
    return reports;
}

} // namespace Platform::CrashHandler
