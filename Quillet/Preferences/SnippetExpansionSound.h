#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QString>

namespace Quillet {

// The sound played on an expansion; the raw value names the sound resource.
enum class SnippetExpansionSound { custom, magnet, brow, fairy, siFi, tap };

template <>
struct EnumCases<SnippetExpansionSound> {
    static constexpr std::array all{SnippetExpansionSound::custom, SnippetExpansionSound::magnet,
                                    SnippetExpansionSound::brow,   SnippetExpansionSound::fairy,
                                    SnippetExpansionSound::siFi,   SnippetExpansionSound::tap};
};

QString rawValue(SnippetExpansionSound sound);

} // namespace Quillet
