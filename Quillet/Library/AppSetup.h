#pragma once

#include "PersistentHistoryObserver.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace Platform {
class Defaults;
}

namespace Quillet {

class JtSnippet;
class PersistenceController;

// Prepares the library at every launch and keeps the user's selection at termination. Main
// thread.
class AppSetup : public QObject {
    Q_OBJECT
public:
    AppSetup(PersistenceController& persistenceController, Platform::Defaults& userDefaults,
             QObject* parent = nullptr);
    ~AppSetup() override;

    static AppSetup& shared();

    PersistenceController& persistenceController() const { return m_persistenceController; }
    PersistentHistoryObserver* persistentHistoryObserver() const { return m_persistentHistoryObserver.get(); }

    // Loads the store, names the view context, starts the history observer, clears the snippet
    // list's search text, schedules the check of the fixed entries and starts the one-time title
    // migration, which goes on in batches on the main queue. Once, when the application has
    // finished launching.
    void setup();
    // Stores the selected folder and snippets in the preferences and saves. Once, when the
    // application is about to terminate.
    void storeSelection();

    // The platform's tips are configured by their own layer; it installs its step here, and
    // setup runs it after scheduling the fixed-entry check. Failures are its own to swallow.
    static void setTipsConfiguration(std::function<void()> configure);

    static inline const QString viewContextName = QStringLiteral("view_context");
    static inline const QString viewContextAuthor = QStringLiteral("main_app");

private:
    void ensureFixedCategories();
    void migrateTitles();
    void migrateTitleBatch(qsizetype from);

    static constexpr qsizetype titleMigrationBatch = 200;

    PersistenceController& m_persistenceController;
    Platform::Defaults& m_userDefaults;
    std::unique_ptr<PersistentHistoryObserver> m_persistentHistoryObserver;
    // The snippets the title migration still has to mark, while it runs.
    std::shared_ptr<QList<QPointer<JtSnippet>>> m_titleMigration;
};

} // namespace Quillet
