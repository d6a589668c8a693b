// The program as a user starts it: no window at start, one program per user, and an edit that
// SIGTERM finds unsaved is in the store afterwards.
#include "Platform/Defaults.h"
#include "Platform/Paths.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "tests/e2e/WindowTree.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

using QuilletTest::pidOfWindow;
using QuilletTest::XvfbServer;

namespace {

// Drops the messages; the tests notice a failure by a missing context or a save() that returns
// false.
struct QuietReporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

// Windows come and go while the test looks at them; a vanished one is simply not counted.
Display* openDisplay(const QString& display)
{
    QuilletTest::ignoreXErrors();
    return XOpenDisplay(display.toLocal8Bit().constData());
}

// The process whose window the window manager calls active.
qint64 activeProcess(const QString& display, unsigned long activeWindow)
{
    // Every look opens and closes a connection of its own. Without a display or an active window
    // the answer is -1, which matches no running process.
    Display* x = openDisplay(display);
    if (!x)
        return -1;
    const qint64 pid = activeWindow ? pidOfWindow(x, Window(activeWindow)) : -1;
    XCloseDisplay(x);
    return pid;
}

// The managed windows that the window manager lists for a process.
int windowsOf(const QString& display, qint64 pid)
{
    // A display that does not open gives -1 and not 0, so that a test expecting no windows cannot
    // pass because nothing could be counted.
    Display* x = openDisplay(display);
    if (!x)
        return -1;
    const Atom clientList = XInternAtom(x, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int found = 0;
    // The length counts 32-bit units, so up to 4096 windows are read. The call also succeeds when
    // the property does not exist and then leaves data null, hence the second check.
    if (XGetWindowProperty(x, DefaultRootWindow(x), clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 properties as an array of long, also where long has 64 bits, so
        // the elements have the size of a Window.
        const auto* windows = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found += pidOfWindow(x, windows[i]) == pid ? 1 : 0;
        XFree(data);
    }
    XCloseDisplay(x);
    return found;
}

int popupsOf(const QString& display, qint64 pid)
{
    Display* x = openDisplay(display);
    if (!x)
        return -1;
    // The qualified name picks the shared helper, which takes an open display; -1 again means that
    // there was none.
    const int found = QuilletTest::popupsOf(x, pid);
    XCloseDisplay(x);
    return found;
}

// Runs the program against a private X server that each test starts afresh. The tests prepare the
// store or the settings first, then start the program and follow it through its log, its windows
// and its exit code. The log collects across calls of waitForLog(), so it should be fed from one
// process per test.
class ShellEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // Not a first start: no welcome window.
        Platform::Defaults(Platform::Paths::standardDefaultsFile())
            .setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
    }
    void start(QProcess& process)
    {
        // Merged channels let waitForLog() find a line whether the program wrote it to standard
        // output or standard error. A failed assertion leaves only this function, not the test
        // that called it.
        process.setProcessEnvironment(server.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QUILLET_BINARY), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Reads the program's log until a line holds `text`.
    bool waitForLog(QProcess& process, const QString& text, std::chrono::milliseconds timeout)
    {
        return XvfbServer::waitFor(
            [&] {
                // Waiting on the process is what moves its output into QProcess here, as no event
                // loop runs; the short wait also paces the polling.
                process.waitForReadyRead(20);
                log += QString::fromUtf8(process.readAll());
                // Searches everything read so far: text split over two reads is still found, and
                // text that came earlier counts at once.
                return log.contains(text);
            },
            timeout);
    }
    QStringList snippetTitles()
    {
        QuietReporter reporter;
        // Opens the store anew from its files, so the titles are what was really saved. Called
        // after the program has ended, it sees the final state.
        Quillet::PersistenceController controller(Quillet::PersistenceController::defaultLocations(),
                                                  &reporter);
        QStringList titles;
        const auto found =
            controller.managedObjectContext()->fetch(Platform::FetchRequest(QStringLiteral("Snippet")));
        for (Platform::ManagedObject* object : found.value())
            titles.append(qobject_cast<Quillet::JtSnippet*>(object)->title());
        return titles;
    }

    XvfbServer server;
    QString log;
};

// Follows one program from start to SIGTERM, with a second start in between. The store is filled
// beforehand with one ordinary snippet and one that is due for the purge, whose removal is the
// unsaved edit.
TEST_F(ShellEndToEndTest, startsWithoutAWindowHandsASecondStartOverAndSavesAtSigterm)
{
    {
        // The block closes this controller before the program opens the same store.
        QuietReporter reporter;
        Quillet::PersistenceController controller(Quillet::PersistenceController::defaultLocations(),
                                                  &reporter);
        Platform::ManagedObjectContext* context = controller.managedObjectContext();
        ASSERT_TRUE(context);
        for (const char* title : {"kept", "long in the trash"}) {
            auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
            snippet->setTitleIsCustom(true);
            snippet->setTitle(QString::fromLatin1(title));
            // Only the second snippet gets a deletion date, 31 days back, so that the program's
            // purge takes it and leaves "kept" alone.
            if (qstrcmp(title, "kept") != 0)
                snippet->setDeletionDate(QDateTime::currentDateTimeUtc().addDays(-31));
        }
        ASSERT_TRUE(controller.save());
    }

    QProcess running;
    start(running);
    ASSERT_TRUE(waitForLog(running, QStringLiteral("Running "), std::chrono::seconds(20)))
        << log.toStdString();
    // Counted only after the "Running " line; a count taken earlier could be 0 just because the
    // start was not done yet.
    EXPECT_EQ(windowsOf(server.display(), running.processId()), 0);

    QProcess second;
    start(second);
    // The second start has to end by itself with code 0 while the first goes on running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    // The reopen reached the running program, which shows its snippet menu at the pointer.
    EXPECT_TRUE(XvfbServer::waitFor([&] { return popupsOf(server.display(), running.processId()) == 1; }))
        << log.toStdString();
    // The menu is a popup that the window manager does not list, so the count of managed windows
    // stays 0 while it shows.
    EXPECT_EQ(windowsOf(server.display(), running.processId()), 0);

    // The purge deletes the old trash 10 s after the launch; the debounced save would write
    // it 3.5 s later. SIGTERM comes first.
    ASSERT_TRUE(waitForLog(running, QStringLiteral("Automatically deleting trashed snippet"),
                           std::chrono::seconds(20)))
        << log.toStdString();
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000));
    // A process that a signal kills is reported as CrashExit, so NormalExit shows that the program
    // handled SIGTERM and shut down in order.
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
    // Had the deletion not been saved on the way out, "long in the trash" would still be listed
    // here.
    EXPECT_EQ(snippetTitles(), QStringList{QStringLiteral("kept")});
}

} // namespace

