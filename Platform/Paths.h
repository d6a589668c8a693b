#pragma once

#include <QString>

namespace Platform::Paths {

// The program's own folders. Each call reads the environment afresh (tests point the XDG
// variables at temporary folders) and creates the folder, mode 0700, when it is missing.
// An empty result means the folder could not be made safe to use.

// $XDG_DATA_HOME/Quillet: the store, the log file, the custom sounds.
QString dataFolder();
// $XDG_CONFIG_HOME/Quillet: the preference files.
QString configFolder();
// A private folder for temporary files: $XDG_RUNTIME_DIR/Quillet, else a folder of this user
// in the system's temporary folder. It must be a real folder owned by this user; its mode is
// made 0700.
QString runtimeFolder();

// The files that live in those folders.
QString storeFile();           // "private.sqlite"
QString legacyStoreFile();     // "Quillets.sqlite", the store of an older version
QString logFile();             // "Quillet.log"
QString customSoundsFolder();  // "Custom Sounds", created on use
QString standardDefaultsFile(); // "Quillet.conf"
QString groupDefaultsFile();    // "group.conf"

// Makes `path` an existing folder of this user with mode 0700: creates it (and its missing
// parents) when absent; refuses a symbolic link, a non-folder or a folder of another user.
bool ensurePrivateFolder(const QString& path);

// Makes `path` a file that only this user can read and write: creates it empty with mode 0600
// when it is absent and `create` is set, and tightens the mode of a file left by an older
// version. A symbolic link, a non-file or a file of another user is left alone and answers
// false; so does a missing file that is not to be created.
bool ensurePrivateFile(const QString& path, bool create = true);

} // namespace Platform::Paths
