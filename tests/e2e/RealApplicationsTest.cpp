// Expansions into real programs of the desktop, typed by a second user at 30 ms per key: a GTK 3
// editor, a Qt 5 editor, a VTE terminal and xterm. What a program holds is read back from a file:
// editors save theirs (Ctrl+S), terminals run "cat > FILE".
#include "Platform/Defaults.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/SecondUser.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// X11 last: its macros clash with the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using QuilletTest::SecondUser;
using QuilletTest::X11Fixture;
using QuilletTest::XvfbServer;

namespace {

using namespace std::chrono_literals;

// X keycodes of the evdev keymap.
enum : unsigned { kCtrl = 37, kShift = 50, kS = 39, kV = 55, kReturn = 36, kPeriod = 60, kInsert = 118 };

struct Program {
    const char* name;
    const char* command;
    QStringList arguments; // "FILE" stands for the file it works on
    bool terminal;
    std::vector<unsigned> pasteKeys; // how its user pastes: modifiers, then the key
};

const Program kPrograms[] = {
    {"mousepad", "mousepad", {"FILE"}, false, {kCtrl, kV}},
    {"featherpad", "featherpad", {"FILE"}, false, {kCtrl, kV}},
    {"sakura", "sakura", {"-x", "sh -c 'exec cat > FILE'"}, true, {kCtrl, kShift, kV}},
    {"xterm", "xterm", {"-e", "sh", "-c", "exec cat > \"$0\"", "FILE"}, true, {kShift, kInsert}},
};

// Names the program in test output.
void PrintTo(const Program& program, std::ostream* os)
{
    *os << program.name;
}

constexpr char kSnippet[] = "Best regards,\nQuillet Tester";

// A helper whose lines are read as they come.
struct Lines : QuilletTest::HelperProcess {
    ~Lines() override { terminate(); }
    bool waitForLine(const QByteArray& wanted, std::chrono::milliseconds timeout = 20s)
    {
        return XvfbServer::waitFor(
            [&] {
                waitForReadyRead(5);
                while (canReadLine())
                    if (readLine().trimmed() == wanted)
                        seen.append(wanted);
                return seen.contains(wanted);
            },
            timeout);
    }
    QList<QByteArray> seen;
};

class RealApplications : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        keyboard = std::make_unique<X11Fixture>(server.display());
        ASSERT_TRUE(keyboard->isOpen());
        ASSERT_TRUE(home.isValid());
        display = XOpenDisplay(server.display().toLatin1().constData());
        ASSERT_TRUE(display);
        // A window that went away while we looked at it is no failure of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override
    {
        target.reset();
        earlierTarget.reset();
        host.reset();
        if (display)
            XCloseDisplay(display);
    }

