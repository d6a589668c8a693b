// A new user's first start: on a fresh home the program opens its first-start window; the keys
// a person presses go through its pages and switch abbreviations on; "Finish" brings up the
// editor, and the example snippet's abbreviation typed into another application's text
// widget expands.
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

using QuilletTest::XvfbServer;

namespace {

enum : unsigned { kReturn = 36, kSpace = 65 };

using Follower = QuilletTest::FollowedProcess;

// The abbreviation of the library's "Example" snippet, read from the store as another reader would.
std::optional<QString> exampleAbbreviation(const QString& storeFile)
{
    sqlite3* db = nullptr;
    std::optional<QString> value;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const char* query = R"(SELECT "abbreviation" FROM "Snippet" WHERE "title" = 'Example')";
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class OnboardingEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // Nothing in the home yet: no library, no preferences.
        const QString home = folder.filePath(QStringLiteral("home"));
        const QString runtime = home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = server.environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        config = home + QStringLiteral("/config/Quillet/");
        store = home + QStringLiteral("/data/Quillet/private.sqlite");
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        XSetErrorHandler(ignoreXErrors);
        x = XOpenDisplay(server.display().toLocal8Bit().constData());
        ASSERT_TRUE(x);
        // The tray the program's icon docks in.
        tray = Follower::started(environment, "trayer", QProcess::ForwardedChannels,
                                 {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--widthtype"),
                                  QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(XvfbServer::waitFor(
            [&] { return XGetSelectionOwner(x, XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False)) != 0; },
            std::chrono::seconds(20)));
    }
    void TearDown() override
    {
        for (const QString& name : {QStringLiteral("Quillet.conf"), QStringLiteral("group.conf")}) {
            QFile file(config + name);
            if (HasFailure() && file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), file.readAll().constData());
        }
        if (HasFailure() && quillet) {
            quillet->read();
            for (const QByteArray& line : quillet->lines)
                std::fprintf(stderr, "quillet: %s\n", line.constData());
        }
        widget.reset();
        quillet.reset();
        tray.reset();
        if (x)
            XCloseDisplay(x);
    }
    qint64 activeWindowPid() { return QuilletTest::activeWindowPid(x); }
    bool shows(const QByteArray& title) { return QuilletTest::windowAreaOf(x, quillet->processId(), title).has_value(); }
    // Read from the file itself each time: a QSettings of this process could answer from its
    // cache of an earlier read.
    bool stored(const QString& file, const QString& key)
    {
        QFile preferences(config + file);
        if (!preferences.open(QIODevice::ReadOnly))
            return false;
        const QByteArray wanted = (key + QStringLiteral("=true")).toUtf8();
        return preferences.readAll().split('\n').contains(wanted);
    }

    QTemporaryDir folder;
    XvfbServer server;
    QProcessEnvironment environment;
    QString config;
    QString store;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    Display* x = nullptr;
    std::unique_ptr<Follower> tray;
    std::unique_ptr<Follower> quillet;
    std::unique_ptr<Follower> widget;
};

} // namespace

TEST_F(OnboardingEndToEndTest, aNewUserSwitchesAbbreviationsOnFinishesAndTheExampleExpandsInAnotherApplication)
{
    quillet = Follower::started(environment, QUILLET_BINARY, QProcess::MergedChannels, {});
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return shows("Welcome") && activeWindowPid() == quillet->processId(); }, std::chrono::seconds(30)))
        << "no first-start window in front";

    // Continue, Continue: the set-up page, whose first switch has the keyboard; Space turns
    // abbreviations on (auto-paste comes along).
    fixture->tap(kReturn);
    fixture->tap(kReturn);
    fixture->tap(kSpace);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return stored(QStringLiteral("group.conf"), QStringLiteral("AbbreviationsEnabled")); }))
        << "the abbreviations switch did not turn on";
    EXPECT_TRUE(XvfbServer::waitFor([&] { return stored(QStringLiteral("Quillet.conf"), QStringLiteral("AutoPasteEnabled")); }));
    EXPECT_FALSE(stored(QStringLiteral("Quillet.conf"), QStringLiteral("WelcomeViewHasBeenShown")));
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));

    fixture->tap(kReturn); // Finish
    ASSERT_TRUE(XvfbServer::waitFor([&] { return shows("Snippet Editor") && !shows("Welcome"); }))
        << "Finish did not bring the editor";
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return stored(QStringLiteral("Quillet.conf"), QStringLiteral("WelcomeViewHasBeenShown")); }));
    // A moment after Finish the empty library gets its example, shown in the editor.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return exampleAbbreviation(store) == QStringLiteral("exa"); }))
        << "no example snippet";

    widget = Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
    ASSERT_TRUE(fixture->typeText(QStringLiteral("exa ")));
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] {
            widget->read();
            return widget->lastText() == QStringLiteral("Example Snippet ");
        },
        std::chrono::seconds(20)))
        << widget->lastText().toStdString();
}
