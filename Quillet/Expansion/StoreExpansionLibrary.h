#pragma once

#include "AbbreviationIndex.h"
#include "ExpansionLibrary.h"
#include "Platform/Store/ObjectID.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class PersistentContainer;
struct HistoryTransaction;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtSnippet;

// The expansion's look-ups over the library's view context. The active abbreviations are read
// once (prepare, at launch) into an index that each change of a snippet's abbreviation, trash
// date or folder, or of a folder's section, updates for the snippets concerned. The exclusion
// list and the folder rules are answered once per application and asked again after any change
// of the library. So a typed key costs hash look-ups, not fetches.
class StoreExpansionLibrary : public QObject, public ExpansionLibrary {
    Q_OBJECT
public:
    explicit StoreExpansionLibrary(Platform::ManagedObjectContext* context, QObject* parent = nullptr);

    // Reads the active abbreviations when they have not been read yet.
    void prepare();
    // Reads them on a worker, in a background context of the container, so that the main
    // thread goes on meanwhile; until they are in, each look-up asks the store.
    void prepareInBackground(Platform::PersistentContainer* container);
    bool isPrepared() const { return m_prepared; }

    std::optional<Platform::ObjectID> activeSnippet(QStringView abbreviation) override;
    bool isBlocked(const QString& applicationId) override;
    bool folderAllows(const Platform::ObjectID& snippet, const QString& applicationId) override;
    std::optional<ReferencedSnippet> content(const Platform::ObjectID& snippet) override;
    void incrementUseCount(const Platform::ObjectID& snippet) override;
    QStringList lastCharactersOfAbbreviations() override;
    qsizetype longestAbbreviation() override;
    quint64 abbreviationsRevision() override;

private:
    void objectsDidChange(const Platform::ObjectsDidChange& changes);
    void didSave(const Platform::HistoryTransaction& transaction);
    void forgetRules();
    void snippetChanged(const Platform::ManagedObject* object);
    void snippetGone(const QUuid& key);
    void adopt(AbbreviationIndex index);
    std::optional<QUuid> findHolder(QStringView abbreviation);
    JtSnippet* snippet(const Platform::ObjectID& id) const;
    Platform::ObjectID snippetID(const QUuid& key) const;

    QPointer<Platform::ManagedObjectContext> m_context;
    AbbreviationIndex m_abbreviations;
    bool m_prepared = false;
    bool m_reading = false;            // on a worker
    QSet<QUuid> m_changedWhileReading; // applied once the index is in
    quint64 m_readings = 0;
    QHash<QString, bool> m_blocked;   // by application
    QString m_folderRulesApplication; // the application m_folderRules answer for
    QHash<QUuid, bool> m_folderRules; // by folder
};

} // namespace Quillet