    // The programs' settings stay in the test's own folders, and no session bus is looked for.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = server.environment();
        for (const char* folder :
             {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = QDir(home.path()).filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(folder), path);
        }
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }
    std::unique_ptr<Lines> start(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<Lines>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << program.toStdString();
        return process;
    }

    // The contents for a failure message, with line breaks and spaces made visible.
    std::string shownContents() const
    {
        return fileContents().replace('\n', "\\n\n").replace(' ', "\u00b7").toStdString();
    }
    QByteArray fileContents() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    // Presses the keys in order and lets them go in reverse.
    void chord(const std::vector<unsigned>& keys)
    {
        for (const unsigned key : keys)
            keyboard->press(key);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            keyboard->release(*key);
    }
    // The clipboard as xclip reads it: its targets, or the data of one.
    QByteArray xclip(const QString& target)
    {
        QProcess process;
        process.setProcessEnvironment(server.environment());
        process.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                QStringLiteral("clipboard"), QStringLiteral("-t"), target});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return "<nothing>";
        return process.readAllStandardOutput();
    }
    // What the program holds becomes the file's contents: an editor saves, now and then again
    // while the file is not yet as expected; a terminal's cat writes each line as it comes.
    // `saver`: the user who saves, so that the save waits behind an expansion as the user's keys
    // do; the test's own keyboard types past the program's hold, in between its keys.
    bool waitForDocument(const QByteArray& expected, std::chrono::milliseconds timeout = 15s,
                         SecondUser* saver = nullptr)
    {
        return waitForContents([&](const QByteArray& contents) { return contents == expected; }, timeout, saver);
    }
    // An editor is asked to save now and then; a terminal's file fills by itself.
    bool waitForContents(const std::function<bool(const QByteArray&)>& matches, std::chrono::milliseconds timeout,
                         SecondUser* saver = nullptr)
    {
        int polls = 0;
        return XvfbServer::waitFor(
            [&] {
                if (!program->terminal && polls++ % 50 == 0) {
                    if (!saver) {
                        chord({kCtrl, kS});
                    } else {
                        saver->press(kCtrl);
                        saver->press(kS);
                        saver->release(kS);
                        saver->release(kCtrl);
                    }
                }
                return matches(fileContents());
            },
            timeout);
    }

    // Whether the keyboard focus is the active window or a window inside it.
    bool focusIsInActiveWindow() const
    {
        const unsigned long active = server.activeWindow();
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        for (Window window = focus; active && window > PointerRoot;) {
            if (window == active)
                return true;
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, window, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            if (parent == root)
                return false;
            window = parent;
        }
        return false;
    }

    // The pid of the window that the window manager made active, or 0.
    long activePid() const
    {
        const unsigned long window = server.activeWindow();
        if (!window)
            return 0;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && count == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return pid;
    }

    // Starts the program on a file of its own and waits until what is typed into it arrives
    // there. A program opened before stays open behind it.
    void openTarget(const Program& opened)
    {
        program = &opened;
        file = QDir(home.path()).filePath(QString::fromLatin1(opened.name) + QStringLiteral(".txt"));
        earlierTarget = std::move(target);
        if (!opened.terminal) {
            QFile empty(file);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        QStringList arguments = opened.arguments;
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        target = start(QString::fromLatin1(opened.command), arguments);
        ASSERT_TRUE(XvfbServer::waitFor([&] { return activePid() == target->processId(); }, 20s))
            << "no window of " << opened.name;
        // The window manager marks the window active before it hands it the keyboard; keys
        // typed in between go nowhere.
        ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsInActiveWindow(); }, 20s))
            << "no keyboard focus in " << opened.name;
        // A probe line through the core keyboard, read back. It ends in a line break, as every
        // run does: some editors add one when they save a text without.
        probe = ".\n";
        // A terminal drops the keys typed before its pseudo-terminal is in place, and an editor
        // those typed before its text view takes them, which may be after its window has the
        // focus: the line is typed again while none has come whole. What came is the probe (a
        // lost "." may leave a bare line break before it).
        const auto whole = [&](const QByteArray& contents) {
            return contents.endsWith(probe) && contents.count('.') + contents.count('\n') == contents.size();
        };
        const auto probed = [&] { return whole(fileContents()); };
        for (int tries = 0; tries < 4 && !probed(); ++tries) {
            keyboard->tap(kPeriod);
            keyboard->tap(kReturn);
            waitForContents(whole, 5s);
        }
        ASSERT_TRUE(probed()) << shownContents();
        probe = fileContents();
    }
    // `kind` is "--snippet" for a plain snippet, "--formatted" for one written in HTML.
    void startHost(QStringList arguments, const QByteArray& snippet = kSnippet, const char* kind = "--snippet")
    {
        arguments << QString::fromLatin1(kind) << QStringLiteral("qqsig=") + QString::fromUtf8(snippet);
        host = start(QStringLiteral(QUILLET_EXPANSION_HOST), arguments);
        ASSERT_TRUE(host->waitForLine("ready"));
    }

    void typeIntoTheProgram(const Program& opened, bool migrated);

    XvfbServer server;
    QTemporaryDir home;
    const Program* program = nullptr; // the one in front, and the file it works on
    QString file;
    QByteArray probe; // what the readiness probe left in the document
    Display* display = nullptr;
    std::unique_ptr<X11Fixture> keyboard;
    std::unique_ptr<Lines> target;
    std::unique_ptr<Lines> earlierTarget;
    std::unique_ptr<Lines> host;
};

class RealApplicationsTest : public RealApplications, public testing::WithParamInterface<Program> {
protected:
    void openTarget() { RealApplications::openTarget(GetParam()); }
};

} // namespace

