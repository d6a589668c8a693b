/*
 * Checks how several starts of the program settle on one through a socket path, and which file
 * paths are accepted on the way. The first test keeps all instances in its own process and spies
 * on their signals. The others launch the probe program as real processes and read its role and
 * its "reopen" lines from the output, which a Start object gathers for as long as it lives. Every
 * socket lies in a temporary folder of its own, so the cases do not meet each other.
 */
#include "Quillet/App/SingleInstance.h"

#include "Quillet/App/OpenedFiles.h"
#include "tests/support/StderrCapture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Quillet;

namespace {

// The size is set with resize rather than by writing content, so even a file beyond the accepted
// maximum costs little to make. Failures are EXPECTs because an ASSERT cannot return from a
// function with a result.
QString touch(const QDir& folder, const QString& name, qint64 size = 10)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
}

TEST(SingleInstance, aSecondStartHandsItsFilesInOrderAndAReopen)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString socket = dir.filePath(QStringLiteral("quillet.socket"));
    SingleInstance running(socket);
    ASSERT_EQ(running.claim({}), SingleInstance::Role::Running);
    running.acceptLaterStarts();
    QSignalSpy files(&running, &SingleInstance::filesOpened);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);

    // The names are handed over as b before a, so a receiver that sorted them would be noticed.
    const QString second = touch(dir, QStringLiteral("b.quillet"));
    const QString first = touch(dir, QStringLiteral("a.csv"));
    SingleInstance later(socket);
    // /etc/passwd is absolute but has no snippet file's extension. It is dropped without spoiling
    // the hand-over of the other two.
    ASSERT_EQ(later.claim({second, first, QStringLiteral("/etc/passwd")}), SingleInstance::Role::HandedOver);
    // The spy's wait counts signals emitted while it waits, so the files have to arrive through
    // the event loop after claim has returned.
    ASSERT_TRUE(files.wait(5000));
    EXPECT_EQ(files.first().first().toStringList(), (QStringList{second, first}));

    SingleInstance again(socket);
    // A start without files is announced as a reopen, on a signal separate from the one for files.
    ASSERT_EQ(again.claim({}), SingleInstance::Role::HandedOver);
    EXPECT_TRUE(reopens.wait(5000));
}

// A start of its own process: its role is its first line of output.
struct Start {
    explicit Start(const QString& socket, const QStringList& more = {})
    {
        // Merging puts the probe's error output into the same text as its role, so that a search
        // of output finds logged messages too.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QUILLET_SINGLE_INSTANCE_PROBE), QStringList{socket} + more);
    }
    ~Start()
    {
        // The end of input makes the probe's read return 0, which quits its event loop. It is
        // killed only when that takes longer than 5 s, and the second wait then collects the ended
        // process.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    // Counts in everything gathered so far, so text that came before the call counts as well:
    // waiting for two "reopen" lines succeeds at once if both are there already. After 20 s
    // without enough of them the result is false.
    bool waitFor(const QByteArray& text, int count = 1)
    {
        const QDeadlineTimer deadline(20000);
        while (output.count(text) < count && !deadline.hasExpired()) {
            process.waitForReadyRead(20);
            output += process.readAll();
        }
        return output.count(text) >= count;
    }
    QByteArray role()
    {
        // Any finished line ends the wait. The names are then looked up with their line end, and
        // output that matches none is returned whole, so that a failed comparison shows what was
        // printed.
        waitFor("\n");
        for (const char* role : {"running", "handed over", "unanswered"})
            if (output.contains(QByteArray(role) + '\n'))
                return role;
        return output;
    }
    QProcess process;
    QByteArray output;
};

// The braces zero the whole structure, and that supplies the zero byte behind the copied path. The
// encoded path therefore has to be shorter than sun_path.
sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return address;
}

