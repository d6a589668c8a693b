#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace Platform {
class Pasteboard;
}

namespace Quillet {

class JtSnippet;
class NavigationModel;
class SnippetActionPrompter;

// Sharing snippets on Linux: their exported files on the clipboard, the export to a folder,
// and a new e-mail with the files attached. Main thread.
class SnippetShare {
public:
    // Starts `program` with `arguments` as they are (no shell), without waiting for it. False,
    // with the reason in `error`, when it cannot be started.
    using Runner = std::function<bool(const QString& program, const QStringList& arguments, QString* error)>;
    static Runner detachedProcessRunner();

    static inline const QString emailProgram = QStringLiteral("xdg-email");

    SnippetShare(NavigationModel& navigation, Platform::Pasteboard& pasteboard,
                 SnippetActionPrompter& prompter, Runner runner = detachedProcessRunner());

    // "Copy as File": the file URLs of the snippets' exported files, as file managers paste them.
    bool copyAsFile(const QList<JtSnippet*>& snippets);
    // "Export…": asks the editor window for its exporter.
    void exportSnippets(const QSet<JtSnippet*>& snippets);
    // "Send by E-mail…": the mail program with one attachment per snippet. A failure is told.
    bool sendByEmail(const QList<JtSnippet*>& snippets);

    // One "--attach FILE" pair per file.
    static QStringList emailArguments(const QStringList& files);

private:
    // The paths of the snippets' exported files; empty, after telling the user, when one
    // cannot be written.
    QStringList exportedFiles(const QList<JtSnippet*>& snippets);

    NavigationModel& m_navigation;
    Platform::Pasteboard& m_pasteboard;
    SnippetActionPrompter& m_prompter;
    Runner m_runner;
};

} // namespace Quillet