TEST_P(RealApplicationsTest, keysTypedOnFollowTheSnippetTwentyTimesInARowInBothModes)
{
    ASSERT_NO_FATAL_FAILURE(openTarget());
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady());
    ASSERT_TRUE(user.focusWhereTheCoreKeyboardIs());
    const QByteArray run = QByteArray(kSnippet) + " and then more words\n";
    QByteArray expected = probe;
    int expansions = 0;
    for (const char* mode : {"--delimiter", "--last-symbol"}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(
            startHost(QByteArray(mode) == "--last-symbol" ? QStringList{mode} : QStringList{}));
        for (int i = 1; i <= 20; ++i) {
            ASSERT_TRUE(user.type(QStringLiteral("qqsig and then more words\n"), 30ms));
            expected += run;
        }
        expansions += 20;
        EXPECT_TRUE(host->waitForLine("expanded 20"));
        // Every run, in order: the snippet, then exactly the words typed on.
        EXPECT_TRUE(waitForDocument(expected)) << shownContents();
        host.reset();
    }
}

TEST_P(RealApplicationsTest, theClipboardComesBackAsItWasEmptyOrWithItsOneTarget)
{
    ASSERT_NO_FATAL_FAILURE(openTarget());
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    ASSERT_NO_FATAL_FAILURE(startHost({}));
    const QByteArray line = QByteArray(kSnippet) + " \n";

    // Nothing was copied: nothing stays on the clipboard afterwards.
    ASSERT_EQ(xclip(QStringLiteral("TARGETS")), "<nothing>");
    ASSERT_TRUE(user.type(QStringLiteral("qqsig \n"), 30ms));
    // Saved only once the held Return is typed again: an editor that adds a last line break
    // when it saves would add one more otherwise.
    ASSERT_TRUE(host->waitForLine("expanded 1"));
    ASSERT_TRUE(waitForDocument(probe + line)) << shownContents();
    EXPECT_TRUE(XvfbServer::waitFor([&] { return xclip(QStringLiteral("TARGETS")) == "<nothing>"; }))
        << xclip(QStringLiteral("TARGETS")).toStdString();

    // An owner that offers UTF8_STRING alone gets exactly that back.
    QProcess owner;
    owner.setProcessEnvironment(server.environment());
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("UTF8_STRING"), QStringLiteral("-i")});
    ASSERT_TRUE(owner.waitForStarted(10000));
    owner.write("copied");
    owner.waitForBytesWritten(10000);
    owner.closeWriteChannel();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return xclip(QStringLiteral("UTF8_STRING")) == "copied"; }));
    const QByteArray targetsBefore = xclip(QStringLiteral("TARGETS"));
    ASSERT_TRUE(user.type(QStringLiteral("qqsig \n"), 30ms));
    ASSERT_TRUE(host->waitForLine("expanded 2"));
    ASSERT_TRUE(waitForDocument(probe + line + line)) << shownContents();
    EXPECT_TRUE(XvfbServer::waitFor([&] { return xclip(QStringLiteral("UTF8_STRING")) == "copied"; }));
    EXPECT_EQ(xclip(QStringLiteral("TARGETS")), targetsBefore);
    owner.kill();
    owner.waitForFinished(5000);
}

TEST_P(RealApplicationsTest, withAutoPasteOffTheSnippetWaitsToBePastedByHand)
{
    ASSERT_NO_FATAL_FAILURE(openTarget());
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    // The snippet ends the line itself: a terminal hands it to cat only then.
    const QByteArray snippet = QByteArray(kSnippet) + "\n";
    ASSERT_NO_FATAL_FAILURE(
        startHost({QStringLiteral("--auto-paste-off"), QStringLiteral("--remove-trigger")}, snippet));
    ASSERT_TRUE(user.type(QStringLiteral("qqsig "), 30ms));
    ASSERT_TRUE(host->waitForLine("expanded 1"));
    // Nothing was removed or pasted; the program's own paste key puts the snippet in.
    chord(GetParam().pasteKeys);
    EXPECT_TRUE(waitForDocument(probe + "qqsig" + snippet)) << shownContents();
}

// A second user types in one program, then in the next one that the window manager brought to
// the front; giving that user's keyboard its focus there makes the window manager drop its
// active window, while the keys go on arriving: they expand as in the first program.
TEST_F(RealApplications, aSecondUserTypesOnInOneProgramAfterAnother)
{
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady());
    const QByteArray run = QByteArray(kSnippet) + " and then more words\n";
    int expansions = 0;
    for (const Program& next : {kPrograms[0], kPrograms[1]}) {
        SCOPED_TRACE(next.name);
        ASSERT_NO_FATAL_FAILURE(openTarget(next));
        if (!host) {
            ASSERT_NO_FATAL_FAILURE(startHost({}));
        }
        ASSERT_TRUE(user.focusWhereTheCoreKeyboardIs());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(user.type(QStringLiteral("qqsig and then more words\n"), 30ms));
        expansions += 3;
        EXPECT_TRUE(host->waitForLine("expanded " + QByteArray::number(expansions)));
        EXPECT_TRUE(waitForDocument(probe + run + run + run)) << shownContents();
    }
}

