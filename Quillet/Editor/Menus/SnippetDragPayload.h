#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

namespace Quillet {

class JtSnippet;
class PersistenceController;

// Snippets dragged out of the snippet list: their uuids, one per line, under a MIME type of
// ours. Only drags that started in this process are read back, and only snippets that are
// still in our store come out of them. Main thread.
class SnippetDragPayload {
public:
    static inline const QString mimeType = QStringLiteral("application/x-quillet-snippet");

    static QByteArray encode(const QList<JtSnippet*>& snippets);
    static QList<QString> uuids(const QByteArray& payload);

    // Whether a drag offers snippets at all; `fromThisProcess` is the drop event's source()
    // being set, which Qt gives only for drags of this application.
    static bool offersSnippets(const QMimeData* data, bool fromThisProcess);
    // The dragged snippets that still exist, in drag order; unknown or malformed lines are
    // skipped.
    static QList<JtSnippet*> snippets(const QMimeData* data, bool fromThisProcess,
                                      PersistenceController& persistence);
};

} // namespace Quillet
