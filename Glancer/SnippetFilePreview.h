#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Quillet {

class JtSnippetMacroInterpreter;

// What a preview shows of one snippet file.
struct SnippetFilePreview {
    QString title;                       // "" when the file has no title text
    std::optional<QString> abbreviation; // nothing when the file has no abbreviation text
    Platform::AttributedString text;     // every macro a token, its label already made
};

// Reads a snippet file for its preview: a property-list dictionary (XML, binary or the old text
// format) whose "text" data hold rich text (RTFD, RTF, HTML or plain text). Previews run on
// any file a user receives, so the file, and through the readers its nesting and pictures, are
// bounded. A failure is a message for the user.
class SnippetFilePreviewReader {
public:
    static constexpr qsizetype MaximumFileSize = 16 * 1024 * 1024;

    explicit SnippetFilePreviewReader(JtSnippetMacroInterpreter& interpreter);

    Platform::Outcome<SnippetFilePreview> read(const QString& path) const;
    Platform::Outcome<SnippetFilePreview> parse(QByteArrayView bytes) const;
    JtSnippetMacroInterpreter& interpreter() const { return m_interpreter; }

    // Bytes of a file only: a folder, a pipe or a device is refused before it is opened, and
    // nothing past the limit is read.
    static Platform::Outcome<QByteArray> readBoundedFile(const QString& path, qsizetype limit);

private:
    JtSnippetMacroInterpreter& m_interpreter;
};

// The interpreter of previews: the macro language that reaches neither library nor preferences.
JtSnippetMacroInterpreter& displayOnlyInterpreter();

} // namespace Quillet
