/*
 * Turns one property list into a snippet that is already inserted in the context while its fields
 * are being filled. The title, type, abbreviation and content are set in that order, and the
 * content comes last because the RTFD and HTML paths set the type themselves. Each content reader
 * returns false when its input does not read, and setContent then goes on to the next key. The
 * plain-text option holds for the whole maker: it skips the record's type number and its HTML, and
 * strips attributes from the other rich sources.
 */
#include "SnippetRecordMaker.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RichTextFormat.h"
#include "Platform/Text/RtfdArchive.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

namespace Quillet {

namespace {

using Platform::AttributedString;
using Platform::PropertyList;

// A value that gives no string and an empty string both come out as nullopt, so callers can chain
// fallback keys with a plain test. A string of spaces still counts as a value.
std::optional<QString> nonEmptyString(const PropertyList& record, const QString& key)
{
    const auto value = record.value(key).toString();
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// Rebuilds the text from its characters under the default attributes, so no font, colour or other
// attribute of the source is carried over.
AttributedString charactersOnly(const AttributedString& text)
{
    return AttributedString(text.string(), JtSnippet::defaultTextAttributes());
}

} // namespace

// Works on its own copy of the text and returns it, so a caller's text stays as it was.
AttributedString SnippetRecordMaker::alignedLabeledMacros(AttributedString text)
{
    JtSnippetMacroInterpreter& interpreter = JtSnippetMacroInterpreter::shared();
    const QString label = QStringLiteral("name");
    // The last macro first, so that each replacement leaves the ranges still to come in place.
    for (const FoundMacro& macro : interpreter.findMacros(text)) {
        if (macro.type != MacroType::textField && macro.type != MacroType::options)
            continue;
        // The range still fits the edited text. With macros at 40 and 10, a replacement at 40 that
        // is 6 characters longer moves only what follows it, and the range at 10 holds.
        QString macroString = text.string().mid(macro.range.location, macro.range.length);
        const auto name = interpreter.attributeValue(label, macroString);
        // A macro without a name has no label to look up and stays as it was written.
        if (!name || name->isEmpty())
            continue;
        // Both types take "default" from the library, while an options macro also takes "nameX".
        const QStringList keys = macro.type == MacroType::textField
                                     ? QStringList{QStringLiteral("default")}
                                     : QStringList{QStringLiteral("default"), QStringLiteral("nameX")};
        const QHash<QString, QString> values = interpreter.labeledMacroAttributes(keys, *name, macro.type);
        // With nothing found under this label and type, the imported macro keeps its own values.
        if (values.isEmpty())
            continue;
        // Each pass edits the result of the one before, so the values add up in one string. The
        // order of a QHash is unspecified, so the result must not depend on which key is set
        // first.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            macroString = interpreter.settingAttributeValue(it.value(), it.key(), macroString, true);
        text.replace(macro.range, macroString);
    }
    return text;
}

SnippetRecordMaker::SnippetRecordMaker(PersistenceController& persistence, Platform::ManagedObjectContext& context,
                                       bool importAsPlainText)
    : m_persistence(persistence), m_context(context), m_plainText(importAsPlainText)
{
}

// Only a failed insert gives null. A record with no title, abbreviation or readable content still
// makes a snippet, which is put into the folder and listed in the report.
JtSnippet* SnippetRecordMaker::make(const PropertyList& record, JtCategory* folder, SnippetImportReport& report)
{
    auto* snippet = m_context.insertNew<JtSnippet>(QStringLiteral("Snippet"));
    if (!snippet) {
        Platform::Log::write(QStringLiteral("ERROR #3sveEE - Unable to create snippet"));
        return nullptr;
    }
    setTitle(*snippet, record);
    // The test asks whether a number is there, not whether it is nonzero, so a stored 0 is looked
    // up as a type too.
    if (const auto raw = record.value(QStringLiteral("formatted")).toInteger(); raw && !m_plainText) {
        // A number that names no type keeps the new snippet's type.
        if (const auto type = fromRawValue<SnippetType>(*raw))
            snippet->setFormatted(*type);
    }
    setAbbreviation(*snippet, record, report);
    // Must follow the type above: setRtfd and setHtml set the type to formatted when they succeed,
    // whatever the record's number said.
    setContent(*snippet, record);
    snippet->setCategory(folder);
    report.snippets.append(snippet);
    return snippet;
}

// The first key with a non-empty string wins, and an empty "title" lets "label" have its turn.
// When none has one, the title stays as the insert left it.
void SnippetRecordMaker::setTitle(JtSnippet& snippet, const PropertyList& record)
{
    if (const auto title = nonEmptyString(record, QStringLiteral("title"))) {
        snippet.setTitle(*title);
    } else if (const auto label = nonEmptyString(record, QStringLiteral("label"))) {
        snippet.setTitleIsCustom(true);
        snippet.setTitle(*label);
    } else if (const auto other = nonEmptyString(record, QStringLiteral("Label"))) {
        snippet.setTitle(*other);
    } else {
        debugLog(QStringLiteral("Importing... unknown title"));
    }
}

void SnippetRecordMaker::setAbbreviation(JtSnippet& snippet, const PropertyList& record, SnippetImportReport& report)
{
    // An empty "abbreviation" counts as absent here, so "Abbreviation" is tried after it.
    auto abbreviation = nonEmptyString(record, QStringLiteral("abbreviation"));
    if (!abbreviation)
        abbreviation = nonEmptyString(record, QStringLiteral("Abbreviation"));
    if (!abbreviation)
        return;
    // The check answers with a reason when it refuses and with nothing when it accepts. A refusal
    // costs only the abbreviation; the snippet is kept and the pair goes into the report.
    if (const auto reason = m_persistence.validateAbbreviation(*abbreviation, nullptr)) {
        report.droppedAbbreviations.append({*abbreviation, *reason});
        return;
    }
    snippet.setAbbreviation(*abbreviation);
}

// A key that is present but does not read does not end the search, so broken "text" data still
// lets "RTFD" or a plain string supply the content.
void SnippetRecordMaker::setContent(JtSnippet& snippet, const PropertyList& record)
{
    if (const auto data = record.value(QStringLiteral("text")).toData(); data && setRichText(snippet, *data))
        return;
    if (const auto data = record.value(QStringLiteral("RTFD")).toData(); data && setRtfd(snippet, *data))
        return;
    // In plain-text mode HTML is passed over, so a record with nothing but "htmlText" ends at the
    // warning below.
    if (const auto html = record.value(QStringLiteral("htmlText")).toString(); html && !m_plainText && setHtml(snippet, *html))
        return;
    // Unlike in nonEmptyString, an empty string counts as content here: with "Plain Text" set to
    // "", "plainText" is not looked at.
    for (const QString& key : {QStringLiteral("Plain Text"), QStringLiteral("plainText")}) {
        if (const auto plain = record.value(key).toString()) {
            snippet.setAttributedStringTextWithAttachmetns(AttributedString(*plain));
            return;
        }
    }
    Platform::Log::write(QStringLiteral("WARNING: #ekfg - Found no text data for an import record"));
}

// Leaves the snippet's type alone, so what make() took from the record stays in force.
bool SnippetRecordMaker::setRichText(JtSnippet& snippet, const QByteArray& data)
{
    const auto text = Platform::readRichText(data);
    if (!text) {
        debugLog(QStringLiteral("ERROR: #23FJjO - ") + QString::number(data.size()) + QStringLiteral(" bytes"));
        return false;
    }
    // Attributes are stripped before the macros are aligned, and both modes go through the
    // alignment.
    snippet.setAttributedStringTextWithAttachmetns(
        alignedLabeledMacros(m_plainText ? charactersOnly(text.value()) : text.value()));
    return true;
}

bool SnippetRecordMaker::setRtfd(JtSnippet& snippet, const QByteArray& data)
{
    // Bytes that do not read would be stored as a text no one can open.
    const auto text = Platform::RtfdArchive::read(data);
    if (!text) {
        debugLog(QStringLiteral("ERROR: #13Zhj3 - ") + QString::number(data.size()) + QStringLiteral(" bytes"));
        return false;
    }
    // Returns before the type is set, so a plain-text import does not turn the snippet into a
    // formatted one.
    if (m_plainText) {
        snippet.setAttributedStringTextWithAttachmetns(charactersOnly(text.value()));
        return true;
    }
    snippet.setFormatted(SnippetType::formatted);
    // The original bytes are stored, not the parsed text, which served only to show that they
    // read.
    snippet.setText(data);
    return true;
}

// setContent calls this only outside plain-text mode, which is why nothing is stripped here.
bool SnippetRecordMaker::setHtml(JtSnippet& snippet, const QString& html)
{
    const auto text = Platform::HtmlConversion::read(html);
    if (!text) {
        debugLog(QStringLiteral("Could not import html text"));
        return false;
    }
    // Set only after the HTML has been read, so a failure leaves the type untouched for the plain
    // strings tried next.
    snippet.setFormatted(SnippetType::formatted);
    snippet.setAttributedStringTextWithAttachmetns(text.value());
    return true;
}

} // namespace Quillet
