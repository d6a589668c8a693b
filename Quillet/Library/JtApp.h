#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillet {

class JtCategory;
class JtSnippet;

// An object of the entity "App": an application known by its bundle identifier (on Linux, its
// desktop-file id).
class JtApp : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtApp(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    std::optional<QString> bundleID() const;
    void setBundleID(const QString& bundleID);
    std::optional<QString> storedName() const;
    void setName(const QString& name);
    // 0: on the global list of applications in which nothing expands; 10: on a folder's list.
    std::optional<qint64> type() const;
    void setType(qint64 type);

    QList<JtCategory*> allowedCategories() const;
    QList<JtCategory*> blockedCategories() const;
    QList<JtSnippet*> allowedSnippets() const;
    QList<JtSnippet*> blockedApps() const;
};

} // namespace Quillet
