// The clipboard on a real X server, as other X clients see it: the targets a snippet is offered
// under, the user's contents put back exactly, and who counts as the target that read them.
#include "tests/e2e/HelperProcess.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// X11 headers last: their macros clash with Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using QuilletTest::XvfbServer;

namespace {

using QuilletTest::HelperProcess;

// One finished run of xclip. Callers tell success by an exit code of 0, so the starting value of
// -1 cannot be mistaken for it.
struct XclipAnswer {
    int exitCode = -1;
    QByteArray output;
};

// A clipboard manager as desktops run one: asked to save the clipboard (SAVE_TARGETS), it reads
// the text from the owner and then answers.
class FakeClipboardManager {
public:
    // Opens a connection of its own, so the X server sees a client apart from the helper
    // processes. The window is never mapped; it exists to own the manager selection and to receive
    // converted data.
    explicit FakeClipboardManager(const QString& display)
        : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
    {
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, atom("CLIPBOARD_MANAGER"), m_window, CurrentTime);
        // Waits until the server has handled the requests above, so a program started or told to
        // quit after this finds the manager in place.
        XSync(m_display, False);
    }
    ~FakeClipboardManager()
    {
        // Destroying the owner window also gives up CLIPBOARD_MANAGER.
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    bool ownsItsSelection() { return XGetSelectionOwner(m_display, atom("CLIPBOARD_MANAGER")) == m_window; }

    // Serves the next request to save; answers the text it saved, or nothing in time.
    std::optional<QByteArray> serveSaveRequest()
    {
        // The first SelectionRequest decides: one for another target than SAVE_TARGETS ends the
        // call with nothing and is left unanswered.
        XEvent request;
        if (!next(SelectionRequest, &request) || request.xselectionrequest.target != atom("SAVE_TARGETS"))
            return std::nullopt;
        // Asks the clipboard's owner to put its text into the SAVED property of the manager's
        // window. This comes before the answer to the save request, because the requester may quit
        // as soon as it is answered and take the contents with it.
        XConvertSelection(m_display, atom("CLIPBOARD"), atom("UTF8_STRING"), atom("SAVED"), m_window,
                          CurrentTime);
        XEvent converted;
        // A property of None is how an owner refuses a conversion.
        if (!next(SelectionNotify, &converted) || converted.xselection.property == None)
            return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        // The length counts 32-bit units, so 1 << 20 allows 4 MiB in one read. True deletes the
        // property once it has been read to its end.
        XGetWindowProperty(m_display, m_window, atom("SAVED"), 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &items, &after, &value);
        // The bytes are copied here, so Xlib's buffer can be freed right after. For 8-bit text the
        // item count is the byte count: "kept" gives 4.
        const QByteArray saved(reinterpret_cast<const char*>(value), value ? int(items) : 0);
        XFree(value);
        // The reply repeats the request's own fields so that the requester can match it. A
        // property other than None reports success.
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.xselectionrequest.requestor;
        answer.xselection.selection = request.xselectionrequest.selection;
        answer.xselection.target = request.xselectionrequest.target;
        answer.xselection.property = request.xselectionrequest.property;
        answer.xselection.time = request.xselectionrequest.time;
        XSendEvent(m_display, answer.xselection.requestor, False, NoEventMask, &answer);
        // XSendEvent only queues the event. Without the flush it could stay in Xlib's buffer while
        // the test goes on to wait for the requester.
        XFlush(m_display);
        return saved;
    }

private:
    // False creates the atom if no client has named it yet, so the order in which programs start
    // does not matter.
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }
    // Waits up to 10 seconds for an event of one type and throws away others that arrive before
    // it. XPending also sends out queued requests, which is why XConvertSelection needs no flush
    // of its own, and it keeps XNextEvent from blocking past the time limit.
    bool next(int type, XEvent* event)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            while (XPending(m_display)) {
                XNextEvent(m_display, event);
                if (event->type == type)
                    return true;
            }
            QThread::msleep(5);
        }
        return false;
    }

    Display* m_display;
    Window m_window = 0;
};

