#include "QuitController.h"

#include "AppFailureReporter.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "ShellPresenter.h"

#include <QCoreApplication>

namespace Quillet {

QuitController::QuitController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

void QuitController::addEditingCommitter(std::function<bool()> commit)
{
    m_committers.append(std::move(commit));
}

void QuitController::closeSheetsAndTerminate()
{
    bool sheetWasOpen = false;
    if (m_services.sheets2.selectedMacroTextAttachment()) {
        m_services.sheets2.setSelectedMacroTextAttachment(nullptr);
        sheetWasOpen = true;
    }
    if (m_services.sheets.categoryBeingEdited()) {
        m_services.sheets.setCategoryBeingEdited(nullptr);
        sheetWasOpen = true;
    }
    if (m_services.sheets.snippetBeingEdited()) {
        m_services.sheets.setSnippetBeingEdited(nullptr);
        sheetWasOpen = true;
    }
    if (sheetWasOpen)
        Platform::Dispatch::mainAfter(0.5, this, [this] { requestQuit(); });
    else
        requestQuit();
}

void QuitController::requestQuit()
{
    if (m_terminated || shouldTerminate() == Reply::Cancel)
        return;
    willTerminate();
    if (m_services.quit)
        m_services.quit();
    else
        QCoreApplication::quit();
}

QuitController::Reply QuitController::shouldTerminate()
{
    for (const std::function<bool()>& commit : m_committers) {
        if (!commit()) {
            Platform::Log::write(QString::fromLatin1(metaObject()->className()) +
                                 QStringLiteral(" unable to commit editing to terminate"));
            return Reply::Cancel;
        }
    }
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context || !context->hasChanges())
        return Reply::TerminateNow;
    // The quit question tells the user; the failure reporter stays quiet for this save.
    if (m_services.reporter)
        m_services.reporter->setQuitting(true);
    const bool saved = m_services.persistence.save();
    if (m_services.reporter)
        m_services.reporter->setQuitting(false);
    if (saved)
        return Reply::TerminateNow;
    const QString failure = m_services.reporter ? m_services.reporter->lastSaveFailure() : QString();
    if (m_services.presenter.askQuitAfterFailedSave(failure) == ShellPresenter::QuitAnswer::Cancel)
        return Reply::Cancel;
    m_quitAnyway = true;
    return Reply::TerminateNow;
}

bool QuitController::commitDataForSession(bool allowsInteraction)
{
    if (!allowsInteraction) {
        // No question may be asked: save what can be saved and let the session end.
        for (const std::function<bool()>& commit : m_committers)
            commit();
        m_services.persistence.save();
        return false;
    }
    return shouldTerminate() == Reply::Cancel;
}

void QuitController::storeSelection()
{
    NavigationModel& navigation = m_services.navigation;
    JtCategory* category = navigation.selectedCategory();
    // The editor never opened: nothing was restored, and the remembered selection still holds.
    if (navigation.isInitiating() && !category && navigation.selectedSnippets().isEmpty())
        return;
    SettingsController& settings = m_services.settings;
    const std::optional<QString> categoryUuid = category ? category->uuid() : std::nullopt;
    settings.setSelectedCategoryUUID(categoryUuid && !categoryUuid->isEmpty() ? categoryUuid : std::nullopt);
    QStringList snippetUuids;
    for (JtSnippet* snippet : navigation.selectedSnippets())
        snippetUuids.append(snippet->uuid());
    settings.setSelectedSnippetUUIDs(snippetUuids);
}

void QuitController::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    emit terminating();
    storeSelection();
    if (m_quitAnyway) {
        // The user chose to lose the changes; nothing more is written that could fail.
        Platform::Log::write(QStringLiteral("Quitting without saving the library."));
        return;
    }
    // The event loop may end without a quit request (the session, a signal): what the editors
    // hold is handed over here too, since this is the last save. Nothing can be refused now.
    for (const std::function<bool()>& commit : m_committers)
        commit();
    if (m_services.reporter)
        m_services.reporter->setQuitting(true);
    if (!m_services.persistence.save())
        Platform::Log::write(
            QStringLiteral("WARNING: #qtsel01 - The selection was stored, the library could not be saved."));
}

} // namespace Quillet
