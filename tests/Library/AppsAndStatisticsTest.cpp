/*
 * Checks the application records, the blocking answer built on them and the user record with the
 * typing statistics. Names are looked up through desktop files that the tests write themselves
 * before asking for a record. Records and users are made in the context of the fixture, and
 * messages expected on stderr are captured around the call that causes them.
 */
#include "LibraryFixture.h"

#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtUser.h"

#include "Platform/Workspace/DesktopEntry.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <limits>

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class AppsAndStatisticsTest : public LibraryFixture {
protected:
    // The path may contain subfolders, which are made as needed. The file is closed when the
    // helper returns, so its contents are on disk before a lookup reads them.
    void installDesktopFile(const QString& relativePath, const QByteArray& contents)
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + QStringLiteral("/applications/");
        const QString path = folder + relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
};

TEST_F(AppsAndStatisticsTest, namesComeFromTheDesktopEntryOrStayUnknown)
{
    // Both groups have a Name key. The expected "Editor" shows that the one of the Desktop Entry
    // group is used and not that of the action.
    installDesktopFile(QStringLiteral("org.example.Editor.desktop"),
                       "[Desktop Entry]\nType=Application\nName=Editor\nIcon=accessories-text-editor\n"
                       "[Desktop Action new]\nName=New Window\n");
    // A desktop file in a subfolder has an id with a dash for the slash: vendor/tool.desktop is
    // found as "vendor-tool".
    installDesktopFile(QStringLiteral("vendor/tool.desktop"), "[Desktop Entry]\nName=Tool\n");
    JtApp* editor = JtApp::fetchOrCreate(QStringLiteral("org.example.Editor"), false, context);
    EXPECT_EQ(editor->name(), QStringLiteral("Editor"));
    EXPECT_EQ(editor->storedName(), QStringLiteral("Editor"));
    EXPECT_TRUE(editor->url().endsWith(QStringLiteral("org.example.Editor.desktop")));
    EXPECT_EQ(JtApp::fetchOrCreate(QStringLiteral("vendor-tool"), false, context)->name(), QStringLiteral("Tool"));

    // An id without a desktop file still gets a record. Its name() is put together from the id,
    // while storedName() stays empty, so the substitute is not kept as a real name.
    JtApp* missing = JtApp::fetchOrCreate(QStringLiteral("org.example.Gone"), false, context);
    EXPECT_EQ(missing->name(), QStringLiteral("Unknown app - org.example.Gone"));
    EXPECT_FALSE(missing->storedName());
    EXPECT_TRUE(missing->url().isEmpty());

    EXPECT_EQ(JtApp::bundleIdentifierForAppName(QStringLiteral("Editor")), QStringLiteral("org.example.Editor"));
    QuilletTest::StderrCapture log;
    EXPECT_FALSE(JtApp::bundleIdentifierForAppName(QStringLiteral("Nothing")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #skgjlrj - Cannot find app path for Nothing")));
    // The file really exists one level above the applications folder, so an empty result means
    // that the id was refused, not that nothing was there. With a slash for the dash, "..-outside"
    // would lead to the same file.
    installDesktopFile(QStringLiteral("../outside.desktop"), "[Desktop Entry]\nName=Outside\n");
    for (const char* id : {"../outside", "..-outside", "."})
        EXPECT_FALSE(Platform::DesktopEntry::find(QString::fromLatin1(id))) << id;
}

TEST_F(AppsAndStatisticsTest, recordsAreFoundPerListAndTheProgramItselfIsAlwaysBlocked)
{
    JtApp* global = JtApp::fetchOrCreate(QStringLiteral("org.example.Terminal"), false, context);
    EXPECT_EQ(JtApp::fetchOrCreate(QStringLiteral("org.example.Terminal"), false, context), global);
    // The flag is part of what identifies a record: the same id with true gives a second record,
    // so the two lists stay apart.
    EXPECT_NE(JtApp::fetchOrCreate(QStringLiteral("org.example.Terminal"), true, context), global);
    EXPECT_TRUE(JtApp::isBlocked(QStringLiteral("org.example.Terminal"), context));
    EXPECT_FALSE(JtApp::isBlocked(QStringLiteral("org.example.Other"), context));
    EXPECT_TRUE(JtApp::isBlocked(JtApp::ownBundleIdentifier(), context));
}

// The null context plays the unreadable library. The same id is not blocked in the test before,
// where the list can be read.
TEST_F(AppsAndStatisticsTest, anUnreadableExclusionListBlocks)
{
    // A library that cannot be read cannot answer; the answer must not be "expand".
    EXPECT_TRUE(JtApp::isBlocked(QStringLiteral("org.example.Other"), nullptr));
}

TEST_F(AppsAndStatisticsTest, duplicateUsersAreMergedWithoutOverflow)
{
    auto* first = context->insertNew<JtUser>(QStringLiteral("User"));
    auto* second = context->insertNew<JtUser>(QStringLiteral("User"));
    // The sum would be four above the largest qint64 and wrap to a negative number, so the merge
    // has to stop at the maximum.
    first->setSavedChars(std::numeric_limits<qint64>::max() - 1);
    second->setSavedChars(5);
    first->setWordsPerMinute(40);
    second->setWordsPerMinute(90);
    QuilletTest::StderrCapture log;
    JtUser* kept = controller->fetchOrCreateUser();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->savedChars(), std::numeric_limits<qint64>::max());
    // Speeds are not added up: 90 is the larger of the two values, not 130.
    EXPECT_EQ(kept->wordsPerMinute(), 90);
    EXPECT_EQ(log.text().count(QStringLiteral("ERROR: #uUf489c - found duplicated users: ")), 1);
    EXPECT_EQ(context->count(Platform::FetchRequest(QStringLiteral("User"))).value(), 1);
    // Only one record is left after the merge, so the next call returns that one.
    EXPECT_EQ(controller->fetchOrCreateUser(), kept);
}

TEST_F(AppsAndStatisticsTest, theStatisticsSentence)
{
    auto* user = context->insertNew<JtUser>(QStringLiteral("User"));
    const struct {
        double minutes;
        bool useYou;
        QString sentence;
    } cases[] = {
        {0, true, "You haven't used any of your snippets yet."},
        {0, false, "You haven't used any of your snippets yet."},
        {0.5, true, "You have saved 30 seconds of typing with Quillet."},
        {2.5, true, "You have saved 2 minutes, 30 seconds of typing with Quillet."},
        {90, false, "I have saved 1 hour, 30 minutes of typing with Quillet."},
    };
    for (const auto& c : cases) {
        user->setSavedMinutes(c.minutes);
        EXPECT_EQ(user->savedTimeSentence(c.useYou), c.sentence) << c.minutes;
    }
    // The user still has the 90 minutes of the last row, and its characters were never set.
    EXPECT_EQ(user->description(), QStringLiteral("<JtUser: savedMinutes = 90 savedChars = 0>"));
}

} // namespace
