// The settings window of the program itself beside a tray host: opened from the tray icon's
// menu, its "Enable Abbreviations" switch, clicked off, stops an abbreviation typed in another
// application's text widget from expanding; clicked on again, the abbreviation expands.
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

using QuilletTest::Band;
using QuilletTest::ScreenRect;
using QuilletTest::XvfbServer;

namespace {

enum : unsigned { kDown = 116, kUp = 111, kEnd = 115, kReturn = 36, kTab = 23, kControl = 37 };
constexpr unsigned leftButton = 1;

struct Reporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
    QString failure;
};

using Follower = QuilletTest::FollowedProcess;

class SettingsEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        const QString made = folder.filePath(QStringLiteral("made.sqlite"));
        {
            Reporter reporter;
            Quillet::PersistenceController controller({made, QString()}, &reporter);
            Platform::ManagedObjectContext* context = controller.managedObjectContext();
            ASSERT_TRUE(context) << reporter.failure.toStdString();
            auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
            snippet->setTitleIsCustom(true);
            snippet->setTitle(QStringLiteral("Thanks"));
            snippet->setAbbreviation(QStringLiteral("qqx"));
            snippet->setPlainText(QStringLiteral("Thank you"));
            ASSERT_TRUE(controller.save()) << reporter.failure.toStdString();
        }
        const QString home = folder.filePath(QStringLiteral("home"));
        environment = QuilletTest::ScaleLibrary::installCopy(made, home, true); // abbreviations on
        const QString store = home + QStringLiteral("/data/Quillet/private.sqlite");
        const QString copy = home + QStringLiteral("/data/Quillet/made.sqlite");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::rename(copy + suffix, store + suffix);
        groupConf = home + QStringLiteral("/config/Quillet/group.conf");
        QSettings(home + QStringLiteral("/config/Quillet/Quillet.conf"), QSettings::IniFormat)
            .setValue(QStringLiteral("WelcomeViewHasBeenShown"), true);

        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        const QProcessEnvironment display = server.environment();
        for (const QString& key : display.keys())
            if (!environment.contains(key))
                environment.insert(key, display.value(key));
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        QuilletTest::ignoreXErrors();
        x = XOpenDisplay(server.display().toLocal8Bit().constData());
        ASSERT_TRUE(x);
        tray = Follower::started(environment, "trayer", QProcess::ForwardedChannels,
                                 {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--widthtype"),
                                  QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(XvfbServer::waitFor(
            [&] { return XGetSelectionOwner(x, XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False)) != 0; },
            std::chrono::seconds(20)));
    }
    void TearDown() override
    {
        if (HasFailure() && x)
            QuilletTest::saveScreen(x, QStringLiteral("settings-e2e-failure"));
        if (HasFailure()) {
            QFile stored(groupConf);
            if (stored.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "group.conf: %s\n", stored.readAll().constData());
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

    void clickAt(int atX, int atY)
    {
        XTestFakeMotionEvent(x, -1, atX, atY, CurrentTime);
        XSync(x, False);
        fixture->click(leftButton);
    }
    void clickIn(const ScreenRect& area, int atX, int atY) { clickAt(area.x + atX, area.y + atY); }
    qint64 activeWindowPid() { return QuilletTest::activeWindowPid(x); }
    QList<Band> bands(const ScreenRect& area, const std::function<bool(int, int, int)>& passes,
                      int atLeast = 1)
    {
        return QuilletTest::bandsOf(x, area, passes, atLeast);
    }
    static bool isHighlight(int red, int, int blue) { return blue > 150 && blue - red > 80; }
    static bool isText(int red, int green, int blue) { return red + green + blue < 200; }
    static bool isWhite(int red, int green, int blue) { return red + green + blue >= 750; }
    int countLines(const QByteArray& text)
    {
        quillet->read();
        return int(std::count_if(quillet->lines.cbegin(), quillet->lines.cend(),
                                 [&](const QByteArray& line) { return line.contains(text); }));
    }
    bool widgetShows(const QString& expected)
    {
        return XvfbServer::waitFor(
            [&] {
                widget->read();
                return widget->lastText() == expected;
            },
            std::chrono::seconds(20));
    }
    // Read from the file itself: QSettings keeps a cache per file in this process and may answer
    // from an earlier read.
    bool storedAbbreviationsEnabled() const
    {
        QFile file(groupConf);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.trimmed().startsWith("AbbreviationsEnabled="))
                return line.trimmed().mid(int(qstrlen("AbbreviationsEnabled="))) == "true";
        return false;
    }

    // A click on the tray icon opens the snippet menu; Down marks a row, End the last one
    // ("Quit Quillet"), Up "Settings", whose submenu's last entry opens the settings window.
    std::optional<ScreenRect> openSettingsFromTheTray()
    {
        std::optional<ScreenRect> settings;
        const auto icon = QuilletTest::dockedWindowAreaOf(x, quillet->processId(), tray->processId());
        if (!icon)
            return settings;
        clickIn(*icon, icon->width / 2, icon->height / 2);
        if (!XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == 1; }))
            return settings;
        // The menu takes the keyboard a moment after it shows: Down until a row is marked. A
        // slow redraw can let one more Down in, so the next keys count from the end.
        // A marked row, not the thin frame of the focused search field: then the list has the keys.
        const auto marked = [&] {
            const auto menu = QuilletTest::popupAreaOf(x, quillet->processId());
            if (!menu)
                return false;
            const QList<Band> found = bands(*menu, isHighlight, menu->width / 2);
            return std::any_of(found.cbegin(), found.cend(),
                               [](const Band& band) { return band.bottom - band.top >= 8; });
        };
        bool hasKeyboard = false;
        for (int attempt = 0; attempt < 20 && !hasKeyboard; ++attempt) {
            fixture->tap(kDown);
            hasKeyboard = XvfbServer::waitFor(marked, std::chrono::milliseconds(500));
        }
        if (!hasKeyboard)
            return settings;
        fixture->tap(kEnd);
        fixture->tap(kUp);
        fixture->tap(kReturn);
        if (!XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == 2; }))
            return settings;
        fixture->tap(kUp); // from no entry to the last one, "Settings…"
        fixture->tap(kReturn);
        XvfbServer::waitFor(
            [&] {
                settings = QuilletTest::windowAreaOf(x, quillet->processId(), "Settings");
                return settings && activeWindowPid() == quillet->processId();
            },
            std::chrono::seconds(20));
        return settings;
    }
    // The settings window's first check box, once it shows `checked`: its indicator is the
    // first white square below the tab bar, and a checked one holds dark pixels. On the
    // general pane that is launch at login (off here), on the abbreviations pane "Enable
    // Abbreviations".
    std::optional<ScreenRect> firstCheckBox(bool checked)
    {
        const auto window = QuilletTest::windowAreaOf(x, quillet->processId(), "Settings");
        if (!window)
            return std::nullopt;
        const ScreenRect column{window->x + 28, window->y + 36, 24, 200};
        // Four white pixels a row: the check mark crosses the square.
        QList<Band> squares = bands(column, isWhite, 4);
        squares.removeIf([](const Band& band) { return band.bottom - band.top < 7; });
        if (squares.isEmpty())
            return std::nullopt;
        const ScreenRect box{column.x, column.y + squares.first().top, column.width,
                             squares.first().bottom - squares.first().top + 1};
        if (bands(box, isText).isEmpty() == checked)
            return std::nullopt;
        return box;
    }
    // Once the general pane is drawn, Ctrl+Tab goes to the next tab. The keys may come before
    // the window has given its keyboard focus to the tabs: like a person, the test presses
    // again until the abbreviations pane shows (the tabs go round).
    bool showTheAbbreviationsTab()
    {
        if (!XvfbServer::waitFor([&] { return firstCheckBox(false).has_value(); }))
            return false;
        for (int attempt = 0; attempt < 9; ++attempt) {
            fixture->press(kControl);
            fixture->tap(kTab);
            fixture->release(kControl);
            if (XvfbServer::waitFor([&] { return firstCheckBox(true).has_value(); }, std::chrono::seconds(1)))
                return true;
        }
        return false;
    }
    void clickEnableAbbreviations(bool checked)
    {
        std::optional<ScreenRect> box;
        ASSERT_TRUE(XvfbServer::waitFor([&] {
            box = firstCheckBox(checked);
            return box.has_value();
        })) << "the switch does not show " << (checked ? "on" : "off");
        clickIn(*box, box->width / 2, box->height / 2);
    }
    void typeInTheWidget(const QString& text)
    {
        const auto area = QuilletTest::windowAreaOf(x, widget->processId(), "Text widget");
        ASSERT_TRUE(area);
        clickIn(*area, area->width / 2, area->height / 2);
        ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
        ASSERT_TRUE(fixture->typeText(text));
    }

    QTemporaryDir folder;
    XvfbServer server;
    QProcessEnvironment environment;
    QString groupConf;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    Display* x = nullptr;
    std::unique_ptr<Follower> tray;
    std::unique_ptr<Follower> quillet;
    std::unique_ptr<Follower> widget;
};

} // namespace

