/*
 * Turns keyboard requests into failures that carry the text given at construction, so a caller can
 * show why input is off. Clearing the triggers still succeeds, and key names still come from the
 * static table.
 */
#include "UnavailableKeyboardService.h"

#include "VirtualKey.h"

namespace Platform {

UnavailableKeyboardService::UnavailableKeyboardService(QString explanation)
    : m_explanation(std::move(explanation))
{
}

InputAvailability UnavailableKeyboardService::availability() const
{
    return {false, m_explanation};
}

Status UnavailableKeyboardService::startWatching(EventHandler)
{
    return Status::failure(m_explanation);
}

Status UnavailableKeyboardService::setTriggerCharacters(const QStringList& characters)
{
    // An empty list asks for nothing to be held back, which is already the case here, so clearing
    // triggers succeeds.
    return characters.isEmpty() ? Status::success() : Status::failure(m_explanation);
}

std::optional<int> UnavailableKeyboardService::registerHotKey(const KeyChord&, HotKeyAction, Status* status)
{
    // The caller may pass null and rely on the empty result alone.
    if (status)
        *status = Status::failure(m_explanation);
    return std::nullopt;
}

Status UnavailableKeyboardService::postKey(const KeyChord&, KeyPostTarget)
{
    return Status::failure(m_explanation);
}

Status UnavailableKeyboardService::postKeys(const QList<KeyChord>&, KeyPostTarget)
{
    return Status::failure(m_explanation);
}

QString UnavailableKeyboardService::keyName(quint16 keyCode) const
{
    return VirtualKeyTable::fixedName(keyCode);
}

} // namespace Platform