// googletest builds a new fixture for each test, so each one has its own X server and starts with
// selections that nobody owns.
class ClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // One helper program plays the different parts; its first argument picks one, such as "own",
    // "expand" or "target".
    std::unique_ptr<HelperProcess> startHelper(const QStringList& arguments)
    {
        auto process =
            QuilletTest::startHelperProcess(server, QStringLiteral(QUILLET_CLIPBOARD_HELPER), arguments);
        EXPECT_EQ(process->state(), QProcess::Running);
        return process;
    }
    // Returns the first line that starts with the prefix, trimmed, and drops the lines before it.
    // If the process ends or time runs out, the last line read comes back instead, or an empty
    // one, so callers must check the result.
    static QByteArray waitForLine(QProcess& process, const QByteArray& prefix)
    {
        QByteArray line;
        XvfbServer::waitFor([&] {
            // Takes in output for up to 50 ms per round; canReadLine then leaves a half-received
            // line in the buffer for the next one.
            process.waitForReadyRead(50);
            while (process.canReadLine()) {
                line = process.readLine().trimmed();
                if (line.startsWith(prefix))
                    return true;
            }
            // A helper that has ended writes no more, so there is no point in waiting out the time
            // limit.
            return process.state() == QProcess::NotRunning;
        });
        return line;
    }
    // The newline ends the command. The write is sent while waitForLine waits, so a command whose
    // reply depends on work in this thread must not go through here.
    QByteArray ask(QProcess& process, const QByteArray& command, const QByteArray& answer)
    {
        process.write(command + '\n');
        return waitForLine(process, answer);
    }
    // A map sorts by format name, so it cannot show the order of the targets; contents() keeps
    // that.
    QMap<QString, QByteArray> dump()
    {
        return QuilletTest::dumpClipboard(server, QStringLiteral(QUILLET_CLIPBOARD_HELPER));
    }

    // xclip reads as a plain Xlib client; it asks for one target by its X11 name.
    XclipAnswer xclip(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(server.environment());
        process.start(QStringLiteral("xclip"), arguments);
        process.waitForFinished(20000);
        // A crash becomes -1, whatever exit code came with it.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput()};
    }
    // A failed run gives an empty list, which is also how a selection without an owner looks to
    // the tests.
    QStringList targets(const QString& selection = QStringLiteral("clipboard"))
    {
        const XclipAnswer answer = xclip({QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), QStringLiteral("TARGETS")});
        return answer.exitCode == 0 ? QString::fromUtf8(answer.output).split(u'\n', Qt::SkipEmptyParts)
                                    : QStringList();
    }
    // The exit code is dropped: a target that is refused reads as empty bytes.
    QByteArray read(const QString& target, const QString& selection = QStringLiteral("clipboard"))
    {
        return xclip({QStringLiteral("-o"), QStringLiteral("-selection"), selection, QStringLiteral("-t"),
                      target})
            .output;
    }
    // Every data target with its bytes, in the order they are listed.
    QList<std::pair<QString, QByteArray>> contents()
    {
        // These targets belong to the selection protocol and carry no user data. TIMESTAMP tells
        // when the owner took the selection, so it would differ after a restore even if the
        // contents were the same.
        static const QStringList protocol{QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"),
                                          QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS")};
        QList<std::pair<QString, QByteArray>> all;
        for (const QString& target : targets())
            if (!protocol.contains(target))
                all.append({target, read(target)});
        return all;
    }
    // An owner that offers one target only, as xclip does, until the test ends.
    std::unique_ptr<HelperProcess> ownWithXclip(const QByteArray& text, const QString& selection,
                                                const QString& target = QStringLiteral("UTF8_STRING"))
    {
        // With -quiet xclip stays in the foreground; otherwise it would fork into the background
        // and this process object would no longer hold the owner.
        auto process = std::make_unique<HelperProcess>();
        process->setProcessEnvironment(server.environment());
        process->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection,
                        QStringLiteral("-t"), target, QStringLiteral("-i")});
        process->waitForStarted(10000);
        process->write(text);
        process->waitForBytesWritten(10000);
        // xclip reads its input to the end before it takes the selection, so the channel has to be
        // closed.
        process->closeWriteChannel();
        // A started process is not yet an owner. Reading the text back makes sure that what the
        // test does next meets these contents.
        EXPECT_TRUE(XvfbServer::waitFor([&] { return read(target, selection) == text; }));
        return process;
    }

    // Helpers are locals of the test bodies, so they are destroyed before the server they connect
    // to.
    XvfbServer server;
};

