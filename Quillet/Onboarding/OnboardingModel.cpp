/*
 * Moves between the first-start pages and carries out the end of the first start through the
 * callbacks it was given. Every page change passes through one private method that signals only
 * real changes; finishing does the window work and stores the preference at once, and leaves the
 * selection to a delayed call.
 */
#include "OnboardingModel.h"

#include "Platform/Dispatch.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Preferences/SettingsController.h"

namespace Quillet {

OnboardingModel::OnboardingModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

QString OnboardingModel::primaryTitle() const
{
    return finishOffered() ? tr("Finish") : tr("Continue");
}

void OnboardingModel::reset()
{
    select(OnboardingScreen::welcome);
}

void OnboardingModel::goBack()
{
    select(OnboardingScreens::previous(m_selection));
}

void OnboardingModel::goOn()
{
    select(OnboardingScreens::next(m_selection));
}

void OnboardingModel::pressReturn()
{
    if (finishOffered())
        finish();
    else
        goOn();
}

void OnboardingModel::pressEscape()
{
    if (backOffered())
        goBack();
}

void OnboardingModel::finish()
{
    // The window that asked closes, whichever window happens to be active.
    emit closeRequested();
    if (m_services.openEditorWindow)
        m_services.openEditorWindow();
    m_services.settings.setWelcomeViewHasBeenShown(true);
    Platform::Dispatch::mainAfter(selectionDelay, this, [this] { selectAfterFinish(); });
}

void OnboardingModel::selectAfterFinish()
{
    PersistenceController& persistence = m_services.persistence;
    // A failed fetch gives no folder; the example is still offered in the list that shows.
    if (JtCategory* all = persistence.fetchOrCreateCategory(CategoryType::AllSnippets); all && m_services.selectCategory)
        m_services.selectCategory(all);
    // Without this return, each finish would add another example to a library already in use.
    if (persistence.hasSnippets())
        return;
    // The example is created even when no callback is set; only selecting it is then left out.
    if (JtSnippet* example = persistence.createExampleSnippet(); example && m_services.selectOnlySnippet)
        m_services.selectOnlySnippet(example);
}

void OnboardingModel::select(OnboardingScreen screen)
{
    // A reset on the welcome page therefore sends no signal.
    if (screen == m_selection)
        return;
    m_selection = screen;
    emit selectionChanged(screen);
}

} // namespace Quillet
