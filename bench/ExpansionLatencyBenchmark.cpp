// The time from the last typed key (the delimiter) to the pasted text in a text widget of
// another process, on a private X server: the whole road of one expansion with the default delays.
#include "Platform/Input/VirtualKey.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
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
        }
        return m_last;
    }
    QByteArray m_last;
};

struct Desktop {
    XvfbServer server;
    std::unique_ptr<QuilletTest::X11Fixture> keyboard;
    std::unique_ptr<Process> widget;
    std::unique_ptr<Process> host;

    Desktop()
    {
        QString error;
        if (!server.start(&error))
            qFatal("%s", qPrintable(error));
        keyboard = std::make_unique<QuilletTest::X11Fixture>(server.display());
        widget = start(QUILLET_TEXT_WIDGET_HELPER, {});
        waitFor(*widget, "ready");
        host =
            start(QUILLET_EXPANSION_HOST, {QStringLiteral("--snippet"), QStringLiteral("sig=Kind regards")});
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
        if (!XvfbServer::waitFor([&] { return process.last(line) == line; }, std::chrono::seconds(20)))
            qFatal("no \"%s\" from a helper", line.constData());
    }
    void tap(QChar character)
    {
        const auto key = Platform::VirtualKeyTable::virtualKeyForKeysym(character.unicode());
        keyboard->tap(*Platform::VirtualKeyTable::xKeycode(*key));
    }
};

void lastKeyToPastedText(benchmark::State& state)
{
    static Desktop desktop;
    static int expansions = 0;
    for (auto _ : state) {
        desktop.tap(u's');
        desktop.tap(u'i');
        desktop.tap(u'g');
        ++expansions;
        const QByteArray expected =
            QString(QStringLiteral("Kind regards ")).repeated(expansions).toUtf8().toBase64();
        QElapsedTimer timer;
        timer.start();
        desktop.tap(u' ');
        if (!XvfbServer::waitFor([&] { return desktop.widget->last("text ") == "text " + expected; },
                                 std::chrono::seconds(10)))
            state.SkipWithError("the text did not arrive");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The next one starts after this one has finished.
        Desktop::waitFor(*desktop.host, "expanded " + QByteArray::number(expansions));
    }
}
BENCHMARK(lastKeyToPastedText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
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
