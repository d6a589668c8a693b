// The program itself on a library of 100,000 snippets, on a private X server: abbreviations typed
// into a text widget of another process right after the start, and while the program takes in a
// large change that another process saved, expand without their trigger key ever reaching the
// widget (a held-back trigger key reaches it when the program keeps it waiting too long).
#include "Platform/Input/VirtualKey.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using QuilletTest::ScaleLibrary;
using QuilletTest::XvfbServer;

namespace {

constexpr int librarySize = 100000;

// Made once per run of the tests: making it takes longer than a test should.
const QString& libraryTemplate()
{
    static QTemporaryDir folder;
    static const QString store = [] {
        const QString file = folder.filePath(QStringLiteral("private.sqlite"));
        ScaleLibrary library;
        library.snippets = librarySize;
        QString error;
        if (!library.make(file, &error))
            qFatal("%s", qPrintable(error));
        return file;
    }();
    return store;
}

using Follower = QuilletTest::FollowedProcess;

class ScaleEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString& store = libraryTemplate();
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());

        environment = server.environment();
        environment.insert(ScaleLibrary::installCopy(store, home.path(), true));

        widget = start(QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(widget->waitForLine("ready"));
    }

    std::unique_ptr<Follower> start(const char* program, QProcess::ProcessChannelMode channels,
                                    const QStringList& arguments = {})
    {
        auto process = Follower::started(environment, program, channels, arguments);
        EXPECT_EQ(process->state(), QProcess::Running);
        return process;
    }
    void type(const QString& text) { ASSERT_TRUE(fixture->typeText(text)); }
    // Types the abbreviation of the snippet and Space after what the widget holds, and waits for
    // the snippet's text in its place; the space must never have stood after the abbreviation.
    void expands(int snippet)
    {
        widget->read();
        const QString before = widget->texts.isEmpty() ? QString() : widget->texts.last();
        const qsizetype seen = widget->texts.size();
        const QString abbreviation = ScaleLibrary::abbreviation(snippet);
        type(abbreviation + u' ');
        const QString expected = before + ScaleLibrary::text(snippet) + u' ';
        EXPECT_TRUE(XvfbServer::waitFor(
            [&] {
                widget->read();
                return !widget->texts.isEmpty() && widget->texts.last() == expected;
            },
            std::chrono::seconds(20)))
            << abbreviation.toStdString() << ": "
            << widget->texts.value(widget->texts.size() - 1).toStdString();
        for (qsizetype i = seen; i < widget->texts.size(); ++i)
            EXPECT_FALSE(widget->texts[i].endsWith(abbreviation + u' '))
                << abbreviation.toStdString() << ": the trigger key reached the widget";
    }

    void TearDown() override
    {
        if (HasFailure() && quillet) {
            quillet->read();
            for (const QByteArray& line : quillet->lines)
                std::fprintf(stderr, "quillet: %s\n", line.constData());
        }
    }

    QTemporaryDir home;
    XvfbServer server;
    QProcessEnvironment environment;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    std::unique_ptr<Follower> widget;
    std::unique_ptr<Follower> quillet;
};

} // namespace

TEST_F(ScaleEndToEndTest, theFirstAbbreviationRightAfterTheStartAndOnesTypedDuringALargeMergeExpand)
{
    quillet = start(QUILLET_BINARY, QProcess::MergedChannels);
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    expands(1001);

    // Another process saves many snippets at once; the program takes them in (a moment after
    // the save) while typing goes on, before, through and after it.
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(LIBRARY_WRITER_PATH), {QStringLiteral("bulk:Remote :60000")});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QElapsedTimer sinceSaved;
    for (int snippet = 2001; !sinceSaved.isValid() || sinceSaved.elapsed() < 4000; snippet += 1001) {
        expands(snippet % librarySize);
        if (!sinceSaved.isValid() && writer.waitForFinished(0))
            sinceSaved.start();
        if (HasFailure())
            break;
    }
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
}