namespace {

TEST_F(ShellEndToEndTest, twoStartsAtOnceLeaveOneProgramThatGetsTheOthersReopen)
{
    // start() is not used, since it waits for its process to be up; here both are launched before
    // either is waited for, so that they compete.
    QProcess starts[2];
    for (QProcess& process : starts) {
        process.setProcessEnvironment(server.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QUILLET_BINARY), {});
    }
    for (QProcess& process : starts)
        ASSERT_TRUE(process.waitForStarted(10000));
    // One of them hands over and ends; the other runs on.
    const auto hasEnded = [](QProcess& process) {
        process.waitForFinished(10); // lets the process notice that it ended
        return process.state() == QProcess::NotRunning;
    };
    ASSERT_TRUE(XvfbServer::waitFor([&] { return hasEnded(starts[0]) || hasEnded(starts[1]); },
                                    std::chrono::seconds(30)))
        << "both stay up";
    // Which one ends is open, so the roles are assigned afterwards: if starts[0] has ended,
    // starts[1] is the running one, otherwise the reverse. Had both ended, the check of the
    // running state below would fail.
    QProcess& ended = starts[0].state() == QProcess::NotRunning ? starts[0] : starts[1];
    QProcess& running = &ended == &starts[0] ? starts[1] : starts[0];
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0);
    ASSERT_TRUE(waitForLog(running, QStringLiteral("Running "), std::chrono::seconds(20))) << log.toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);
    // The menu shows that the reopen arrived, even though it may have been sent while this program
    // was still starting.
    EXPECT_TRUE(XvfbServer::waitFor([&] { return popupsOf(server.display(), running.processId()) == 1; }))
        << log.toStdString();
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(running.exitCode(), 0);
}

// Puts a file that is no database where the store belongs. The program has to show one window, end
// with a failure code once that is dismissed, and leave the file's bytes alone.
TEST_F(ShellEndToEndTest, aLibraryThatCannotBeOpenedIsShownLeftAsItIsAndTheProgramStops)
{
    const QString store = Platform::Paths::storeFile();
    const QByteArray garbage("not a library, but maybe the user's only copy");
    {
        // The block closes the file, which writes out its buffered content before the program
        // starts.
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    QProcess running;
    start(running);
    // Unlike the snippet menu, this window is managed, so it appears in the window manager's list.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return windowsOf(server.display(), running.processId()) == 1; },
                                    std::chrono::seconds(20)))
        << log.toStdString();
    // xdotool sends the key to whichever window has the focus, so the program's window should be
    // active before Return is pressed.
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] { return activeProcess(server.display(), server.activeWindow()) == running.processId(); }));
    QProcess key;
    key.setProcessEnvironment(server.environment());
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(key.waitForFinished(10000));
    ASSERT_TRUE(running.waitForFinished(10000));
    // The failure code sets this end apart from the orderly exits with 0 in the other tests.
    EXPECT_EQ(running.exitCode(), EXIT_FAILURE);
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the whole content, so a store that was replaced, repaired or emptied would be
    // noticed.
    EXPECT_EQ(file.readAll(), garbage);
}

} // namespace