// A socket file that nobody listens on any more, as a run that was killed leaves it.
void leaveStaleSocket(const QString& path)
{
    const sockaddr_un address = addressOf(path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file and closing the descriptor does not remove it. Since listen was
    // not called, a later connect finds the file but is refused.
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

TEST(SingleInstance, startsCloseTogetherLeaveExactlyOneProgram)
{
    enum class Existing { None, Stale, Live };
    // Three states of the socket file times three gaps between the starts give nine runs, each in
    // a fresh folder.
    for (const Existing existing : {Existing::None, Existing::Stale, Existing::Live}) {
        for (const int delayMs : {0, 5, 20}) {
            SCOPED_TRACE(testing::Message()
                         << "existing socket " << int(existing) << ", " << delayMs << " ms");
            QTemporaryDir folder;
            const QString socket = QDir(folder.path()).filePath(QStringLiteral("quillet.socket"));
            std::vector<std::unique_ptr<Start>> starts;
            if (existing == Existing::Stale)
                leaveStaleSocket(socket);
            if (existing == Existing::Live) {
                starts.push_back(std::make_unique<Start>(socket));
                // Waiting for the role makes sure that this program holds the socket before the
                // other two start.
                ASSERT_EQ(starts.back()->role(), "running");
            }
            starts.push_back(std::make_unique<Start>(socket));
            QThread::msleep(delayMs); // the input of the case: how far apart the two starts are
            starts.push_back(std::make_unique<Start>(socket));

            Start* running = nullptr;
            int handedOver = 0;
            // Any of the starts may win when they come close together, so the winner is found by
            // its role and not by its place in the list.
            for (const auto& start : starts) {
                const QByteArray role = start->role();
                if (role == "running") {
                    EXPECT_EQ(running, nullptr) << "a second program runs";
                    running = start.get();
                } else {
                    EXPECT_EQ(role, "handed over");
                    ++handedOver;
                }
            }
            ASSERT_NE(running, nullptr);
            // With a live program there are three starts, so two must hand over; in the other
            // states there are two starts and one hands over.
            EXPECT_EQ(handedOver, int(starts.size()) - 1);
            // Every hand-over has to show up as a reopen, including one made during the 30 ms in
            // which the running probe does not yet accept later starts.
            EXPECT_TRUE(running->waitFor("reopen\n", handedOver)) << running->output.constData();
        }
    }
}

TEST(SingleInstance, aFailedAcceptKeepsListeningForTheNextStart)
{
    QTemporaryDir folder;
    const QString socket = QDir(folder.path()).filePath(QStringLiteral("quillet.socket"));
    // Few descriptors: held connections soon make its accept fail.
    Start running(socket, {QStringLiteral("24")});
    ASSERT_EQ(running.role(), "running");

    const sockaddr_un address = addressOf(socket);
    std::vector<int> held;
    for (int i = 0; i < 60; ++i) {
        // 60 connections against a limit of 24 descriptors use up what the probe can accept.
        // Without SOCK_NONBLOCK a connect could block this test once the probe's queue is full.
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        held.push_back(descriptor);
    }
    const QDeadlineTimer deadline(20000);
    // The loop also ends when the socket file disappears. That is the failure the check after it
    // reports, and waiting out the 20 s would hide it behind the deadline.
    while (!running.output.contains("#sglaccept") && QFile::exists(socket) && !deadline.hasExpired()) {
        running.process.waitForReadyRead(20);
        running.output += running.process.readAll();
    }
    ASSERT_FALSE(deadline.hasExpired()) << "the accept never failed";
    EXPECT_TRUE(QFile::exists(socket));
    // The held connections are given up so that the probe can get descriptors back; the next start
    // then has to reach the same program.
    for (const int descriptor : held)
        ::close(descriptor);

    Start later(socket);
    EXPECT_EQ(later.role(), "handed over");
    EXPECT_TRUE(running.waitFor("reopen\n")) << running.output.constData();
}

TEST(OpenedFiles, onlyAbsoluteRegularSnippetFilesOfBoundedSizeAreKept)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString good = touch(dir, QStringLiteral("good.quillet"));
    const QString upper = touch(dir, QStringLiteral("Upper.TEXTEXPANDER"));
    const QString script = touch(dir, QStringLiteral("run.sh"));
    // One byte above the limit, the smallest size that must be refused.
    const QString big = touch(dir, QStringLiteral("big.csv"), OpenedFiles::maximumFileSize + 1);
    // The folder carries an accepted extension, so its kind alone is the ground for refusing it.
    // The case with dot segments passes through it too.
    dir.mkdir(QStringLiteral("folder.quillet"));
    QFile::link(good, dir.filePath(QStringLiteral("link.quillet")));

    struct Case {
        const char* name;
        QString path;
        QString kept; // empty: refused
    };
    const Case cases[] = {
        {"a snippet file", good, good},
        {"a known extension in capitals", upper, upper},
        {"a link resolves to its file", dir.filePath(QStringLiteral("link.quillet")), good},
        {"dot segments are resolved", dir.filePath(QStringLiteral("folder.quillet/../good.quillet")), good},
        {"relative", QStringLiteral("good.quillet"), {}},
        {"another kind of file", script, {}},
        {"too large", big, {}},
        {"a folder", dir.filePath(QStringLiteral("folder.quillet")), {}},
        {"missing", dir.filePath(QStringLiteral("missing.quillet")), {}},
        {"a device", QStringLiteral("/dev/null"), {}},
    };
    QuilletTest::StderrCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each path is given alone, so a refusal shows as an empty list. An accepted path comes
        // back resolved: the link yields good.quillet, not its own name.
        EXPECT_EQ(OpenedFiles::accepted({c.path}), c.kept.isEmpty() ? QStringList() : QStringList{c.kept});
    }
    // The same file named twice is kept once.
    EXPECT_EQ(OpenedFiles::accepted({good, good}), QStringList{good});
    // A relative name is joined to the given folder, a file URL becomes a plain path and an
    // absolute path stays as it is. The test creates none of these files, so their existence must
    // not matter here.
    EXPECT_EQ(
        OpenedFiles::absolutePaths({QStringLiteral("x.quillet"), QStringLiteral("file:///tmp/y.quillet"),
                                    QStringLiteral("/abs/z.csv")},
                                   QStringLiteral("/home/u")),
        (QStringList{QStringLiteral("/home/u/x.quillet"), QStringLiteral("/tmp/y.quillet"),
                     QStringLiteral("/abs/z.csv")}));
}

} // namespace
