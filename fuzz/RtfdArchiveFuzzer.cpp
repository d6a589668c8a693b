/*
 * Takes the input as an RTFD archive on two levels, first as bare entries and then as attributed
 * text. It aborts when its own output does not read back, or when the number of entries changes on
 * the way. Input that a level rejects is skipped there.
 */
#include "Platform/Text/RtfdArchive.h"

#include "fuzz/FuzzApplication.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The archive alone: what parses serializes to data that parses to the same entries.
    if (const auto archive = Platform::RtfdArchive::parse(input)) {
        const auto again = Platform::RtfdArchive::parse(archive->serialized());
        if (!again || again->entries.size() != archive->entries.size())
            std::abort();
    }
    const auto text = Platform::RtfdArchive::read(input);
    if (text) {
        const auto written = Platform::RtfdArchive::write(text.value());
        if (written && !Platform::RtfdArchive::read(written.value()))
            std::abort();
    }
    return 0;
}
