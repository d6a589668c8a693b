/*
 * Turns dragged snippets into lines of uuids and back. Reading checks the drag's origin and
 * format, then the size and form of the payload, and finally looks up each uuid in the store.
 */
#include "SnippetDragPayload.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"

#include <QMimeData>
#include <QUuid>

namespace Quillet {

namespace {
// Far more than any selection; a payload beyond it is not ours.
constexpr qsizetype maximumPayload = 16 * 1024 * 1024;
} // namespace

QByteArray SnippetDragPayload::encode(const QList<JtSnippet*>& snippets)
{
    QByteArray payload;
    for (JtSnippet* snippet : snippets) {
        const QString uuid = snippet ? snippet->uuid() : QString();
        // A null snippet or one without a uuid is left out, so the payload may name fewer snippets
        // than were given.
        if (uuid.isEmpty())
            continue;
        payload += uuid.toUtf8();
        payload += '\n';
    }
    return payload;
}

QList<QString> SnippetDragPayload::uuids(const QByteArray& payload)
{
    QList<QString> result;
    // At 37 bytes for a 36-character uuid and its newline, the limit leaves room for about 453,000
    // snippets.
    if (payload.size() > maximumPayload)
        return result;
    for (const QByteArray& line : payload.split('\n')) {
        const QString text = QString::fromUtf8(line.trimmed());
        // The empty piece after the last newline parses to a null uuid and is dropped here.
        // Repeats are compared as text.
        if (!QUuid::fromString(text).isNull() && !result.contains(text))
            result.append(text);
    }
    return result;
}

bool SnippetDragPayload::offersSnippets(const QMimeData* data, bool fromThisProcess)
{
    return fromThisProcess && data && data->hasFormat(mimeType);
}

QList<JtSnippet*> SnippetDragPayload::snippets(const QMimeData* data, bool fromThisProcess,
                                               PersistenceController& persistence)
{
    QList<JtSnippet*> result;
    // Also covers null data, so the read below has an object to work on.
    if (!offersSnippets(data, fromThisProcess))
        return result;
    for (const QString& uuid : uuids(data->data(mimeType))) {
        if (JtSnippet* snippet = persistence.fetchSnippetWithUUID(uuid))
            result.append(snippet);
    }
    return result;
}

} // namespace Quillet
