#pragma once

#include "Platform/Input/HotKeyRegistry.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Platform {
class Defaults;
}

namespace Quillet {

// The global shortcut of the snippet menu, kept in step with the shortcut stored under
// "SnippetMenuViewShortcut": a newly recorded shortcut is in force at once, a removed one
// goes. The stored form is the one the recorder writes (AppShortcutView::encode).
class SnippetMenuShortcut : public QObject {
    Q_OBJECT
public:
    SnippetMenuShortcut(Platform::Defaults& defaults, Platform::HotKeyRegistry& registry,
                        std::function<void()> action, QObject* parent = nullptr);
    ~SnippetMenuShortcut() override;

    static std::optional<Platform::KeyChord> decode(const QString& stored);
    bool isRegistered() const { return m_token.has_value(); }

private:
    void bind();

    Platform::Defaults& m_defaults;
    Platform::HotKeyRegistry& m_registry;
    std::function<void()> m_action;
    std::optional<Platform::HotKeyRegistry::Token> m_token;
};

} // namespace Quillet
