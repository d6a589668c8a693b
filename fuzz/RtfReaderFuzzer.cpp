#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include "fuzz/FuzzApplication.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    return 0;
}

// Reads the input and, when it reads, writes it and reads that again: our own output must
// always read, and writing it again must give the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = Platform::RtfReader::read(input, [](const QString&) { return std::optional<QByteArray>("x"); });
    if (!text)
        return 0;
    const auto written = Platform::RtfWriter::write(text.value());
    if (!written)
        return 0;
    const auto again = Platform::RtfReader::read(written.value());
    if (!again)
        std::abort();
    if (Platform::RtfWriter::write(again.value()).value() != written.value())
        std::abort();
    return 0;
}
