/*
 * Registers the stored shortcut as a hot key and does so again whenever its setting changes.
 * Construction, a changed setting and destruction share one token, which is set while a
 * registration is held.
 */
#include "SnippetMenuShortcut.h"

#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Quillet/Settings/Recorder/AppShortcutView.h"


namespace Quillet {

namespace {
const QString key = QStringLiteral("SnippetMenuViewShortcut");
}

SnippetMenuShortcut::SnippetMenuShortcut(Platform::Defaults& defaults, Platform::HotKeyRegistry& registry,
                                         std::function<void()> action, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_registry(registry), m_action(std::move(action))
{
    // Changes of other settings arrive here too, so the key is compared before anything is
    // registered again.
    connect(&m_defaults, &Platform::Defaults::valueChanged, this, [this](const QString& changed) {
        if (changed == key)
            bind();
    });
    bind();
}

SnippetMenuShortcut::~SnippetMenuShortcut()
{
    if (m_token)
        m_registry.unregisterShortcut(*m_token);
}

std::optional<Platform::KeyChord> SnippetMenuShortcut::decode(const QString& stored)
{
    const std::optional<KeyboardShortcut> shortcut = AppShortcutView::decode(stored);
    if (!shortcut)
        return std::nullopt;
    return Platform::KeyChord{quint16(shortcut->keyCode), shortcut->modifierFlags};
}

void SnippetMenuShortcut::bind()
{
    // The old registration goes before the new one is requested, so recording the same keys again
    // cannot collide with it. If nothing is stored, or the text does not decode, no shortcut
    // remains.
    if (m_token)
        m_registry.unregisterShortcut(*m_token);
    m_token.reset();
    const std::optional<QString> stored = m_defaults.stringValue(key);
    const std::optional<Platform::KeyChord> chord = stored ? decode(*stored) : std::nullopt;
    if (!chord)
        return;
    Platform::Status status;
    m_token = m_registry.registerShortcut(*chord, m_action, &status);
    // A failure leaves the token empty, so isRegistered() answers false and the destructor has
    // nothing to undo.
    if (!m_token)
        Platform::Log::write(QStringLiteral("WARNING: the snippet menu shortcut cannot be used: ") +
                             status.error);
}

} // namespace Quillet
