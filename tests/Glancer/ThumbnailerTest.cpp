// The thumbnailer and the files that make the desktop use it, as installed and as a file
// manager runs them.
#include "GlancerSamples.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QuilletTest;

namespace {

// The exit code of -1 stands for a program that did not start, crashed or ran out of time. The
// tests expect 0, 1 or 2, so such a run fails each of those checks.
struct Finished {
    int exitCode = -1;
    QString errors;
};

// Waits for the program to end and keeps only its exit code and error output. An empty environment
// means that the program inherits the one of the test.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The wait is limited to two minutes, so a hanging program fails the test instead of blocking
    // it. It also returns false when the program could not be started.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// A desktop file's entry of one group.
QString entry(const QString& path, const QString& group, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Keys count only below the header of the wanted group, since other groups may hold a key of
    // the same name. The search for "MimeType=" skips 8 characters and the equals sign, so the
    // value starts at index 9. A missing file, group or key gives an empty string.
    bool inGroup = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('['))
            inGroup = line == '[' + group.toUtf8() + ']';
        else if (inGroup && line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

class ThumbnailerTest : public testing::Test {
protected:
    // The space in the file name matters: it shows whether the path reaches the thumbnailer as one
    // argument.
    QString richFile()
    {
        return writeFile(folder, QStringLiteral("Rich snippet.quillet"),
                         snippetRecord(QStringLiteral("Rich"), QStringLiteral("r;"),
                                       rtfAt(15, "Hello {\\b %textfield:name=Who:default=:textfield%}"))
                             .toXml());
    }
    QString damagedFile()
    {
        // A binary property list ends in a trailer of 32 bytes that tells where its objects are.
        // Without the last 12 bytes the start still looks right, but the trailer can no longer be
        // read.
        const QByteArray good = snippetRecord(QStringLiteral("R"), {}, rtfdOf(QStringLiteral("x"))).toBinary();
        return writeFile(folder, QStringLiteral("Damaged.quillet"), good.left(good.size() - 12));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ThumbnailerTest, writesAPngOfTheSizeAskedOrFailsForADamagedFile)
{
    const QString output = folder.filePath(QStringLiteral("out.png"));
    // Takes away the display and any platform choice made for the test run, so the thumbnailer has
    // to draw without help from its surroundings.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const int size : {128, 256, 512}) {
        const Finished done = run(QStringLiteral(QUILLET_THUMBNAILER),
                             {QStringLiteral("-s"), QString::number(size), richFile(), output}, noDisplay);
        ASSERT_EQ(done.exitCode, 0) << done.errors.toStdString();
        const QImage image(output);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        // Makes each round write its own picture. It also leaves no file behind for the damaged
        // snippet, whose check is that none appears.
        QFile::remove(output);
    }

    // Exit code 1 means that the arguments were fine but the work failed, 2 that the arguments
    // themselves were wrong.
    const Finished damaged = run(QStringLiteral(QUILLET_THUMBNAILER),
                            {QStringLiteral("-s"), QStringLiteral("128"), damagedFile(), output}, noDisplay);
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.errors.contains(QStringLiteral("This is not a snippet file"))) << damaged.errors.toStdString();
    EXPECT_FALSE(QFile::exists(output)); // the file manager keeps its own icon

    // The three wrong calls are one without a size, one with a size of 0 and one whose size is not
    // a number.
    for (const QStringList& wrong : {QStringList{richFile(), output}, {QStringLiteral("-s"), QStringLiteral("0"), richFile(), output},
                                     {QStringLiteral("-s"), QStringLiteral("big"), richFile(), output}})
        EXPECT_EQ(run(QStringLiteral(QUILLET_THUMBNAILER), wrong, noDisplay).exitCode, 2) << wrong.join(u' ').toStdString();
    // Snippet and arguments are good here, but the output folder does not exist, so this counts as
    // failed work and not as wrong usage.
    EXPECT_EQ(run(QStringLiteral(QUILLET_THUMBNAILER), {QStringLiteral("-s"), QStringLiteral("64"), richFile(),
                                                        folder.filePath(QStringLiteral("no/such/folder/out.png"))},
                  noDisplay)
                  .exitCode,
              1);
}

TEST_F(ThumbnailerTest, theInstalledEntriesNameTheTypeAndTheThumbnailerRunsFromThem)
{
    QTemporaryDir prefix;
    // Installs the finished build into a temporary folder, so the system is left alone and the
    // files are checked where an installation puts them.
    const Finished installed = run(QStringLiteral(QUILLET_CMAKE), {QStringLiteral("--install"), QStringLiteral(QUILLET_BUILD_DIR),
                                                             QStringLiteral("--prefix"), prefix.path()});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors.toStdString();
    const QDir share(prefix.filePath(QStringLiteral("share")));

    // The MIME type, read back as the desktop reads it.
    ASSERT_TRUE(share.exists(QStringLiteral("mime/packages/org.quillet.Quillet.xml")));
    // This tool turns the XML packages into the globs2 file read below, so it has to run first and
    // must be found on the path.
    ASSERT_EQ(run(QStringLiteral("update-mime-database"), {share.filePath(QStringLiteral("mime"))}).exitCode, 0);
    QFile globs(share.filePath(QStringLiteral("mime/globs2")));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // Looks for a part of a line, because each line in globs2 starts with a weight before the
    // type.
    EXPECT_TRUE(globs.readAll().contains("application/x-quillet:*.quillet"));

    const QString thumbnailer = share.filePath(QStringLiteral("thumbnailers/org.quillet.Quillet.thumbnailer"));
    EXPECT_EQ(entry(thumbnailer, QStringLiteral("Thumbnailer Entry"), QStringLiteral("MimeType")),
              QStringLiteral("application/x-quillet;"));
    const QString preview = share.filePath(QStringLiteral("applications/org.quillet.Quillet.Preview.desktop"));
    EXPECT_EQ(entry(preview, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")), QStringLiteral("application/x-quillet;"));
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/quillet-preview"))).isExecutable());

    // The command line of the entry, with its fields filled in as a file manager fills them.
    const QString output = folder.filePath(QStringLiteral("thumbnail.png"));
    // Split before the fields are filled in. The snippet's path contains a space and would
    // otherwise fall apart into two arguments.
    QStringList command = entry(thumbnailer, QStringLiteral("Thumbnailer Entry"), QStringLiteral("Exec")).split(u' ');
    ASSERT_FALSE(command.isEmpty());
    command.replaceInStrings(QStringLiteral("%s"), QStringLiteral("128"));
    command.replaceInStrings(QStringLiteral("%i"), richFile());
    command.replaceInStrings(QStringLiteral("%o"), output);
    // The arguments are passed by reference, so the program sees the list without its first item,
    // whichever of the two is evaluated first. The entry has to name its program without a folder,
    // since the name is joined to the temporary bin folder.
    const Finished made = run(prefix.filePath(QStringLiteral("bin/")) + command.takeFirst(), command);
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(128, 128));
}
