#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Platform {

// Checks the object graph of a binary property list before it is parsed: references that
// stay inside the data, no cycles, a bounded depth, and a bounded number of values once
// shared objects are counted at every place that refers to them.
class BinaryPropertyListShape {
public:
    // None when the graph is within the limits, else the problem.
    static std::optional<QString> check(QByteArrayView data, int maximumDepth, qsizetype maximumValues);
};

} // namespace Platform