TEST_F(ClipboardTest, aSnippetIsOfferedUnderEveryTextTargetAndTheRichContentsComeBackExactly)
{
    const std::unique_ptr<HelperProcess> owner = startHelper({QStringLiteral("own")});
    ASSERT_EQ(waitForLine(*owner, "ready"), QByteArrayLiteral("ready"));
    const QStringList targetsBefore = targets();
    const auto before = contents();
    // Guards against a comparison that proves nothing: two empty lists would be equal too.
    ASSERT_GE(before.size(), 5);
    ASSERT_TRUE(targetsBefore.contains(QStringLiteral("image/png")));
    // All 614400 bytes must arrive before the expansion, so that a short value afterwards points
    // to the restore.
    ASSERT_EQ(read(QStringLiteral("application/x-vendor-large")).size(), 600 * 1024);

    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));
    const QStringList during = targets();
    // The snippet is plain ASCII, so its bytes are the same under the UTF-8 and the Latin-1 names.
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}) {
        EXPECT_TRUE(during.contains(QLatin1String(target))) << target;
        EXPECT_EQ(read(QLatin1String(target)), QByteArrayLiteral("snippet")) << target;
    }
    EXPECT_TRUE(during.contains(QStringLiteral("org.nspasteboard.TransientType")));
    EXPECT_EQ(read(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_EQ(dump().value(QStringLiteral("text/plain")), QByteArrayLiteral("snippet")); // as Qt reads it

    EXPECT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    EXPECT_EQ(targets(), targetsBefore); // no marker, nothing added, in the same order
    EXPECT_EQ(contents(), before);       // byte for byte
}

TEST_F(ClipboardTest, anOwnerOfferingOneTargetGetsExactlyThatBack)
{
    // The literal is split because "e" is a hex digit and would be read as part of the \x9f
    // escape. The text is 7 bytes long, and its non-ASCII letters would show any change of
    // encoding.
    const std::unique_ptr<HelperProcess> owner = ownWithXclip("Gr\xc3\xbc\xc3\x9f"
                                                              "e",
                                                              QStringLiteral("clipboard"));
    const QStringList targetsBefore = targets();
    ASSERT_EQ(targetsBefore.size(), 2) << targetsBefore.join(u' ').toStdString(); // TARGETS, UTF8_STRING

    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    // One data target was there, and the helper reports 1; with an empty clipboard it reports 0.
    ASSERT_EQ(waitForLine(*expander, "written"), QByteArrayLiteral("written 1"));
    EXPECT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    EXPECT_EQ(targets(), targetsBefore);
    EXPECT_EQ(read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("Gr\xc3\xbc\xc3\x9f"
                                                                     "e"));
}

TEST_F(ClipboardTest, whatWasCopiedInThisProgramItselfIsSavedToo)
{
    // No other owner runs here: the earlier contents come from the expander process itself.
    const std::unique_ptr<HelperProcess> expander =
        startHelper({QStringLiteral("expand"), QStringLiteral("copied-here")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));
    EXPECT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    for (const char* target : {"UTF8_STRING", "text/plain", "STRING"})
        EXPECT_EQ(read(QLatin1String(target)), QByteArrayLiteral("copied here")) << target;
}

TEST_F(ClipboardTest, theUsersContentsPassToTheClipboardManagerWhenTheProgramQuits)
{
    const std::unique_ptr<HelperProcess> owner = ownWithXclip("kept", QStringLiteral("clipboard"));
    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));
    ASSERT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    // The manager appears only after the restore, so the request it serves can come only from the
    // quit.
    FakeClipboardManager manager(server.display());
    ASSERT_TRUE(manager.ownsItsSelection());
    expander->closeWriteChannel(); // the program quits
    // The expander owns the clipboard and must still answer the manager's read while it is
    // quitting; only then can it finish.
    EXPECT_EQ(manager.serveSaveRequest(), std::optional<QByteArray>(QByteArrayLiteral("kept")));
    EXPECT_TRUE(expander->waitForFinished(10000));
}

// Contents put back are served by this program, which may crash: a running manager gets them at
// once, not only at the quit.
TEST_F(ClipboardTest, theUsersContentsPassToARunningClipboardManagerWhenTheyArePutBack)
{
    const std::unique_ptr<HelperProcess> owner = ownWithXclip("kept", QStringLiteral("clipboard"));
    // Here the manager is in place before the expander starts, so the restore itself can find it.
    FakeClipboardManager manager(server.display());
    ASSERT_TRUE(manager.ownsItsSelection());
    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));
    // Not sent with ask(), which would wait for "restored" while the save request waits for this
    // same thread to serve it.
    expander->write("restore\n");
    // Nothing handles the pipe during serveSaveRequest, so the command has to be sent out
    // completely first.
    ASSERT_TRUE(expander->waitForBytesWritten(10000));
    EXPECT_EQ(manager.serveSaveRequest(), std::optional<QByteArray>(QByteArrayLiteral("kept")));
    EXPECT_EQ(waitForLine(*expander, "restored"), QByteArrayLiteral("restored"));
    // Still running, so the contents were not handed over by a quit.
    EXPECT_EQ(expander->state(), QProcess::Running);
}

