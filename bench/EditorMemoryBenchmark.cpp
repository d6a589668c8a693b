// The program's resident memory with a large library in the editor: `quillet` is started on a
// private X server on a library of 100,000 snippets whose preferences name All Snippets as last
// time's entry, so that the editor opens on All Snippets. It is opened from the snippet menu, as
// a person does, "e" is typed into its search field (it lists nearly every snippet), and it is
// closed through the window manager's close request. Reported: resident megabytes once idle
// ("idle_MB"), with the editor open and settled ("shown_MB"), then searched and settled
// ("open_MB", the highest seen while opening and searching as "open_peak_MB"), and once the
// editor is closed and the program settled ("closed_MB").
#include "Platform/Defaults.h"
#include "Platform/Input/VirtualKey.h"
#include "Quillet/Library/CategoryType.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using QuilletTest::XvfbServer;

// Started by main, and ended with it.
XvfbServer* desktop = nullptr;

struct QuietReporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

constexpr unsigned kUp = 111, kEnd = 115, kReturn = 36, kTab = 23, kE = 26;

// The program of this build, or another one named by QUILLET_UNDER_TEST (to compare builds).
QString program()
{
    const QString other = qEnvironmentVariable("QUILLET_UNDER_TEST");
    return other.isEmpty() ? QStringLiteral(QUILLET_BINARY) : other;
}

// One library, made once, with its All Snippets entry, whose key the preferences name.
struct Template {
    QTemporaryDir folder;
    QString store;
    QString allSnippets;
};

const Template& libraryTemplate(int snippets)
{
    static Template made;
    if (made.store.isEmpty()) {
        made.store = made.folder.filePath(QStringLiteral("private.sqlite"));
        QuilletTest::ScaleLibrary library;
        library.snippets = snippets;
        QString error;
        if (!library.make(made.store, &error))
            qFatal("%s", qPrintable(error));
        QuietReporter reporter;
        Quillet::PersistenceController controller({made.store, QString()}, &reporter);
        Quillet::JtCategory* all = controller.fetchOrCreateCategory(Quillet::CategoryType::AllSnippets);
        made.allSnippets = all ? all->uuid().value_or(QString()) : QString();
        if (made.allSnippets.isEmpty() || !controller.save())
            qFatal("the library's All Snippets entry could not be made");
    }
    return made;
}

double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Waits until the resident memory has changed by less than 1 MB for two seconds (at most a
// minute); answers it, and the highest figure seen meanwhile in `peak`.
double settledMegabytes(qint64 pid, double* peak = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    double last = residentMegabytes(pid);
    double highest = last;
    QElapsedTimer stable;
    stable.start();
    while (stable.elapsed() < 2000 && waited.elapsed() < 60000) {
        QThread::msleep(100);
        const double now = residentMegabytes(pid);
        highest = std::max(highest, now);
        if (std::abs(now - last) >= 1.0) {
            last = now;
            stable.restart();
        }
    }
    if (peak)
        *peak = highest;
    return last;
}

// Whether another client holds the keyboard grab (the open snippet menu does).
bool keyboardIsGrabbed(Display* x)
{
    const int result = XGrabKeyboard(x, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(x, CurrentTime);
    XSync(x, False);
    return result == AlreadyGrabbed;
}

// A second start opens the snippet menu; once it has the keyboard, its "Snippet Editor" item
// (third from the end) is chosen. The menu ignores a start right after its last closing, so
// this is tried again, as a person would.
Window openTheEditor(Display* x, QuilletTest::X11Fixture& keys, const QProcessEnvironment& environment,
                     qint64 pid)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program(), {});
        second.waitForFinished(10000);
        if (!XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, pid) == 1 && keyboardIsGrabbed(x); },
                                 std::chrono::seconds(3)))
            continue;
        for (const unsigned key : {kEnd, kUp, kUp, kReturn})
            keys.tap(key);
        Window editor = 0;
        if (XvfbServer::waitFor(
                [&] {
                    editor = QuilletTest::clientWindowOf(x, pid, "Snippet Editor");
                    return editor != 0;
                },
                std::chrono::seconds(20)))
            return editor;
    }
    return 0;
}

void closeWindow(Display* x, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

void editorOnAllSnippetsSearched(benchmark::State& state)
{
    const Template& library = libraryTemplate(int(state.range(0)));
    QString error;
    if (desktop->display().isEmpty() && !desktop->start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    XSetErrorHandler(ignoreXErrors);
    Display* x = XOpenDisplay(desktop->display().toLocal8Bit().constData());
    QuilletTest::X11Fixture keys(desktop->display());
    double idle = 0, shown = 0, open = 0, peak = 0, closed = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QuilletTest::ScaleLibrary::installCopy(library.store, home.path(), true));
        {
            Platform::Defaults standard(home.filePath(QStringLiteral("config/Quillet/Quillet.conf")));
            standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
            standard.setString(QStringLiteral("SnippetListSearchText"), QStringLiteral("e"));
            Quillet::SettingsController settings(standard, nullptr);
            settings.setSelectedCategoryUUID(library.allSnippets);
        }
        // Its output goes to a file, which no full pipe can hold up.
        const QString log = home.filePath(QStringLiteral("quillet.log"));
        QuilletTest::HelperProcess quillet;
        quillet.setProcessEnvironment(environment);
        quillet.setProcessChannelMode(QProcess::MergedChannels);
        quillet.setStandardOutputFile(log);
        quillet.start(program(), {});
        const auto logged = [&log](const char* line) {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(line);
        };
        if (!XvfbServer::waitFor([&] { return logged("Adding eventTap"); }, std::chrono::seconds(60))) {
            state.SkipWithError("quillet did not start watching the keyboard");
            break;
        }
        const qint64 pid = quillet.processId();
        idle = settledMegabytes(pid);
        const Window editor = openTheEditor(x, keys, environment, pid);
        if (!editor) {
            state.SkipWithError("the editor did not open");
            break;
        }
        shown = settledMegabytes(pid, &peak);
        // The start clears a stored search text: it is typed, as a person does. The keys start in
        // the sidebar; the search field is two Tabs on.
        for (const unsigned key : {kTab, kTab, kE})
            keys.tap(key);
        double searchPeak = 0;
        open = settledMegabytes(pid, &searchPeak);
        peak = std::max(peak, searchPeak);
        closeWindow(x, editor);
        if (!XvfbServer::waitFor([&] { return !QuilletTest::clientWindowOf(x, pid, "Snippet Editor"); })) {
            state.SkipWithError("the editor did not close");
            break;
        }
        closed = settledMegabytes(pid);
        quillet.terminate();
        quillet.waitForFinished(10000);
    }
    if (x)
        XCloseDisplay(x);
    state.counters["idle_MB"] = idle;
    state.counters["shown_MB"] = shown;
    state.counters["open_MB"] = open;
    state.counters["open_peak_MB"] = peak;
    state.counters["closed_MB"] = closed;
}

BENCHMARK(editorOnAllSnippetsSearched)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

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