TEST_F(SettingsEndToEndTest, theAbbreviationsSwitchClickedOffStopsExpansionInAnotherApplicationAndOnAgainRestoresIt)
{
    quillet = Follower::started(environment, QUILLET_BINARY, QProcess::MergedChannels, {});
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return QuilletTest::dockedWindowAreaOf(x, quillet->processId(), tray->processId()).has_value(); },
        std::chrono::seconds(30)))
        << "no icon in the tray";
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    widget = Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
    ASSERT_TRUE(fixture->typeText(QStringLiteral("qqx ")));
    ASSERT_TRUE(widgetShows(QStringLiteral("Thank you "))) << widget->lastText().toStdString();

    ASSERT_TRUE(openSettingsFromTheTray()) << "no settings window";
    ASSERT_TRUE(showTheAbbreviationsTab()) << "the abbreviations tab did not show";
    ASSERT_NO_FATAL_FAILURE(clickEnableAbbreviations(true));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !storedAbbreviationsEnabled(); })) << "the switch stayed on";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return countLines("Removing eventTap") == 1; }));

    ASSERT_NO_FATAL_FAILURE(typeInTheWidget(QStringLiteral("qqx ")));
    EXPECT_TRUE(widgetShows(QStringLiteral("Thank you qqx "))) << widget->lastText().toStdString();

    // The settings window comes to the front again through the tray, still on its tab.
    ASSERT_TRUE(openSettingsFromTheTray()) << "no settings window";
    ASSERT_NO_FATAL_FAILURE(clickEnableAbbreviations(false));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return storedAbbreviationsEnabled(); })) << "the switch stayed off";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return countLines("Adding eventTap") == 2; }));

    ASSERT_NO_FATAL_FAILURE(typeInTheWidget(QStringLiteral("qqx ")));
    EXPECT_TRUE(widgetShows(QStringLiteral("Thank you qqx Thank you "))) << widget->lastText().toStdString();
}
