#pragma once

#include "Platform/Outcome.h"
#include "Platform/PropertyList/PropertyList.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace Quillet {

class JtSnippet;

// The keys of a snippet file, in the order they are written.
enum class SnippetCodingKey { uuid, title, text, formatted, abbreviation };

QString codingKeyText(SnippetCodingKey key);
// Exact, case-sensitive; nothing for any other text.
std::optional<SnippetCodingKey> codingKeyFromText(const QString& text);

// The record of one snippet in a snippet file: one dictionary with "uuid" (new for every
// encoding), "title" (as stored), "text" (an RTFD archive), "formatted" (the type's raw value)
// and "abbreviation". Main thread; changes nothing in the snippet.
class SnippetFileRecord {
public:
    static Platform::Outcome<Platform::PropertyList> encode(JtSnippet& snippet);
    // The record as an XML property list.
    static Platform::Outcome<QByteArray> encodeXml(JtSnippet& snippet);
};

} // namespace Quillet
