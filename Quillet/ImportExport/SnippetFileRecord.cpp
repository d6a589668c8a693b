/*
 * Builds the dictionary that stands for one snippet in a snippet file, and its XML form.
 * encodeXml() wraps encode(), which first obtains the text archive and then fills in the five
 * keys; failures pass upward as outcomes, with no partial record. The key table serves both
 * directions, from case to text and back.
 */
#include "SnippetFileRecord.h"

#include "Platform/Text/RtfdArchive.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Values/TextRawValues.h"

namespace Quillet {

namespace {

// These texts are the file format itself: altering one makes files already written unreadable
// under that key. A new case needs a row here and a larger count.
constexpr TextRawValueTable<SnippetCodingKey, 5> keys{{
    {SnippetCodingKey::uuid, "uuid"},
    {SnippetCodingKey::title, "title"},
    {SnippetCodingKey::text, "text"},
    {SnippetCodingKey::formatted, "formatted"},
    {SnippetCodingKey::abbreviation, "abbreviation"},
}};

Platform::Outcome<QByteArray> textArchive(JtSnippet& snippet)
{
    // Plain-text types are archived afresh from their attributed text, the others hand on their
    // stored data. Either way "text" holds data, and "formatted" tells a reader which type it was.
    if (plainTextTypes().contains(snippet.formatted()))
        return Platform::RtfdArchive::write(snippet.attributedStringText());
    if (const auto stored = snippet.text())
        return *stored;
    // Readers look for data under "text"; an empty text serves them where a marker would not.
    return Platform::RtfdArchive::write(Platform::AttributedString());
}

} // namespace

QString codingKeyText(SnippetCodingKey key)
{
    return textRawValue(keys, key);
}

std::optional<SnippetCodingKey> codingKeyFromText(const QString& text)
{
    return caseOfTextRawValue(keys, text);
}

Platform::Outcome<Platform::PropertyList> SnippetFileRecord::encode(JtSnippet& snippet)
{
    using Platform::PropertyList;
    const auto archive = textArchive(snippet);
    if (!archive)
        return Platform::Outcome<PropertyList>::failure(archive.error());
    PropertyList record = PropertyList::dictionary();
    // The snippet's own uuid is not written, so two encodings of one snippet differ here, and the
    // record does not match the name of its export file.
    record.insert(codingKeyText(SnippetCodingKey::uuid),
                  PropertyList::string(PersistenceController::newUuidText()));
    // A snippet without a stored title gives an empty string, so the key is there in every record.
    record.insert(codingKeyText(SnippetCodingKey::title),
                  PropertyList::string(snippet.storedTitle().value_or(QString())));
    record.insert(codingKeyText(SnippetCodingKey::text), PropertyList::data(archive.value()));
    record.insert(codingKeyText(SnippetCodingKey::formatted),
                  PropertyList::integer(rawValue(snippet.formatted())));
    record.insert(codingKeyText(SnippetCodingKey::abbreviation),
                  PropertyList::string(snippet.abbreviation()));
    return record;
}

Platform::Outcome<QByteArray> SnippetFileRecord::encodeXml(JtSnippet& snippet)
{
    const auto record = encode(snippet);
    if (!record)
        return Platform::Outcome<QByteArray>::failure(record.error());
    return record->toXml();
}

} // namespace Quillet
