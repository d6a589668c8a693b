#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RichTextFormat.h"

#include "fuzz/FuzzApplication.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    return 0;
}

// Detection and HTML reading, as the importer and paste meet unknown bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    Platform::detectRichTextFormat(input);
    if (const auto text = Platform::HtmlConversion::read(input))
        Platform::HtmlConversion::write(text.value());
    return 0;
}
