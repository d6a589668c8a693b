/*
 * Checks that debugLog() writes to stderr only while debug mode is on, and that arguments go into
 * the message as plain data. Each test has its own settings files and reads the output through a
 * capture.
 */
#include "Quillet/Library/DebugLog.h"

#include "tests/Preferences/SettingsTestSupport.h"

#include "Platform/Log.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;

TEST(DebugLog, writesOnlyInDebugModeAndNeverReadsDataAsAFormat)
{
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    {
        // This capture ends with its block, before the next one begins.
        QuilletTest::StderrCapture capture;
        debugLog(*settings, QStringLiteral("hidden %@"), QStringLiteral("x"));
        debugLog(*settings, QStringLiteral("hidden"));
        EXPECT_TRUE(capture.text().isEmpty());
    }
    settings->setDebugModeEnabled(true);
    QuilletTest::StderrCapture capture;
    debugLog(*settings, QStringLiteral("title with %@ and 100%"));
    // The %d comes in through an argument and has to be written as it stands, not read as a
    // further placeholder.
    debugLog(*settings, QStringLiteral("ERROR: #efwewfd - %@"), QStringLiteral("broken file %d"));
    const QString text = capture.text();
    EXPECT_TRUE(text.contains(QStringLiteral("] title with %@ and 100%\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("] ERROR: #efwewfd - broken file %d\n"))) << text.toStdString();
}

TEST(DebugLog, privateValuesAreNeverWritten)
{
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    settings->setDebugModeEnabled(true);
    QuilletTest::StderrCapture capture;
    // Only the wrapped value is replaced. The text around it stays, so the line still tells where
    // it came from.
    debugLog(*settings, QStringLiteral("buffer: %@"), QVariant::fromValue(Platform::Private{QStringLiteral("s3cret")}));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(capture.text().contains(QStringLiteral("buffer: <private>")));
}
