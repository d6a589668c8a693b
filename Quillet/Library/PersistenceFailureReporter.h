#pragma once

#include <QString>

namespace Quillet {

// How the persistence controller tells the user about failures they must know of. The window
// layers install one that shows a message; the default writes the log and, for a store that
// cannot be used, ends the program without touching the file.
class PersistenceFailureReporter {
public:
    virtual ~PersistenceFailureReporter() = default;
    // The library cannot be opened; nothing may be read or written. The program stops.
    virtual void storeUnavailable(const QString& message) = 0;
    // A save failed; the changes are still in memory and the next save tries again. Called
    // once until a save succeeds.
    virtual void saveFailed(const QString& message) = 0;
};

} // namespace Quillet
