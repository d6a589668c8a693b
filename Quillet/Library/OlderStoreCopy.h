#pragma once

#include <QString>

namespace Quillet {

// Copies the store at `from` (with its "-shm" and "-wal" files when present) to `to`, all or
// nothing: the files are copied to temporary names and renamed into place, the main file last.
// Returns the error's description, or an empty text on success.
QString copyStoreFiles(const QString& from, const QString& to);

} // namespace Quillet
