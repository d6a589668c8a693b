#pragma once

#include "CategoryType.h"
#include "ExpansionBehavior.h"
#include "KeyboardShortcut.h"
#include "SourceType.h"

#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObject.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtApp;
class JtSnippet;

QString title(CategoryType type);
QString systemImage(CategoryType type);
QString title(SourceType type);
QString title(ExpansionBehavior behavior);
const QString& allSnippetsTitle();

// An object of the entity "Category": a folder, or one of the fixed entries of the sidebar.
class JtCategory : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtCategory(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    // Sort by section, then "sort", then type.
    static const QList<Platform::SortDescriptor>& sortDescriptors();
    static Platform::FetchRequest fetchRequest();
    // "All Snippets" and the folders of the Folders section, in sidebar order.
    static QList<JtCategory*> foldersFetchRequest(Platform::ManagedObjectContext* context);
    static QList<JtCategory*> categoriesWithSameTitle(const QList<JtCategory*>& categories, JtCategory* category);

    std::optional<QString> uuid() const;
    void setUuid(const std::optional<QString>& uuid);
    std::optional<QString> storedTitle() const;
    // Fixed entries show the title of their type; folders the stored title, or the localized
    // "Untitled" when none is stored.
    QString title();
    void setTitle(const QString& title);
    qint64 sort() const; // 0 when missing
    void setSort(qint64 sort);
    SourceType sourceType() const;               // General when missing or unknown
    // Stores the section as it is, with change notifications.
    void storeSourceType(SourceType type);
    QString sourceName() const;
    // A missing or non-integer type is repaired in place: 0 (Folder) is stored.
    CategoryType type();
    void setType(CategoryType type);
    ExpansionBehavior expansionBehavior() const; // AllApplications when missing or unknown
    void setExpansionBehavior(ExpansionBehavior behavior);
    std::optional<qint64> shortcutKeyCode() const;
    void setShortcutKeyCode(std::optional<qint64> keyCode);
    std::optional<quint64> shortcutModifierFlags() const;
    void setShortcutModifierFlags(std::optional<quint64> flags);
    void setShortcutValue(const std::optional<KeyboardShortcut>& shortcut);
    // The shortcut the manager registered, kept until the stored values change.
    std::optional<KeyboardShortcut>& cachedShortcutValue() { return m_shortcutValue; }
    std::optional<QDateTime> creationDate() const;
    void setCreationDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> modifiedDate() const;
    void setModifiedDate(const std::optional<QDateTime>& date);

    QList<JtSnippet*> snippets() const;
    QList<JtApp*> allowedApps() const;
    QList<JtApp*> blockedApps() const;

    // The snippets the entry shows, and those of a search within it.
    Platform::Predicate snippetsPredicate();
    Platform::Predicate searchPredicate(const std::optional<QString>& searchText);
    // Whether a snippet of this folder may expand in the application (empty id: unknown).
    bool allowsExpansion(const QString& bundleIdentifier);

    // The count of the entry's snippets, counted once and kept until reset.
    qint64 numberOfSnippets();
    std::optional<qint64> cachedNumberOfSnippets() const { return m_numberOfSnippets; }
    void setCachedNumberOfSnippets(std::optional<qint64> count) { m_numberOfSnippets = count; }
    // Forgets the count and tells the views that show it.
    void resetNumberOfSnippets();

signals:
    void objectWillChange();

protected:
    void awakeFromInsert() override;
    void awakeFromFetch() override;

private:
    void changeShortcutNumber(const QString& key, const std::optional<qint64>& value);

    std::optional<qint64> m_numberOfSnippets;
    std::optional<KeyboardShortcut> m_shortcutValue;
};

// A snippet of this folder may expand in the frontmost application (the folder rule only).
bool folderAllowsExpansion(JtSnippet* snippet, const QString& bundleIdentifier);

} // namespace Quillet
