/*
 * Reads the same bytes as three kinds of import file, then walks the groups and records that come
 * back and hands their rich text and HTML on to the text readers. A record that is not a
 * dictionary aborts, because the lookups by key rest on that shape. What the text readers return
 * is dropped, so for them only a crash or a hang counts.
 */
#include "FuzzApplication.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RichTextFormat.h"
#include "Quillet/ImportExport/ImportSourceReader.h"

#include <cstdint>
#include <cstdlib>

using Quillet::ImportSource;
using Quillet::ImportSourceReader;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    return 0;
}

// Any bytes as each kind of import file, and the rich text of every record they give.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto kind : {ImportSource::Kind::SnippetFile, ImportSource::Kind::TextExpander,
                            ImportSource::Kind::TypeIt4Me}) {
        const ImportSource source = ImportSourceReader::fromBytes(input, kind, QStringLiteral("input"));
        for (const auto& group : source.groups) {
            for (const auto& record : group.records) {
                if (!record.isDictionary())
                    std::abort();
                // Both keys go through the same reader, and one that yields no data is skipped.
                for (const QString& key : {QStringLiteral("text"), QStringLiteral("RTFD")})
                    if (const auto bytes = record.value(key).toData())
                        (void)Platform::readRichText(*bytes);
                if (const auto html = record.value(QStringLiteral("htmlText")).toString())
                    (void)Platform::HtmlConversion::read(*html);
            }
        }
    }
    return 0;
}
