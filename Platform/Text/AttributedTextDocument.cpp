/*
 * Sets up a document that records no undo steps and answers each resource request with an empty
 * value.
 */
#include "Platform/Text/AttributedTextDocument.h"

#include <QUrl>
#include <QVariant>

namespace Platform {

AttributedTextDocument::AttributedTextDocument(QObject* parent)
    : QTextDocument(parent)
{
    setUndoRedoEnabled(false);
}

QVariant AttributedTextDocument::loadResource(int, const QUrl&)
{
    return {};
}

} // namespace Platform
