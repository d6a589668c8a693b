/*
 * Writes small desktop entries into temporary folders and checks which id the resolver gives for
 * the hints that a window offers. The hints are matched against file names, StartupWMClass and the
 * program in Exec, and a window without an entry gets one of its own hints back. The resolver
 * takes its folders as a list, so the real ones of the machine play no part.
 */
#include "Platform/Input/DesktopApplicationResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// The body lands in the main group, and a second group with its own Exec follows. A reader that
// did not stop at the next group header would take "other" for the program.
void writeEntry(const QString& dir, const QString& relativePath, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(dir + u'/' + relativePath).path());
    QFile file(dir + u'/' + relativePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=X\n" + body + "\n[Desktop Action new]\nExec=other\n");
}

} // namespace

TEST(DesktopApplicationResolver, findsTheDesktopFileOfAWindow)
{
    QTemporaryDir user, system;
    writeEntry(system.path(), QStringLiteral("org.gnome.TextEditor.desktop"), "Exec=gnome-text-editor %U");
    writeEntry(system.path(), QStringLiteral("firefox-esr.desktop"),
               "Exec=/usr/lib/firefox-esr/firefox-esr %u\nStartupWMClass=Firefox-esr");
    writeEntry(system.path(), QStringLiteral("kde/konsole.desktop"), "Exec=konsole");
    writeEntry(system.path(), QStringLiteral("shadowed.desktop"), "Exec=old");
    // The quoted path holds a space and an argument follows it, so the name "mine" is found only
    // if the quotes are read and "--new" is left out.
    writeEntry(user.path(), QStringLiteral("mine.desktop"),
               "Exec=\"/opt/My App/mine\" --new\nStartupWMClass=shadowed");
    DesktopApplicationResolver resolver({user.path(), system.path()});

    // An id is the path below the folder with slashes turned into dashes: kde/konsole.desktop
    // gives "kde-konsole". Letter case does not count in the match, yet the answer keeps the
    // file's spelling, as in "org.gnome.TextEditor".
    const struct {
        WindowApplicationHints hints;
        const char* id;
    } cases[] = {
        {{QStringLiteral("org.gnome.texteditor"), {}, {}, 0, {}}, "org.gnome.TextEditor"},
        {{{}, QStringLiteral("Navigator"), QStringLiteral("Firefox-esr"), 0, {}}, "firefox-esr"},
        {{{}, QStringLiteral("gnome-text-editor"), QStringLiteral("TextEditor"), 0, {}},
         "org.gnome.TextEditor"},
        {{{}, QStringLiteral("konsole"), QStringLiteral("konsole"), 0, {}}, "kde-konsole"},
        {{{}, {}, {}, 0, QStringLiteral("firefox-esr")}, "firefox-esr"},
        {{{}, {}, {}, 0, QStringLiteral("mine")}, "mine"},
        {{{}, {}, QStringLiteral("shadowed"), 0, {}}, "mine"}, // StartupWMClass before file names
        {{QStringLiteral("org.example.Unknown"), QStringLiteral("unknown"), {}, 0, {}},
         "org.example.Unknown"},
        {{{}, QStringLiteral("xterm"), QStringLiteral("XTerm"), 0, {}}, "XTerm"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(resolver.resolve(c.hints), QString::fromLatin1(c.id));
    }
}

TEST(DesktopApplicationResolver, answersItsOwnIdForItsOwnWindowsAndSeesNewFiles)
{
    QTemporaryDir dir;
    DesktopApplicationResolver resolver({dir.path()});
    WindowApplicationHints own;
    own.wmClass = QStringLiteral("whatever");
    own.pid = 4242;
    EXPECT_EQ(resolver.resolve(own, QStringLiteral("org.quillet.Quillet"), 4242),
              QStringLiteral("org.quillet.Quillet"));
    // The program's own id applies only when the window's pid equals the one passed in. With 1
    // against 4242 the hint itself is the answer.
    EXPECT_EQ(resolver.resolve(own, QStringLiteral("org.quillet.Quillet"), 1), QStringLiteral("whatever"));

    // The same resolver has just answered without an entry, so a list of files read once and kept
    // would miss this one.
    writeEntry(dir.path(), QStringLiteral("org.example.Whatever.desktop"), "Exec=whatever");
    EXPECT_EQ(resolver.resolve(own), QStringLiteral("org.example.Whatever"));
}
