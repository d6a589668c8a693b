/*
 * Turns a snippet file into a title, an abbreviation and a text with labelled tokens, or into a
 * translated message saying why it cannot. `read` fetches a bounded number of bytes and hands them
 * to `parse`, which decodes the property list, then the rich text inside it, and has the
 * interpreter process the macros. The first step to fail ends the chain, so callers get a whole
 * preview or none.
 */
#include "SnippetFilePreview.h"

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/RichTextFormat.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace Quillet {

namespace {

using Platform::Outcome;

QString translated(const char* text) { return QCoreApplication::translate("SnippetFilePreview", text); }

Outcome<SnippetFilePreview> failure(const QString& message)
{
    return Outcome<SnippetFilePreview>::failure(message);
}

std::optional<QString> textEntry(const Platform::PropertyList& record, const QString& key)
{
    return record.value(key).toString();
}

} // namespace

JtSnippetMacroInterpreter& displayOnlyInterpreter()
{
    // Made on the first call and shared by later ones; it lives until the program ends, so readers
    // may keep the reference. Its reach is set to `displayOnly` before it is constructed.
    static JtSnippetMacroInterpreter interpreter([] {
        JtSnippetMacroInterpreter::Environment environment;
        environment.reach = JtSnippetMacroInterpreter::Reach::displayOnly;
        return environment;
    }());
    return interpreter;
}

SnippetFilePreviewReader::SnippetFilePreviewReader(JtSnippetMacroInterpreter& interpreter)
    : m_interpreter(interpreter)
{
}

Outcome<QByteArray> SnippetFilePreviewReader::readBoundedFile(const QString& path, qsizetype limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Outcome<QByteArray>::failure(translated("The file does not exist."));
    // Folders and other things that are not regular files stop here, before an attempt to open
    // them.
    if (!info.isFile())
        return Outcome<QByteArray>::failure(translated("This is not a file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome<QByteArray>::failure(translated("The file cannot be opened: %1").arg(file.errorString()));
    // Asks for one byte more than allowed: a file of exactly `limit` bytes passes, and the extra
    // byte gives a larger one away without reading the rest. Counting what was read also covers a
    // file that grows after the checks above.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return Outcome<QByteArray>::failure(
            translated("The file is larger than %1 MiB.").arg(limit / (1024 * 1024)));
    // A failed read returns an empty array, just like an empty file, so the error must be asked
    // for separately.
    if (file.error() != QFileDevice::NoError)
        return Outcome<QByteArray>::failure(translated("The file cannot be read: %1").arg(file.errorString()));
    return bytes;
}

Outcome<SnippetFilePreview> SnippetFilePreviewReader::read(const QString& path) const
{
    const auto bytes = readBoundedFile(path, MaximumFileSize);
    if (!bytes)
        return failure(bytes.error());
    return parse(*bytes);
}

Outcome<SnippetFilePreview> SnippetFilePreviewReader::parse(QByteArrayView bytes) const
{
    // Repeats the limit of `read`, so that it holds wherever the bytes come from.
    if (bytes.size() > MaximumFileSize)
        return failure(translated("The file is larger than %1 MiB.").arg(MaximumFileSize / (1024 * 1024)));
    const auto record = Platform::PropertyList::parseDictionary(bytes);
    if (!record)
        return failure(translated("This is not a snippet file: %1").arg(record.error()));
    // The text is stored as data in a rich text format, not as a string, so it goes through a
    // second decoder below.
    const auto data = record->value(QStringLiteral("text")).toData();
    if (!data)
        return failure(translated("The snippet file holds no text."));
    auto text = Platform::readRichText(*data);
    if (!text)
        return failure(translated("The snippet's text cannot be read: %1").arg(text.error()));

    SnippetFilePreview preview;
    preview.text = std::move(text.value());
    // Runs before the loop, so that tokens it puts into the text get their labels there. Drawing
    // later asks for those labels without an interpreter.
    m_interpreter.processMacros(preview.text, std::nullopt, true, {}, false);
    // Labels are made now, by this interpreter, and kept by each token.
    for (const auto& found : preview.text.attachments())
        if (const auto token = found.attachment.payloadAs<MacroTextAttachment>())
            token->previewValue(m_interpreter);
    // A missing title becomes an empty one, but a missing abbreviation stays apart from an empty
    // one, because the window hides its button only for the former.
    preview.title = textEntry(*record, QStringLiteral("title")).value_or(QString());
    preview.abbreviation = textEntry(*record, QStringLiteral("abbreviation"));
    return preview;
}

} // namespace Quillet
