// The autostart entry: which command it starts, quoted as desktop entries read it.
#include "Platform/LoginItem/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::AutostartLoginItem;

namespace {

TEST(AutostartLoginItem, quotesWhatADesktopEntryWouldSplitOrExpand)
{
    struct Case {
        const char* path;
        const char* exec; // as written in the file
    };
    for (const Case& c : {
             Case{"/usr/bin/quillet", "/usr/bin/quillet"},
             Case{"/home/ann/My Builds/quillet", R"("/home/ann/My Builds/quillet")"},
             Case{"/home/ann/100%/quillet", "/home/ann/100%%/quillet"},
             Case{"/tmp/a$b/quillet", R"("/tmp/a\\$b/quillet")"},
             Case{"/tmp/say \"hi\"/quillet", R"("/tmp/say \\"hi\\"/quillet")"},
             Case{"/tmp/back\\slash/quillet", R"("/tmp/back\\\\slash/quillet")"},
             Case{"/tmp/it's/quillet", R"("/tmp/it's/quillet")"},
             Case{"/tmp/line\nbreak/quillet", R"("/tmp/line\nbreak/quillet")"},
         })
        EXPECT_EQ(AutostartLoginItem::quotedExecArgument(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.exec))
            << c.path;
}

TEST(AutostartLoginItem, startsTheRunningProgramByNameOnlyWhenThatIsTheOneOnThePath)
{
    // The space in the folder name makes quoting necessary, so a quoted path is easy to tell from
    // the bare name.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/login item XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString built = folder.filePath(QStringLiteral("build/quillet"));
    const QString installed = folder.filePath(QStringLiteral("bin/quillet"));
    // Both programs are made as empty files, so the paths compared below exist.
    for (const QString& file : {built, installed}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString quotedBuilt = QLatin1Char('"') + built + QLatin1Char('"'); // the folder has a space
    const QString name = QStringLiteral("quillet");
    // The arguments are the name, the running program and the one found on the path. The bare name
    // is right only if the last two are the same file; otherwise login would start another copy or
    // none.
    EXPECT_EQ(AutostartLoginItem::execCommand(name, installed, installed), name);
    EXPECT_EQ(AutostartLoginItem::execCommand(name, built, QString()), quotedBuilt);
    EXPECT_EQ(AutostartLoginItem::execCommand(name, built, installed),
              quotedBuilt); // another one is installed

    // The item takes a finished command, so the path goes in already quoted and must not be quoted
    // again.
    AutostartLoginItem item(QStringLiteral("org.example.Test"), quotedBuilt);
    ASSERT_TRUE(item.setEnabled(true));
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line breaks on both sides make this match the whole line, with nothing before or after
    // the command.
    EXPECT_TRUE(entry.readAll().contains(("\nExec=" + quotedBuilt + "\n").toUtf8()));
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
}

} // namespace