TEST_P(RealApplicationsTest, aFormattedSnippetGoesInWithTheProgramsPasteKey)
{
    ASSERT_NO_FATAL_FAILURE(openTarget());
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    ASSERT_NO_FATAL_FAILURE(startHost({}, "<b>Best</b> regards, <i>Quillet</i> Tester", "--formatted"));
    ASSERT_TRUE(user.type(QStringLiteral("qqsig \n"), 30ms));
    ASSERT_TRUE(host->waitForLine("expanded 1"));
    // A terminal takes the plain text; a literal ^V or nothing at all would show here.
    EXPECT_TRUE(waitForDocument(probe + "Best regards, Quillet Tester \n")) << shownContents();
}

struct QuietReporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

// The program itself, with a formatted snippet in its library, typed into as soon as it
// watches the keyboard. `migrated`: a library of an earlier run, whose launch has no data
// repairs left to do; else a new user's, whose first launch repairs it while the user types.
void RealApplications::typeIntoTheProgram(const Program& opened, bool migrated)
{
    {
        QuietReporter reporter;
        Quillet::PersistenceController library(Quillet::PersistenceController::defaultLocations(), &reporter);
        ASSERT_TRUE(library.managedObjectContext());
        auto* snippet =
            library.managedObjectContext()->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        snippet->setCategory(library.createFolder({}));
        snippet->setAbbreviation(QStringLiteral("qqsig"));
        snippet->setFormatted(Quillet::SnippetType::formatted);
        QTextDocument text;
        text.setHtml(QStringLiteral("<b>Best</b> regards, <i>Quillet</i> Tester"));
        snippet->setTextFromAttributedString(Platform::AttributedString::fromTextDocument(text));
        ASSERT_TRUE(library.save());
    }
    const QProcessEnvironment env = environment();
    // No welcome window takes the keyboard, abbreviations are on.
    const QDir config(env.value(QStringLiteral("XDG_CONFIG_HOME")));
    ASSERT_TRUE(config.mkpath(QStringLiteral("Quillet")));
    Platform::Defaults standard(config.filePath(QStringLiteral("Quillet/Quillet.conf")));
    standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
    standard.setBool(QStringLiteral("AutoPasteEnabled"), true);
    if (migrated)
        for (const char* flag : {"HasMigratedToVersion23", "HasMigratedToVersion300g"})
            standard.setBool(QString::fromLatin1(flag), true);
    Platform::Defaults(config.filePath(QStringLiteral("Quillet/group.conf")))
        .setBool(QStringLiteral("AbbreviationsEnabled"), true);
    ASSERT_NO_FATAL_FAILURE(openTarget(opened));
    SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());

    Lines quillet;
    quillet.setProcessEnvironment(env);
    quillet.setProcessChannelMode(QProcess::MergedChannels);
    quillet.start(QStringLiteral(QUILLET_BINARY), {});
    QByteArray log;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            quillet.waitForReadyRead(5);
            log += quillet.readAll();
            return log.contains("Adding eventTap");
        },
        30s))
        << log.constData();
    ASSERT_TRUE(user.type(QStringLiteral("qqsig \n"), 30ms));
    // A terminal takes the plain text; a literal ^V or nothing at all would show here.
    const bool expanded = waitForDocument(probe + "Best regards, Quillet Tester \n", 15s, &user);
    while (!expanded && quillet.waitForReadyRead(200))
        log += quillet.readAll();
    EXPECT_TRUE(expanded) << shownContents() << "\nThe program's log:\n" << log.constData();
}

TEST_P(RealApplicationsTest, theProgramPastesAFormattedSnippetWithTheProgramsPasteKey)
{
    typeIntoTheProgram(GetParam(), true);
}

// The launch repairs a new user's library a quarter of a second in, while the first
// abbreviation is typed.
TEST_P(RealApplicationsTest, theFirstAbbreviationOfANewUserExpandsWhileTheLaunchRepairsTheLibrary)
{
    typeIntoTheProgram(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Programs, RealApplicationsTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& param) {
                             return std::string(param.param.name);
                         });
