#pragma once

#include "SnippetType.h"

#include "Platform/Store/ManagedObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillet {

class JtApp;
class JtCategory;

// An object of the entity "Snippet". Every attribute may be missing in the store; the getters
// give the fallback then, and also for a stored value of the wrong kind.
class JtSnippet : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtSnippet(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    QString uuid() const;                          // empty when missing
    void setUuid(const QString& uuid);
    std::optional<QString> storedTitle() const;
    void setTitle(const QString& title);
    bool titleIsCustom() const;                    // false when missing
    void setTitleIsCustom(bool custom);
    QString abbreviation() const;                  // empty when missing
    void setAbbreviation(const QString& abbreviation); // the empty text is stored as missing
    std::optional<QByteArray> text() const;        // the rich-text archive, when there is one
    void setText(const std::optional<QByteArray>& archive);
    std::optional<QString> storedPlainText() const;
    void setPlainText(const QString& text);
    SnippetType formatted() const;                 // plainText when missing or unknown
    void setFormatted(SnippetType type);
    qint64 useCount() const;                       // 0 when missing
    void setUseCount(qint64 count);
    std::optional<QDateTime> creationDate() const;
    void setCreationDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> modifiedDate() const;
    void setModifiedDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> deletionDate() const; // present exactly while in the trash
    void setDeletionDate(const std::optional<QDateTime>& date);
    QString numberOFImagesString() const;          // empty when missing
    void setNumberOFImagesString(const QString& text);

    JtCategory* category() const;
    void setCategory(JtCategory* category);
    QList<JtApp*> allowedApps() const;
    QList<JtApp*> blockedSnippets() const;
};

} // namespace Quillet
