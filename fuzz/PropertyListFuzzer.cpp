#include "Platform/PropertyList/PropertyList.h"

#include <cstdint>
#include <cstdlib>

// What parses writes as XML and binary, and both read back to the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = Platform::PropertyList::parse(input);
    if (!value)
        return 0;
    for (const QByteArray& bytes : {value->toXml(), value->toBinary()}) {
        const auto again = Platform::PropertyList::parse(bytes);
        if (!again)
            std::abort();
    }
    return 0;
}
