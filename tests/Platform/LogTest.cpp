/*
 * Covers the log from its text to its file. Log::format fills placeholders, Log::write adds the
 * time and process in front and escapes line breaks and control characters, and
 * redirectStandardErrorTo sends the output to a file. The lines go to standard error, so the tests
 * read them through a capture, which also puts the stream back after a redirect.
 */
#include "Platform/Log.h"

#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

// Each value goes into the result without being scanned again. Otherwise "%@ %d" as the first
// value would swallow "second" in the row with two placeholders.
TEST(LogFormat, fillsPlaceholdersInOrderAndNeverRereadsData)
{
    struct Case {
        const char16_t* pattern;
        // The list only refers to its values. They live as long as cases because they are given in
        // its braces; a list copied out of it would not keep them.
        std::initializer_list<QVariant> arguments;
        QString expected;
    };
    // A placeholder without a value and a lone % at the end stay as written, a spare argument is
    // ignored, and a Private value shows as <private>.
    const Case cases[] = {
        {u"ERROR: #23854; Couldn't fetch Snippet. %@", {QStringLiteral("disk full")},
         QStringLiteral("ERROR: #23854; Couldn't fetch Snippet. disk full")},
        {u"Running %d.%d", {12, 4}, QStringLiteral("Running 12.4")},
        // Data that looks like a placeholder is written as it stands.
        {u"%@ and %@", {QStringLiteral("%@ %d"), QStringLiteral("second")}, QStringLiteral("%@ %d and second")},
        {u"100%% done", {}, QStringLiteral("100% done")},
        {u"missing %@", {}, QStringLiteral("missing %@")},
        {u"trailing %", {1}, QStringLiteral("trailing %")},
        {u"secret %@", {QVariant::fromValue(Private{QStringLiteral("hunter2")})}, QStringLiteral("secret <private>")},
        {u"flag %@ count %ld", {true, qint64(42)}, QStringLiteral("flag true count 42")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Log::format(c.pattern, c.arguments), c.expected) << QString::fromUtf16(c.pattern).toStdString();
}

TEST(LogWrite, writesTheLineWithTimeAndProcessToStandardError)
{
    QuilletTest::StderrCapture capture;
    // The text holds % signs on purpose: write must put it out as it is and not treat it as a
    // pattern.
    Log::write(QStringLiteral("WARNING: #abc - 50% of %@"));
    const QString text = capture.text();
    EXPECT_TRUE(text.endsWith(QStringLiteral("] WARNING: #abc - 50% of %@\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[%1]").arg(::getpid())));
}

TEST(LogWrite, aValueCannotForgeALineOfItsOwn)
{
    // Line breaks, including U+2028 and U+0085, and control characters become visible escapes,
    // while a tab stays. A typed backslash is not doubled, so "\n" in the log may be either a
    // break or two typed characters.
    const struct {
        QString value;
        QString written;
    } cases[] = {
        {QStringLiteral("a\n2026-01-01 00:00:00.000 quillet[1] ERROR: #fake"),
         QStringLiteral("a\\n2026-01-01 00:00:00.000 quillet[1] ERROR: #fake")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {QStringLiteral("bell\a esc\x1b[2K"), QStringLiteral("bell\\u0007 esc\\u001b[2K")},
        {QStringLiteral("a\u2028b\u0085c"), QStringLiteral("a\\u2028b\\u0085c")},
        {QStringLiteral("tab\tstays, so does \\n typed"), QStringLiteral("tab\tstays, so does \\n typed")},
    };
    for (const auto& c : cases) {
        QuilletTest::StderrCapture capture;
        Log::write(Log::format(u"WARNING: #abc - %@", {c.value}));
        const QString text = capture.text();
        // One call must give one line: the only real break is the one that write adds at the end.
        EXPECT_EQ(text.count(u'\n'), 1) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("] WARNING: #abc - ") + c.written + u'\n'))
            << text.toStdString();
    }
}

TEST(LogRedirect, appendsToAPrivateFileAndRefusesALink)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Quillet.log"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier run\n");
    earlier.close();
    // Readable by others beforehand, so the 0600 below shows that the redirect also tightens a
    // file that exists already.
    earlier.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    // The link leads to an ordinary file that can be written, so being a link is the only ground
    // for refusing it.
    const QString link = QDir(dir.path()).filePath(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(path, link));

    // Has to exist before the redirect, since its end gives standard error back to the tests that
    // follow.
    QuilletTest::StderrCapture restoreAfterwards;
    EXPECT_FALSE(Log::redirectStandardErrorTo(link));
    ASSERT_TRUE(Log::redirectStandardErrorTo(path));
    Log::write(QStringLiteral("after the redirect"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The earlier text is still in front, so the file was opened for appending and not emptied.
    EXPECT_TRUE(text.startsWith(QStringLiteral("earlier run\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("after the redirect")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LogRedirect, createsTheFileWithMode0600)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("new.log"));
    QuilletTest::StderrCapture restoreAfterwards;
    ::umask(0);
    // With the umask at 0 nothing is masked off, so the 0600 must come from the code that creates
    // the file and not from the settings of the process.
    ASSERT_TRUE(Log::redirectStandardErrorTo(path));
    ::umask(022);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
