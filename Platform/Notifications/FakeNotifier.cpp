/*
 * Records a posted notice only if the preset status is a success, then passes that status on
 * through the dispatcher.
 */
#include "FakeNotifier.h"

#include "Platform/Dispatch.h"

namespace Platform {

void FakeNotifier::post(const NotificationRequest& request, std::function<void(Status)> completion)
{
    if (m_failure.ok)
        m_shown.append(request);
    if (completion)
        Dispatch::mainAsync(this,
                            [completion = std::move(completion), status = m_failure] { completion(status); });
}

} // namespace Platform
