/*
 * Copies the updater's readiness into a cached flag, first by a direct read and then through its
 * change signal, and passes a user's request on only if the updater agrees at that moment.
 */
#include "CheckForUpdatesViewModel.h"

#include "Platform/Dispatch.h"
#include "Platform/Updates/Updater.h"

namespace Quillet {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Platform::Updater* updater, QObject* parent)
    : QObject(parent), m_updater(updater)
{
    if (!m_updater)
        return;
    setCanCheckForUpdates(m_updater->canCheckForUpdates());
    connect(m_updater, &Platform::Updater::canCheckForUpdatesChanged, this,
            &CheckForUpdatesViewModel::setCanCheckForUpdates);
    // The lambda captures the updater, not this, so the delayed call never touches the model.
    Platform::Dispatch::mainAfter(backgroundCheckDelay, Platform::Guard(m_updater),
                                  [updater = m_updater] { updater->checkForUpdatesInBackground(); });
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (m_updater && m_updater->canCheckForUpdates())
        m_updater->checkForUpdates();
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck)
{
    // Repeated values stop here, so listeners hear the signal only on a real change.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace Quillet
