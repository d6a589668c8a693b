#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace Quillet {

// Reads the image files that the user drops on an image snippet or chooses in the open dialog.
// Runs on a worker thread; touches nothing but the files.
class SnippetImageFileReader {
public:
    enum class Origin { drop, openDialog };

    // Larger files are refused: an image snippet keeps its pictures in the store.
    static constexpr qint64 maximumFileSize = 64LL * 1024 * 1024;

    struct Outcome {
        enum class Kind { added, skipped, refused };
        Kind kind = Kind::skipped;
        QString fileName; // the file's name, for telling the user
        QByteArray data;  // the file as read, when added
        QString fileType; // its uniform type, when added
        QString reason;   // why it was refused
    };

    // One outcome per item, in the items' order. Only local regular files are read (links
    // resolved); folders, devices and, for drops, files of another type are skipped silently;
    // files that cannot be read, are too large or hold no picture are refused.
    static QList<Outcome> read(const QList<QUrl>& items, Origin origin);
};

} // namespace Quillet