TEST_F(ClipboardTest, anEmptyClipboardIsGivenBackEmpty)
{
    ASSERT_TRUE(targets().isEmpty());
    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_EQ(waitForLine(*expander, "written"), QByteArrayLiteral("written 0"));
    ASSERT_EQ(read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("snippet"));
    EXPECT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    EXPECT_TRUE(targets().isEmpty());
    // targets() is also empty for an owner that lists nothing, so a plain read has to fail as
    // well.
    EXPECT_NE(
        xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}).exitCode, 0);
}

TEST_F(ClipboardTest, thePrimarySelectionIsOfferedAndPutBack)
{
    const std::unique_ptr<HelperProcess> owner = ownWithXclip("selected words", QStringLiteral("primary"));
    const std::unique_ptr<HelperProcess> expander =
        startHelper({QStringLiteral("expand"), QStringLiteral("primary")});
    ASSERT_EQ(waitForLine(*expander, "written"), QByteArrayLiteral("written 1"));
    EXPECT_EQ(read(QStringLiteral("STRING"), QStringLiteral("primary")), QByteArrayLiteral("snippet"));
    EXPECT_TRUE(targets().isEmpty()); // the clipboard is not touched
    EXPECT_EQ(ask(*expander, "restore", "restored"), QByteArrayLiteral("restored"));
    EXPECT_EQ(read(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")),
              QByteArrayLiteral("selected words"));
}

TEST_F(ClipboardTest, onlyAReadByTheWindowInFrontCountsAsTheTargetsRead)
{
    const std::unique_ptr<HelperProcess> target = startHelper({QStringLiteral("target")});
    ASSERT_EQ(waitForLine(*target, "ready"), QByteArrayLiteral("ready"));
    // A window must be in front before the snippet is written, or there would be no target whose
    // reads could count.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return server.activeWindow() != 0; }));
    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));

    // A clipboard manager reads every change; it is another client.
    ASSERT_EQ(read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("snippet"));
    EXPECT_EQ(ask(*expander, "status", "reads"), QByteArrayLiteral("reads 0"));
    // Nor is this program itself, whose own toolkit is served while its main thread waits.
    EXPECT_EQ(ask(*expander, "selfread", "self"), QByteArrayLiteral("self snippet"));
    EXPECT_EQ(ask(*expander, "status", "reads"), QByteArrayLiteral("reads 0"));

    EXPECT_EQ(ask(*target, "paste", "pasted"), QByteArrayLiteral("pasted snippet"));
    // The read reaches the main thread a moment after the target was served.
    QByteArray reads;
    // Asks again until the count leaves 0. If it never does, the last answer stays "reads 0" and
    // the check below fails; a count of 2 fails it too.
    XvfbServer::waitFor([&] { return (reads = ask(*expander, "status", "reads")) != "reads 0"; });
    EXPECT_EQ(reads, QByteArrayLiteral("reads 1"));
}

TEST_F(ClipboardTest, aCopyMadeDuringTheExpansionIsNotOverwritten)
{
    const std::unique_ptr<HelperProcess> owner = startHelper({QStringLiteral("own")});
    ASSERT_EQ(waitForLine(*owner, "ready"), QByteArrayLiteral("ready"));
    const std::unique_ptr<HelperProcess> expander = startHelper({QStringLiteral("expand")});
    ASSERT_TRUE(waitForLine(*expander, "written").startsWith("written"));

    const std::unique_ptr<HelperProcess> other =
        startHelper({QStringLiteral("own"), QStringLiteral("other")});
    ASSERT_EQ(waitForLine(*other, "ready"), QByteArrayLiteral("ready"));
    // Makes sure the second owner has really replaced the snippet before the restore is tried.
    ASSERT_EQ(dump().value(QStringLiteral("text/plain;charset=utf-8")),
              QByteArrayLiteral("copied meanwhile"));
    EXPECT_TRUE(ask(*expander, "restore", "refused").startsWith("refused"));
    // Read once more, since a refusal that had still changed the clipboard would pass the line
    // above.
    EXPECT_EQ(dump().value(QStringLiteral("text/plain;charset=utf-8")),
              QByteArrayLiteral("copied meanwhile"));
}

} // namespace
