#pragma once

#include "MirrorFolder.h"
#include "MirrorRecord.h"

#include <QList>
#include <QMap>
#include <QString>

namespace Platform {

// Something in the folder that could not be read; reading went on without it.
struct MirrorProblem {
    QString file;  // relative to the folder
    int line = 0;  // 0: the whole file
    QString message;
};

// For every other device, the number of its last journal (or snapshot) that was read whole.
using MirrorCursor = QMap<QString, qint64>;

struct MirrorReadResult {
    QList<MirrorRecord> records;
    MirrorCursor cursor;
    QList<MirrorProblem> problems;
};

// Reads what the other devices wrote since the cursor. A device that is new to the reader is
// read from its newest snapshot on, as is one whose journals were dropped in favour of a snapshot.
// A file that cannot be read now (or refers to a value that has not arrived yet) stops that
// device's cursor, so the next read tries it again; a damaged record is skipped and reported.
MirrorReadResult readMirror(const MirrorFolder& folder, const MirrorCursor& cursor);

} // namespace Platform
