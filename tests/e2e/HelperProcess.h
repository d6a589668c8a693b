/*
 * Runs the programs a test needs beside itself and reads back what they print. The common base
 * sees to their end; a subclass collects lines while its process runs, whereas the clipboard dump
 * lets a short-lived helper finish and parses its output at once. Started processes are handed
 * over in a unique_ptr, so dropping it ends the program, which can block for some seconds if the
 * program does not react.
 */
#pragma once

#include "tests/support/XvfbServer.h"

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace QuilletTest {

// A helper process that ends when the test is done with it: closing its input ends it.
struct HelperProcess : QProcess {
    ~HelperProcess() override
    {
        closeWriteChannel();
        // The program gets five seconds to end by itself before the kill. The second wait collects
        // a killed process, so that QProcess is not destroyed while it still runs; after a normal
        // end it returns at once.
        if (!waitForFinished(5000))
            kill();
        waitForFinished(5000);
    }
};

// Follows a helper's output; keeps every text the widget helper reported.
struct FollowedProcess : HelperProcess {
    ~FollowedProcess() override { terminate(); }
    void read()
    {
        waitForReadyRead(20);
        while (canReadLine()) {
            const QByteArray line = readLine().trimmed();
            lines.append(line);
            if (line.startsWith("text "))
                texts.append(QString::fromUtf8(QByteArray::fromBase64(line.mid(5))));
        }
    }
    // Searches all lines since the start, so one read before this call counts at once, and wanted
    // may stand anywhere in a line.
    bool waitForLine(const QByteArray& wanted)
    {
        return XvfbServer::waitFor(
            [&] {
                read();
                return std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QByteArray& l) { return l.contains(wanted); });
            },
            std::chrono::seconds(60));
    }
    static std::unique_ptr<FollowedProcess> started(const QProcessEnvironment& environment,
                                                    const char* program,
                                                    QProcess::ProcessChannelMode channels,
                                                    const QStringList& arguments)
    {
        auto process = std::make_unique<FollowedProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(channels);
        process->start(QString::fromUtf8(program), arguments);
        process->waitForStarted(10000);
        return process;
    }
    QString lastText() const { return texts.isEmpty() ? QString() : texts.last(); }
    QList<QByteArray> lines;
    QStringList texts;
};

inline std::unique_ptr<HelperProcess> startHelperProcess(const XvfbServer& server, const QString& program,
                                                         const QStringList& arguments)
{
    auto process = std::make_unique<HelperProcess>();
    process->setProcessEnvironment(server.environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted(10000);
    return process;
}

// Every type on the clipboard with its data, as another application reads it through the
// clipboard helper's "dump", without the X11 protocol targets that every owner answers itself.
inline QMap<QString, QByteArray> dumpClipboard(const XvfbServer& server, const QString& clipboardHelper)
{
    static const QStringList protocolTargets{QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"),
                                             QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS")};
    const std::unique_ptr<HelperProcess> process =
        startHelperProcess(server, clipboardHelper, {QStringLiteral("dump")});
    process->waitForFinished(20000);
    QMap<QString, QByteArray> types;
    // Each line is a type, a tab and base64, so the data cannot break the line format:
    // "text/plain", a tab and "YWI=" give the two bytes "ab".
    for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // The test for more than 0 drops lines without a tab (-1), such as the empty piece after
        // the last newline, and lines with an empty type.
        if (tab > 0 && !protocolTargets.contains(QString::fromUtf8(line.left(tab))))
            types.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromBase64(line.mid(tab + 1)));
    }
    return types;
}

} // namespace QuilletTest
