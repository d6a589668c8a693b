#pragma once

#include "ExpansionLibrary.h"

#include "Platform/Store/ObjectID.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtSnippet;

// The expansion's look-ups over the library's view context. The active abbreviations are read
// once into a table that every change of an abbreviation, a trash date or a folder's section
// drops, so a typed key costs hash look-ups, not fetches.
class StoreExpansionLibrary : public QObject, public ExpansionLibrary {
    Q_OBJECT
public:
    explicit StoreExpansionLibrary(Platform::ManagedObjectContext* context, QObject* parent = nullptr);

    std::optional<Platform::ObjectID> activeSnippet(const QString& abbreviation) override;
    bool isBlocked(const QString& applicationId) override;
    bool folderAllows(const Platform::ObjectID& snippet, const QString& applicationId) override;
    std::optional<ReferencedSnippet> content(const Platform::ObjectID& snippet) override;
    void incrementUseCount(const Platform::ObjectID& snippet) override;
    QStringList lastCharactersOfAbbreviations() override;

private:
    struct ActiveAbbreviations {
        QHash<QString, Platform::ObjectID> snippets;
        QStringList lastCharacters;
    };
    const ActiveAbbreviations& activeAbbreviations();
    JtSnippet* snippet(const Platform::ObjectID& id) const;

    QPointer<Platform::ManagedObjectContext> m_context;
    std::optional<ActiveAbbreviations> m_active;
};

} // namespace Quillet
