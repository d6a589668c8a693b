#pragma once

#include "Quillet/Values/EnumCases.h"

namespace Quillet {

// In which applications the snippets of a folder expand, stored in "expansionBehavior".
enum class ExpansionBehavior : qint64 {
    AllApplications = 0,
    AllApplicationsWithExeption = 10,
    OnlyTheseApplications = 20,
    Disabled = 30,
};

template <>
struct EnumCases<ExpansionBehavior> {
    static constexpr std::array all{ExpansionBehavior::AllApplications, ExpansionBehavior::AllApplicationsWithExeption,
                                    ExpansionBehavior::OnlyTheseApplications, ExpansionBehavior::Disabled};
};

} // namespace Quillet
