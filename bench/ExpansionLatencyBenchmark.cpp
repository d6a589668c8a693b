// The time from the last typed key (the delimiter) to the pasted text in a text widget of
// another process, on a private X server: the whole road of one expansion with the default delays.
// "beyond_wait_ms" is what is left after the fixed 50 ms wait before the expansion prepares: the
// program's own work and the target's read. The same runs without the hold of the user's typing
// show what the hold adds. "own_work_ms" ends when the paste keystroke is posted (the program
// reports that time): it leaves out the target's part, reading the clipboard and inserting.
#include "Platform/Input/VirtualKey.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using QuilletTest::XvfbServer;

struct Process : QProcess {
    ~Process() override
    {
        terminate();
        if (!waitForFinished(5000))
            kill();
    }
    // The last line that starts with `prefix` among those read so far.
    QByteArray last(const QByteArray& prefix)
    {
        waitForReadyRead(1);
        while (canReadLine()) {
            const QByteArray line = readLine().trimmed();
            if (line.startsWith(prefix))
                m_last = line;
            if (line.startsWith("pasted-at "))
                pastedAt = line.mid(10).toLongLong();
        }
        return m_last;
    }
    QByteArray m_last;
    qint64 pastedAt = 0; // when the host said it posted the paste keystroke
};

struct Desktop {
    XvfbServer server;
    std::unique_ptr<QuilletTest::X11Fixture> keyboard;
    std::unique_ptr<Process> widget;
    std::unique_ptr<Process> host;

    explicit Desktop(const QStringList& hostOptions)
    {
        QString error;
        if (!server.start(&error))
            qFatal("%s", qPrintable(error));
        keyboard = std::make_unique<QuilletTest::X11Fixture>(server.display());
        widget = start(QUILLET_TEXT_WIDGET_HELPER, {});
        waitFor(*widget, "ready");
        host = start(QUILLET_EXPANSION_HOST, hostOptions + QStringList{QStringLiteral("--snippet"),
                                                                       QStringLiteral("sig=Kind regards")});
        waitFor(*host, "ready");
    }
    std::unique_ptr<Process> start(const char* program, const QStringList& arguments)
    {
        auto process = std::make_unique<Process>();
        process->setProcessEnvironment(server.environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromUtf8(program), arguments);
        return process;
    }
    static void waitFor(Process& process, const QByteArray& line)
    {
        if (!waitClosely([&] { return process.last(line) == line; }, 20000))
            qFatal("no \"%s\" from a helper", line.constData());
    }
    // Waits without sleeping between looks, so that the measured time is not rounded up.
    static bool waitClosely(const std::function<bool()>& condition, qint64 timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition())
            if (timer.elapsed() > timeoutMs)
                return false;
        return true;
    }
    void tap(QChar character)
    {
        const auto key = Platform::VirtualKeyTable::virtualKeyForKeysym(character.unicode());
        keyboard->tap(*Platform::VirtualKeyTable::xKeycode(*key));
    }
};

constexpr double kFixedWaitMs = 50;

qint64 steadyMicroseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return qint64(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void measure(benchmark::State& state, Desktop& desktop, int& expansions)
{
    double beyondWait = 0;
    double ownWork = 0;
    for (auto _ : state) {
        desktop.tap(u's');
        desktop.tap(u'i');
        desktop.tap(u'g');
        ++expansions;
        const QByteArray expected =
            "text " + QString(QStringLiteral("Kind regards ")).repeated(expansions).toUtf8().toBase64();
        QElapsedTimer timer;
        const qint64 tappedAt = steadyMicroseconds();
        timer.start();
        desktop.tap(u' ');
        if (!Desktop::waitClosely([&] { return desktop.widget->last("text ") == expected; }, 10000))
            state.SkipWithError("the text did not arrive");
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        beyondWait += seconds * 1000 - kFixedWaitMs;
        // The next one starts after this one has finished.
        Desktop::waitFor(*desktop.host, "expanded " + QByteArray::number(expansions));
        ownWork += double(desktop.host->pastedAt - tappedAt) / 1000 - kFixedWaitMs;
    }
    state.counters["beyond_wait_ms"] = benchmark::Counter(beyondWait, benchmark::Counter::kAvgIterations);
    // From the typed key to the paste keystroke posted, beyond the wait: the program's own part;
    // the rest is the target's, which reads the clipboard and inserts.
    state.counters["own_work_ms"] = benchmark::Counter(ownWork, benchmark::Counter::kAvgIterations);
}

void lastKeyToPastedText(benchmark::State& state)
{
    static Desktop desktop({});
    static int expansions = 0;
    measure(state, desktop, expansions);
}

void lastKeyToPastedTextWithoutHold(benchmark::State& state)
{
    static Desktop desktop({QStringLiteral("--without-hold")});
    static int expansions = 0;
    measure(state, desktop, expansions);
}

BENCHMARK(lastKeyToPastedText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lastKeyToPastedTextWithoutHold)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
