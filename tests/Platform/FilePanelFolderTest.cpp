/*
 * Takes one panel through its choices of start folder: home while no Documents folder exists, then
 * Documents, then the place of the last remembered choice. The steps build on each other, because
 * the same panel keeps what it was told before.
 */
#include "Platform/FilePanelFolder.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

using Platform::FilePanelFolder;

namespace {

TEST(FilePanelFolder, opensInTheHomeFolderThenDocumentsThenWhereTheLastChoiceWas)
{
    const QuilletTest::TemporaryHome home;
    FilePanelFolder panel;
    EXPECT_EQ(panel.startFolder(), home.path()) << "no Documents folder";
    const QString documents = home.folder(QStringLiteral("Documents"));
    EXPECT_EQ(panel.startFolder(), documents);

    const QString old = home.folder(QStringLiteral("Exports/Old"));
    const QString file = home.filePath(QStringLiteral("Exports/snippets.csv"));
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        QString chosen;
        QString expected;
    } cases[] = {
        {"a chosen file: its folder", file, home.filePath(QStringLiteral("Exports"))},
        {"a chosen folder: itself", old, old},
        {"nothing chosen: as before", QString(), old},
    };
    for (const auto& choice : cases) {
        panel.remember(choice.chosen);
        EXPECT_EQ(panel.startFolder(), choice.expected) << choice.name;
    }

    // No call tells the panel of the removal, so startFolder has to look at the disk when it is
    // asked and fall back to Documents.
    ASSERT_TRUE(QDir(old).removeRecursively());
    EXPECT_EQ(panel.startFolder(), documents) << "the last folder is gone";
    EXPECT_EQ(FilePanelFolder().startFolder(), documents) << "each panel its own";
}

} // namespace
