#pragma once

#include "ExpansionLibrary.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtSnippet;

// The expansion's look-ups over the library's view context. Abbreviations and application ids
// are found through the store's equality indexes. Until the library's content accessors exist,
// a snippet's text is its stored plain text.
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
    JtSnippet* snippet(const Platform::ObjectID& id) const;

    QPointer<Platform::ManagedObjectContext> m_context;
    std::optional<QStringList> m_lastCharacters;
};

} // namespace Quillet
