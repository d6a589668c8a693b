// The preview window as a user meets it: opened on a snippet file, in front, closed with Escape
// typed on the keyboard, for a good file and for a damaged one.
#include "tests/Glancer/GlancerSamples.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Xlib last: its macros clash with the headers above.
#include <X11/Xlib.h>

using namespace QuilletTest;

namespace {

constexpr unsigned kEscape = 9;

class PreviewEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        QuilletTest::ignoreXErrors();
        display = XOpenDisplay(server.display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (preview.state() != QProcess::NotRunning) {
            preview.kill();
            preview.waitForFinished();
        }
        if (display)
            XCloseDisplay(display);
    }

    bool previewIsInFront()
    {
        const unsigned long active = server.activeWindow();
        return active && pidOfWindow(display, active) == preview.processId();
    }
    // Opens the window on the file, waits until it has the keyboard, and closes it with Escape.
    void openAndClose(const QString& path)
    {
        preview.setProcessEnvironment(server.environment());
        preview.start(QStringLiteral(QUILLET_PREVIEW), {path});
        ASSERT_TRUE(preview.waitForStarted());
        ASSERT_TRUE(XvfbServer::waitFor([&] { return previewIsInFront(); }));
        X11Fixture keyboard(server.display());
        ASSERT_TRUE(keyboard.isOpen());
        keyboard.tap(kEscape);
        // QProcess learns of the end only while it waits (or an event loop runs).
        ASSERT_TRUE(preview.waitForFinished(10000)) << preview.readAllStandardError().toStdString();
        EXPECT_EQ(preview.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(preview.exitCode(), 0);
    }

    XvfbServer server;
    Display* display = nullptr;
    QTemporaryDir folder;
    QProcess preview;
};

} // namespace

TEST_F(PreviewEndToEndTest, aSnippetFileOpensInFrontAndEscapeClosesIt)
{
    openAndClose(writeFile(folder, QStringLiteral("Greeting.quillet"),
                           snippetRecord(QStringLiteral("Greeting"), QStringLiteral("hi;"),
                                         rtfAt(15, "Hello %textfield:name=Who:default=:textfield% %cursor%"))
                               .toXml()));
}

TEST_F(PreviewEndToEndTest, aDamagedFileOpensItsReasonAndEscapeClosesIt)
{
    openAndClose(writeFile(folder, QStringLiteral("Damaged.quillet"), QByteArray("<plist><array/></plist>")));
}
