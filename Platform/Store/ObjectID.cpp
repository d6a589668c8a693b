/*
 * Writes an object's identity as a URI and reads it back, answering a null ID for text that does
 * not fit.
 */
#include "ObjectID.h"

#include <QRegularExpression>

namespace Platform {

ObjectID::ObjectID(QString storeIdentifier, QString entityName, QUuid key)
    : m_storeIdentifier(std::move(storeIdentifier)), m_entityName(std::move(entityName)), m_key(key)
{
}

QString ObjectID::uriRepresentation() const
{
    return QStringLiteral("x-quillet-store://%1/%2/%3")
        .arg(m_storeIdentifier, m_entityName, m_key.toString(QUuid::WithoutBraces));
}

ObjectID ObjectID::fromUriRepresentation(QStringView uri)
{
    static const QRegularExpression pattern(
        QStringLiteral("^x-quillet-store://([0-9A-Fa-f-]{36})/([A-Za-z_][A-Za-z0-9_]*)/([0-9A-Fa-f-]{36})$"));
    const QRegularExpressionMatch match = pattern.match(uri.toString());
    if (!match.hasMatch())
        return {};
    // The pattern lets hyphens stand anywhere among the 36 characters, so a misplaced one gets
    // this far and is turned down as a null key.
    const QUuid key = QUuid::fromString(match.capturedView(3));
    if (key.isNull())
        return {};
    return ObjectID(match.captured(1), match.captured(2), key);
}

} // namespace Platform
