#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

namespace Quillet {

class JtSnippet;

// The files a snippet writes of itself for drags and sharing: the snippet file record as an
// XML property list, once named after the snippet's uuid and once after its title. Both are
// kept until the snippet is next modified. Main thread.
class SnippetExportFile {
public:
    static inline const QString extension = QStringLiteral("quillet");
    static inline const QString mimeType = QStringLiteral("application/x-quillet");

    // The private folder "quillet" of this user's runtime folder; empty when it cannot be made
    // safe to use.
    static QString exportFolderPath();
    // The file named "<uuid>.quillet", written on first request. Empty (and logged) when no
    // export folder can be had.
    static QUrl fileURL(JtSnippet& snippet);
    // A copy of it named "<cleaned title>.quillet", in a folder of the snippet's own, so that
    // snippets whose titles clean to the same name never share a file. Empty (and logged) when
    // no export folder can be had.
    static QUrl titledFileURL(JtSnippet& snippet);
    // The title as a file name: line feeds as spaces, three spaces as one, only the characters
    // of a URL path and the space, no "." or "/", at most 26 characters.
    static QString cleanedTitle(const QString& title);
    static QIcon exportFileIcon();
};

} // namespace Quillet
