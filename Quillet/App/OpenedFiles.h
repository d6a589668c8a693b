#pragma once

#include <QStringList>

namespace Quillet {

// The files handed to the program from outside (the command line, a second start): only
// absolute paths of local regular files with a snippet-file extension and a bounded size
// are kept, canonicalised, in the order given. Nothing handed in is ever run.
class OpenedFiles {
public:
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    static QStringList accepted(const QStringList& paths);
    // What a second start sends: relative paths taken from its own working folder, local file
    // URLs turned into paths.
    static QStringList absolutePaths(const QStringList& arguments, const QString& workingFolder);
};

} // namespace Quillet
