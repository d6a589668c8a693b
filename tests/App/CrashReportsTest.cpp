// Crash reports: written by the handler of a crashing process, offered at the next start.
#include "Platform/CrashReports/CrashHandler.h"
#include "Platform/Defaults.h"
#include "Quillet/App/CrashReporterAC.h"
#include "Quillet/App/CrashReporterModel.h"
#include "Quillet/App/CrashReporterView.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// A file that cannot be opened gives empty bytes, so a comparison with real text fails instead of
// stopping the test.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CrashReports : public ::testing::Test {
protected:
    // The crash needs a process of its own, since a real signal ends it. The probe returns 2 if
    // the handler could not be installed; that is a normal exit, so the status check catches it
    // too. The handler must also let the process die of the signal after writing the report.
    void crashAChild()
    {
        QProcess probe;
        probe.start(QStringLiteral(QUILLET_CRASH_PROBE), {folder});
        ASSERT_TRUE(probe.waitForFinished(30'000));
        EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
    }

    // Declared first because folder and defaults take their paths from it, and members are
    // initialized in the order of declaration.
    QTemporaryDir top;
    const QString folder = QDir(top.path()).filePath(QStringLiteral("crashes"));
    Platform::Defaults defaults{QDir(top.path()).filePath(QStringLiteral("Quillet.conf"))};
};

TEST_F(CrashReports, aCrashingProcessLeavesAReportWithItsVersionSignalAndBacktrace)
{
    crashAChild();
    const QStringList reports = Platform::CrashHandler::pendingReports(folder);
    ASSERT_EQ(reports.size(), 1);
    const QByteArray report = contents(reports.first());
    // The version is the one the probe passes to install(), so the report carries what the program
    // said about itself.
    EXPECT_TRUE(report.startsWith("Quillet 9.8.7\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signal: SIGSEGV"));
    EXPECT_TRUE(report.contains("Backtrace:\n"));
    // The heading lines alone would not make this many, so the backtrace must have entries.
    EXPECT_GT(report.count('\n'), 5);
    // Neither the group nor others may read the report: masking the permissions with both bits has
    // to leave nothing.
    EXPECT_EQ(QFile(reports.first()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(CrashReports, theNextStartAsksAndSendingWithoutAnAddressSavesTheReportWithItsDescription)
{
    crashAChild();
    const QString report = Platform::CrashHandler::pendingReports(folder).first();
    // Read now, because the report is deleted once the question has been answered.
    const QByteArray written = contents(report);
    QStringList saved;
    // The empty address means that there is nowhere to send to, so Send hands the report to the
    // saving callback instead.
    CrashReporterAC reporter({defaults, folder, QUrl(), [&saved](const QString& path) { saved.append(path); }});
    ASSERT_TRUE(reporter.startCrashReporting());
    CrashReporterView* window = reporter.window();
    ASSERT_TRUE(window && window->isVisible());
    // Focus is demanded just when the window is active, since a platform may show it without
    // activating it.
    EXPECT_TRUE(window->descriptionField()->hasFocus() || !window->isActiveWindow());
    QTest::keyClicks(window->descriptionField(), QStringLiteral("Typed into a snippet"));
    QuilletTest::savePicture(*window, QStringLiteral("crash-report-consent"));
    window->sendButton()->click();

    EXPECT_FALSE(window->isVisible());
    // What is saved is a folder holding two files: the report unchanged, and the description in a
    // file of its own.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(contents(QDir(saved.first()).filePath(QStringLiteral("crash.txt"))), written);
    EXPECT_EQ(contents(QDir(saved.first()).filePath(QStringLiteral("UserProvidedDescription.txt"))),
              QByteArray("Name: /\n\nEmail Address: /\n\nDescription: Typed into a snippet\n\n"));
    EXPECT_FALSE(QFile::exists(report));
    // The typed text is dropped with the answered report, so it cannot be attached to a later
    // crash.
    EXPECT_FALSE(reporter.crashUserProvidedDescription());
    // Contact was not allowed: nothing of the name or address is kept.
    EXPECT_FALSE(defaults.contains(QStringLiteral("CrashUserName")));
    // With the report gone there is nothing to ask about, so a further start shows no question.
    EXPECT_FALSE(reporter.startCrashReporting());
}

TEST_F(CrashReports, decliningRemovesTheReportsAndSendsNothing)
{
    const struct {
        const char* name;
        std::function<void(CrashReporterView&)> decline;
    } declines[] = {
        {"Don't Send", [](CrashReporterView& window) { window.dontSendButton()->click(); }},
        {"Escape", [](CrashReporterView& window) { QTest::keyClick(window.descriptionField(), Qt::Key_Escape); }},
    };
    for (const auto& decline : declines) {
        // Declining removes the report, so each way of declining needs a fresh crash.
        crashAChild();
        QStringList saved;
        CrashReporterAC reporter({defaults, folder, QUrl(), [&saved](const QString& path) { saved.append(path); }});
        ASSERT_TRUE(reporter.startCrashReporting()) << decline.name;
        decline.decline(*reporter.window());
        EXPECT_FALSE(reporter.window()->isVisible()) << decline.name;
        EXPECT_TRUE(saved.isEmpty()) << decline.name;
        EXPECT_TRUE(Platform::CrashHandler::pendingReports(folder).isEmpty()) << decline.name;
        EXPECT_FALSE(reporter.crashUserProvidedDescription()) << decline.name;
    }
}

// Only an answer consumes the report: a program that quits with the window still up, or
// whose windows are closed on the way out, offers it again at the next start.
TEST_F(CrashReports, aReportLeftUnansweredAtQuitIsOfferedAgain)
{
    const struct {
        const char* name;
        std::function<void(CrashReporterAC&)> quit;
    } quits[] = {
        {"the program ends with the window up", [](CrashReporterAC&) {}},
        {"the window is closed on the way out", [](CrashReporterAC& reporter) { reporter.window()->close(); }},
        {"the session ends", [](CrashReporterAC&) { QApplication::closeAllWindows(); }},
    };
    // One crash serves all three ways of quitting, because none of them may use it up.
    crashAChild();
    const QString report = Platform::CrashHandler::pendingReports(folder).first();
    for (const auto& quit : quits) {
        {
            // The inner block stands for one run of the program: the reporter is destroyed at its
            // end, and the folder is looked at afterwards.
            QStringList saved;
            CrashReporterAC reporter({defaults, folder, QUrl(), [&saved](const QString& path) { saved.append(path); }});
            ASSERT_TRUE(reporter.startCrashReporting()) << quit.name;
            QTest::keyClicks(reporter.window()->descriptionField(), QStringLiteral("half typed"));
            quit.quit(reporter);
            EXPECT_TRUE(saved.isEmpty()) << quit.name;
        }
        // The same path must still be listed. Half-typed text is no answer, so it neither saves
        // nor removes the report.
        EXPECT_EQ(Platform::CrashHandler::pendingReports(folder), QStringList{report}) << quit.name;
    }
    CrashReporterAC next({defaults, folder, QUrl(), {}});
    EXPECT_TRUE(next.startCrashReporting());
}

// Without consent the attachment has a slash for name and address even though the model holds
// both. An empty description stays empty and gets no slash.
TEST_F(CrashReports, theAttachmentHoldsNameAndAddressOnlyWithContactAllowed)
{
    struct Case {
        const char* name;
        bool contact;
        const char* description;
        const char* attachment;
    };
    const Case cases[] = {
        {"contact off", false, "It froze", "Name: /\n\nEmail Address: /\n\nDescription: It froze\n\n"},
        {"contact on", true, "It froze", "Name: Ada L\n\nEmail Address: ada@example.org\n\nDescription: It froze\n\n"},
        {"an empty description", false, "", "Name: /\n\nEmail Address: /\n\nDescription: \n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is stored under the name key at this point, so the name passed in is the one
        // that appears.
        CrashReporterModel model(defaults, QStringLiteral("Quillet"), QStringLiteral("Ada L"));
        model.email = QStringLiteral("ada@example.org");
        model.contactOkay = c.contact;
        model.crashDescription = QString::fromUtf8(c.description);
        EXPECT_EQ(model.send().toUtf8(), QByteArray(c.attachment));
        // Contact details are written to the settings under the same condition as they are put in
        // the attachment.
        EXPECT_EQ(defaults.contains(QStringLiteral("CrashUserEmail")), c.contact);
        // Removed again so that the next case does not start with a stored name or address.
        defaults.remove(QStringLiteral("CrashUserName"));
        defaults.remove(QStringLiteral("CrashUserEmail"));
    }
}

TEST_F(CrashReports, theWindowGreetsByTheStoredNameAndShowsTheContactFieldsWhenAllowed)
{
    CrashReporterModel unnamed(defaults, QStringLiteral("Quillet"), QString());
    EXPECT_TRUE(unnamed.greeting().startsWith(QStringLiteral("Hi, this is ")));
    defaults.setString(QStringLiteral("CrashUserName"), QStringLiteral("Ada"));
    // The stored name wins over the full name passed in, both in the greeting and in the name
    // field below.
    CrashReporterModel named(defaults, QStringLiteral("Quillet"), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(named.greeting().startsWith(QStringLiteral("Hi Ada, this is ")));

    CrashReporterView window(named);
    window.present();
    // The contact fields stay hidden until the switch is on, and then show without the window
    // being reopened.
    EXPECT_FALSE(window.nameField()->isVisible());
    window.contactSwitch()->setChecked(true);
    EXPECT_TRUE(window.nameField()->isVisible());
    EXPECT_EQ(window.nameField()->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(window.emailField()->text().isEmpty());
    QEvent enter(QEvent::Enter);
    // The events are sent straight to the button, so the change of text does not depend on where
    // the pointer is.
    QApplication::sendEvent(window.sendButton(), &enter);
    EXPECT_EQ(window.sendButton()->text(), QStringLiteral("Send Crash Report 😀"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.sendButton(), &leave);
    EXPECT_EQ(window.sendButton()->text(), QStringLiteral("Send Crash Report"));
    window.setPalette(QuilletTest::darkPalette());
    QuilletTest::savePicture(window, QStringLiteral("crash-report-consent-contact-dark"));
}

TEST_F(CrashReports, sendingToTheConfiguredAddressPostsTheReportWithItsDescription)
{
    QuilletTest::LocalHttpsServer server;
    crashAChild();
    const QString report = Platform::CrashHandler::pendingReports(folder).first();
    const QByteArray written = contents(report);
    QStringList saved;
    CrashReporterAC reporter({defaults, folder, server.url(), [&saved](const QString& path) { saved.append(path); }});
    // Sending ends later, from the event loop. The spy is set up before the click, and wait()
    // looks for a signal that comes after it is called.
    QSignalSpy finished(&reporter, &CrashReporterAC::finished);
    ASSERT_TRUE(reporter.startCrashReporting());
    reporter.window()->contactSwitch()->setChecked(true);
    reporter.window()->nameField()->setText(QStringLiteral("Ada"));
    reporter.window()->emailField()->setText(QStringLiteral("ada@example.org"));
    reporter.window()->sendButton()->click();
    ASSERT_TRUE(finished.wait(10'000));
    ASSERT_EQ(server.requests(), 1);
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(request.startsWith("POST /manifest HTTP/1.1"));
    EXPECT_TRUE(request.contains("filename=\"UserProvidedDescription.txt\""));
    EXPECT_TRUE(request.contains("Name: Ada\n\nEmail Address: ada@example.org\n\nDescription: \n\n"));
    // The crash text must arrive byte for byte, next to the description, in the single request.
    EXPECT_TRUE(request.contains(written));
    // A successful sending replaces saving: no copy is left behind and the report is gone.
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_FALSE(reporter.crashUserProvidedDescription());
    // Contact was allowed this time, so the name is kept for the next greeting.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("CrashUserName")), QStringLiteral("Ada"));
}

TEST_F(CrashReports, aReportThatCannotBeSentIsSavedInstead)
{
    crashAChild();
    QStringList saved;
    // A port that nothing listens on.
    QTcpServer closed;
    // The system picks a free port, and closing it again makes a connection there fail. The number
    // is read while still listening, since serverPort() gives 0 afterwards.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nowhere(QStringLiteral("https://localhost:%1/reports").arg(closed.serverPort()));
    closed.close();
    CrashReporterAC reporter({defaults, folder, nowhere, [&saved](const QString& path) { saved.append(path); }});
    QSignalSpy finished(&reporter, &CrashReporterAC::finished);
    ASSERT_TRUE(reporter.startCrashReporting());
    reporter.window()->sendButton()->click();
    // finished is also emitted when sending fails, so waiting for it says nothing about success;
    // the saved folder does.
    ASSERT_TRUE(finished.wait(10'000));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(contents(QDir(saved.first()).filePath(QStringLiteral("UserProvidedDescription.txt"))),
              QByteArray("Name: /\n\nEmail Address: /\n\nDescription: \n\n"));
    // The saved copy takes the report's place, so the next start does not offer it again.
    EXPECT_TRUE(Platform::CrashHandler::pendingReports(folder).isEmpty());
}

} // namespace
