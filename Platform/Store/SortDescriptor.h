#pragma once

#include <QString>

namespace Platform {

// One key of a fetch's sort order.
struct SortDescriptor {
    QString key;
    bool ascending = true;

    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
};

} // namespace Platform
