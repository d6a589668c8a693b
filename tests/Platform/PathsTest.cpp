/*
 * Checks that Paths derives its files from the XDG variables, that the folders it hands out exist
 * with mode 0700, and that the runtime folder moves below the temporary path when the usual place
 * cannot be used. The tests build the expected paths from the same variables, and the folders
 * behind those must start out without a "Quillet" entry: QFile::link() in the link test fails if
 * the name is taken.
 */
#include "Platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Platform;

namespace {

// Uses lstat() so that a link is judged itself and not by its target. A path that cannot be
// examined gives 0, which fails the comparison with 0700.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

QString xdg(const char* name) { return qEnvironmentVariable(name); }

} // namespace

TEST(Paths, placesTheProgramsFilesInTheXdgFolders)
{
    const QString data = QDir(xdg("XDG_DATA_HOME")).filePath(QStringLiteral("Quillet"));
    const QString config = QDir(xdg("XDG_CONFIG_HOME")).filePath(QStringLiteral("Quillet"));
    EXPECT_EQ(Paths::dataFolder(), data);
    EXPECT_EQ(Paths::configFolder(), config);
    EXPECT_EQ(Paths::storeFile(), data + QStringLiteral("/private.sqlite"));
    EXPECT_EQ(Paths::legacyStoreFile(), data + QStringLiteral("/Quillets.sqlite"));
    EXPECT_EQ(Paths::logFile(), data + QStringLiteral("/Quillet.log"));
    EXPECT_EQ(Paths::customSoundsFolder(), data + QStringLiteral("/Custom Sounds"));
    EXPECT_EQ(Paths::standardDefaultsFile(), config + QStringLiteral("/Quillet.conf"));
    EXPECT_EQ(Paths::groupDefaultsFile(), config + QStringLiteral("/group.conf"));
    EXPECT_EQ(Paths::runtimeFolder(), QDir(xdg("XDG_RUNTIME_DIR")).filePath(QStringLiteral("Quillet")));
    for (const QString& folder : {data, config, Paths::runtimeFolder(), Paths::customSoundsFolder()}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
}

TEST(Paths, makesAnExistingLooseFolderPrivate)
{
    const QString runtime = QDir(xdg("XDG_RUNTIME_DIR")).filePath(QStringLiteral("Quillet"));
    // Made before Paths is asked, so that the call below meets a folder that already exists and
    // has to tighten it from 0755.
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    EXPECT_EQ(Paths::runtimeFolder(), runtime);
    EXPECT_EQ(modeOf(runtime), 0700u);
}

TEST(Paths, refusesALinkedRuntimeFolderAndFallsBackToAPrivateTemporaryFolder)
{
    const QString elsewhere = QDir(xdg("XDG_DATA_HOME")).filePath(QStringLiteral("elsewhere"));
    // The target is a real, usable folder. Following the link would work, so only noticing the
    // link itself leads to the fallback.
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString runtime = QDir(xdg("XDG_RUNTIME_DIR")).filePath(QStringLiteral("Quillet"));
    ASSERT_TRUE(QFile::link(elsewhere, runtime));

    const QString folder = Paths::runtimeFolder();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_NE(folder, runtime);
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(Paths, usesAPrivateTemporaryFolderWithoutARuntimeFolder)
{
    // The second way into the fallback: no folder is named at all.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = Paths::runtimeFolder();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    EXPECT_EQ(modeOf(folder), 0700u);
}
