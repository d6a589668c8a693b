#pragma once

#include "ShortcutRecorder.h"

namespace Platform {
class Defaults;
}

namespace Quillet {

// A recorder bound to a preferences key, as the snippet menu's hot key reads it: a recorded
// shortcut is stored at once, a cleared one removed, and a change made elsewhere is shown.
// The key is fixed when the view is made.
class AppShortcutView : public QWidget {
    Q_OBJECT
public:
    AppShortcutView(Platform::Defaults& defaults, const QString& associatedUserDefaultsKey, QWidget* parent = nullptr);
    AppShortcutView(Platform::Defaults& defaults, const QString& associatedUserDefaultsKey,
                    ShortcutValidator validator, QWidget* parent);

    QString associatedUserDefaultsKey() const { return m_key; }
    ShortcutRecorder* recorder() const { return m_recorder; }

    // The stored form: a JSON object with "KeyCode" (-1 for none) and "ModifierFlags".
    static QString encode(const KeyboardShortcut& shortcut);
    static std::optional<KeyboardShortcut> decode(const QString& stored);

private:
    void load();
    void store(const std::optional<KeyboardShortcut>& value);

    Platform::Defaults& m_defaults;
    const QString m_key;
    ShortcutRecorder* m_recorder;
};

} // namespace Quillet
