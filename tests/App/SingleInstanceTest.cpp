#include "Quillet/App/SingleInstance.h"

#include "Quillet/App/OpenedFiles.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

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
    EXPECT_FALSE(running.handOver({})); // nobody listens yet
    ASSERT_TRUE(running.listen());
    QSignalSpy files(&running, &SingleInstance::filesOpened);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);

    const QString second = touch(dir, QStringLiteral("b.quillet"));
    const QString first = touch(dir, QStringLiteral("a.csv"));
    SingleInstance later(socket);
    ASSERT_TRUE(later.handOver({second, first, QStringLiteral("/etc/passwd")}));
    ASSERT_TRUE(files.wait(5000));
    EXPECT_EQ(files.first().first().toStringList(), (QStringList{second, first}));

    ASSERT_TRUE(later.handOver({}));
    EXPECT_TRUE(reopens.wait(5000));
}

TEST(SingleInstance, aSocketLeftByAnEndedRunIsTakenOver)
{
    QTemporaryDir folder;
    const QString socket = QDir(folder.path()).filePath(QStringLiteral("quillet.socket"));
    QFile stale(socket);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance running(socket);
    EXPECT_FALSE(running.handOver({}));
    EXPECT_TRUE(running.listen());
}

TEST(OpenedFiles, onlyAbsoluteRegularSnippetFilesOfBoundedSizeAreKept)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString good = touch(dir, QStringLiteral("good.quillet"));
    const QString upper = touch(dir, QStringLiteral("Upper.TEXTEXPANDER"));
    const QString script = touch(dir, QStringLiteral("run.sh"));
    const QString big = touch(dir, QStringLiteral("big.csv"), OpenedFiles::maximumFileSize + 1);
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
        EXPECT_EQ(OpenedFiles::accepted({c.path}), c.kept.isEmpty() ? QStringList() : QStringList{c.kept});
    }
    EXPECT_EQ(OpenedFiles::accepted({good, good}), QStringList{good});
    EXPECT_EQ(
        OpenedFiles::absolutePaths({QStringLiteral("x.quillet"), QStringLiteral("file:///tmp/y.quillet"),
                                    QStringLiteral("/abs/z.csv")},
                                   QStringLiteral("/home/u")),
        (QStringList{QStringLiteral("/home/u/x.quillet"), QStringLiteral("/tmp/y.quillet"),
                     QStringLiteral("/abs/z.csv")}));
}

} // namespace
