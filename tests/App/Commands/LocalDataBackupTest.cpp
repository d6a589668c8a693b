// "Delete local data": the library moves intact to the Desktop and the program ends.
#include "Quillet/App/Commands/LocalDataBackup.h"

#include "Platform/Paths.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "tests/Library/LibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// Stands in for the desktop, the Alt key, the question and the quitting, so the command runs
// without a screen and without ending the test program. The library files themselves are real.
class LocalDataBackupTest : public QuilletTest::LibraryFixture {
protected:
    LocalDataBackup::Services services()
    {
        // The lambdas read the members when they are called, so a test can change altHeld or
        // confirmed between runs. The question's lambda counts first and then returns the answer,
        // by way of the comma operator.
        return {*controller,
                Platform::Paths::storeFile(),
                desktop.path(),
                [this] { return altHeld; },
                [this](const QString&) { return ++confirmations, confirmed; },
                [this](const QString& message) { failures.append(message); },
                [this] { ++beeps; },
                [this](const QString& destination) { revealed = destination; },
                [this] { ++quits; }};
    }
    qsizetype snippetsIn(const QString& storeFile)
    {
        // Opens the file with a controller of its own, as a later start would. The result -1 means
        // that it could not be opened, which keeps that apart from an empty library with 0.
        PersistenceController reopened({storeFile, QString()}, &reporter);
        Platform::ManagedObjectContext* library = reopened.managedObjectContext();
        return library ? library->fetch(Platform::FetchRequest(QStringLiteral("Snippet"))).value().size() : -1;
    }

    QTemporaryDir desktop;
    // A fixed time with single digits shows the zero padding in the folder name: 4, 5 and 6 become
    // 04:05:06.
    const QDateTime now = QDateTime(QDate(2026, 12, 27), QTime(4, 5, 6), Qt::UTC);
    bool altHeld = true;
    bool confirmed = true;
    int confirmations = 0;
    int beeps = 0;
    int quits = 0;
    QStringList failures;
    QString revealed;
};

TEST_F(LocalDataBackupTest, movesTheSavedLibraryToTheDesktopWhereItOpensWithEverySnippetAndQuits)
{
    for (int i = 0; i < 3; ++i)
        snippet(QStringLiteral("snippet %1").arg(i));
    // Unsaved until the command runs: it saves first.
    const QString folder = QFileInfo(Platform::Paths::storeFile()).absolutePath();
    LocalDataBackup backup(services());
    EXPECT_EQ(backup.run(now), LocalDataBackup::Outcome::moved);

    const QString destination = QDir(desktop.path()).filePath(QStringLiteral("Quillet Local Data Backup - 2026-12-27 04:05:06 +0000"));
    EXPECT_EQ(revealed, destination);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(failures.isEmpty());
    // The whole folder has moved, not just the store file in it.
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Lets go of the library before its moved file is opened a second time.
    controller.reset();
    EXPECT_EQ(snippetsIn(QDir(destination).filePath(QStringLiteral("private.sqlite"))), 3);
}

// Three runs stop at three successive points: the key, the question and the move.
TEST_F(LocalDataBackupTest, withoutAltOrConsentNothingMovesAndAnExistingBackupIsNotOverwritten)
{
    snippet(QStringLiteral("kept"));
    const QString folder = QFileInfo(Platform::Paths::storeFile()).absolutePath();
    altHeld = false;
    EXPECT_EQ(LocalDataBackup(services()).run(now), LocalDataBackup::Outcome::altKeyNotHeld);
    EXPECT_EQ(beeps, 1);
    // The key is checked before the question, so nobody is asked without it.
    EXPECT_EQ(confirmations, 0);

    altHeld = true;
    confirmed = false;
    EXPECT_EQ(LocalDataBackup(services()).run(now), LocalDataBackup::Outcome::declined);

    confirmed = true;
    // Takes the very name the backup would use, which makes the move fail after consent.
    QDir(desktop.path()).mkdir(LocalDataBackup::backupName(now));
    EXPECT_EQ(LocalDataBackup(services()).run(now), LocalDataBackup::Outcome::failed);
    // One message after three runs: a missing key and a refusal are not reported as failures. The
    // program keeps running and the library stays in its place.
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFileInfo::exists(Platform::Paths::storeFile()));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The way across file systems, where a rename cannot work.
TEST(LocalDataBackupCopyTest, copiesEveryFileBeforeRemovingTheOriginal)
{
    QTemporaryDir top;
    const QDir root(top.path());
    // A subfolder with a space in its name checks that the copy goes below the top level.
    root.mkpath(QStringLiteral("library/Custom Sounds"));
    const auto write = [&root](const QString& path, const QByteArray& bytes) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("library/private.sqlite"), QByteArray(100'000, 'x'));
    write(QStringLiteral("library/Custom Sounds/ding.wav"), "RIFF");
    EXPECT_EQ(LocalDataBackup::copyVerifyAndDelete(root.filePath(QStringLiteral("library")),
                                                   root.filePath(QStringLiteral("backup"))),
              QString());
    EXPECT_FALSE(root.exists(QStringLiteral("library")));
    // The size is compared as well, because a copy cut short would still exist as a file.
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("backup/private.sqlite"))).size(), 100'000);
    EXPECT_TRUE(root.exists(QStringLiteral("backup/Custom Sounds/ding.wav")));

}

} // namespace
