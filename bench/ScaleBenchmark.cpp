// The program's start on large libraries: the time from starting `quillet` to watching the
// keyboard (its log line "Adding eventTap") and its resident memory then and once it is idle,
// on a private X server. The libraries are made through the library's own classes; the
// "migration" runs start on a library whose titles still need the one-time title migration.
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using QuilletTest::XvfbServer;

// Started by main, and ended with it.
XvfbServer* desktop = nullptr;

XvfbServer& server()
{
    if (!desktop->display().isEmpty())
        return *desktop;
    QString error;
    if (!desktop->start(&error))
        qFatal("%s", qPrintable(error));
    return *desktop;
}

// One library per size, made once; every run starts on a copy of it.
const QString& templateStore(int snippets)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    static std::map<int, QString> stores;
    auto& folder = folders[snippets];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        stores[snippets] = folder->filePath(QStringLiteral("private.sqlite"));
        QString error;
        QuilletTest::ScaleLibrary library;
        library.snippets = snippets;
        if (!library.make(stores[snippets], &error))
            qFatal("%s", qPrintable(error));
    }
    return stores[snippets];
}

qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void start(benchmark::State& state, bool migrated)
{
    const int snippets = int(state.range(0));
    const QString& store = templateStore(snippets);
    qint64 atStart = 0;
    qint64 idle = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = server().environment();
        environment.insert(QuilletTest::ScaleLibrary::installCopy(store, home.path(), migrated));
        QProcess quillet;
        quillet.setProcessEnvironment(environment);
        quillet.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        quillet.start(QStringLiteral(QUILLET_BINARY), {});
        QByteArray log;
        while (!log.contains("Adding eventTap")) {
            if (!quillet.waitForReadyRead(30000)) {
                state.SkipWithError("quillet did not start watching the keyboard");
                return;
            }
            log += quillet.readAll();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        atStart = residentKilobytes(quillet.processId());
        // Idle: past the launch steps and the first saves.
        QThread::msleep(migrated ? 2000 : 8000);
        idle = residentKilobytes(quillet.processId());
        quillet.terminate();
        if (!quillet.waitForFinished(10000))
            quillet.kill();
    }
    state.counters["rss_at_start_MB"] = double(atStart) / 1024.0;
    state.counters["rss_idle_MB"] = double(idle) / 1024.0;
}

void startToWatchingTheKeyboard(benchmark::State& state)
{
    start(state, true);
}
void startWithTheTitleMigration(benchmark::State& state)
{
    start(state, false);
}

BENCHMARK(startToWatchingTheKeyboard)
    ->Arg(1000)
    ->Arg(28000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(startWithTheTitleMigration)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    XvfbServer server;
    desktop = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
