#include "Quillet/ImportExport/CsvDocument.h"

#include <cstdint>
#include <cstdlib>

using Quillet::CsvDocument;

// Any bytes as a CSV file with each separator: a map per row, and no map key beyond the headers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = CsvDocument::decode(input);
    for (const QString& separator : {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\t")}) {
        const CsvDocument document(text, separator);
        if (document.keyedRows().size() != document.rows().size())
            std::abort();
        for (const auto& keyed : document.keyedRows())
            if (keyed.size() > document.headers().size())
                std::abort();
    }
    return 0;
}
