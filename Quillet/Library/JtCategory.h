#pragma once

#include "CategoryType.h"
#include "ExpansionBehavior.h"
#include "SourceType.h"

#include "Platform/Store/ManagedObject.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillet {

class JtApp;
class JtSnippet;

// An object of the entity "Category": a folder, or one of the fixed entries of the sidebar.
class JtCategory : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtCategory(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    std::optional<QString> uuid() const;
    void setUuid(const std::optional<QString>& uuid);
    std::optional<QString> storedTitle() const;
    // The stored title, or the localized "Untitled" when none is stored.
    QString title() const;
    qint64 sort() const; // 0 when missing
    void setSort(qint64 sort);
    SourceType sourceType() const;               // General when missing or unknown
    // A missing or non-integer type is repaired in place: 0 (Folder) is stored.
    CategoryType type();
    ExpansionBehavior expansionBehavior() const; // AllApplications when missing or unknown
    std::optional<qint64> shortcutKeyCode() const;
    std::optional<quint64> shortcutModifierFlags() const;
    std::optional<QDateTime> creationDate() const;
    std::optional<QDateTime> modifiedDate() const;
    void setModifiedDate(const std::optional<QDateTime>& date);

    QList<JtSnippet*> snippets() const;
    QList<JtApp*> allowedApps() const;
    QList<JtApp*> blockedApps() const;

    // The count of the entry's snippets, kept in memory only until reset.
    std::optional<qint64> cachedNumberOfSnippets() const { return m_numberOfSnippets; }
    void setCachedNumberOfSnippets(std::optional<qint64> count) { m_numberOfSnippets = count; }
    // Forgets the count and tells the views that show it.
    void resetNumberOfSnippets();

signals:
    void objectWillChange();

private:
    std::optional<qint64> m_numberOfSnippets;
};

} // namespace Quillet
