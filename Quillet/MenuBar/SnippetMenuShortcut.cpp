#include "SnippetMenuShortcut.h"

#include "Platform/Defaults.h"
#include "Platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Quillet {

namespace {
const QString key = QStringLiteral("SnippetMenuViewShortcut");
}

SnippetMenuShortcut::SnippetMenuShortcut(Platform::Defaults& defaults, Platform::HotKeyRegistry& registry,
                                         std::function<void()> action, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_registry(registry), m_action(std::move(action))
{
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
    const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
    const QJsonValue code = object.value(QStringLiteral("KeyCode"));
    const QJsonValue flags = object.value(QStringLiteral("ModifierFlags"));
    if (!code.isDouble() || !flags.isDouble())
        return std::nullopt;
    const qint64 keyCode = code.toInteger(-1);
    const qint64 modifierFlags = flags.toInteger(-1);
    if (keyCode < 0 || keyCode > 0xffff || modifierFlags < 0)
        return std::nullopt;
    return Platform::KeyChord{quint16(keyCode), quint64(modifierFlags)};
}

void SnippetMenuShortcut::bind()
{
    if (m_token)
        m_registry.unregisterShortcut(*m_token);
    m_token.reset();
    const std::optional<QString> stored = m_defaults.stringValue(key);
    const std::optional<Platform::KeyChord> chord = stored ? decode(*stored) : std::nullopt;
    if (!chord)
        return;
    Platform::Status status;
    m_token = m_registry.registerShortcut(*chord, m_action, &status);
    if (!m_token)
        Platform::Log::write(QStringLiteral("WARNING: the snippet menu shortcut cannot be used: ") +
                             status.error);
}

} // namespace Quillet
