#pragma once

#include "Platform/PropertyList/PropertyList.h"

namespace Platform {

// Reads the old text format of property lists: quoted and bare strings, <hex data>,
// ( arrays ) and { key = value; } dictionaries, with // and /* */ comments. Every scalar
// is a string, as the format has it.
class OpenStepPropertyListReader {
public:
    static bool looksLikeOpenStep(QByteArrayView data);
    static Outcome<PropertyList> read(QByteArrayView data);
};

} // namespace Platform
