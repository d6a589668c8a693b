#pragma once

#include "ShortcutRecorder.h"

namespace Quillet {

// A recorder for a value that its host keeps and saves (a folder's shortcut, a key macro's
// keys). A recorded shortcut is in value() at once and announced by valueChanged; setValue
// by the host announces nothing.
class ShortcutView : public QWidget {
    Q_OBJECT
public:
    // `mode` KeyMacro accepts any key (Tab, Shift-Tab, bare keys) and checks no grabs.
    explicit ShortcutView(ShortcutValidator::Mode mode = ShortcutValidator::Mode::HotKey, QWidget* parent = nullptr);
    ShortcutView(ShortcutValidator validator, QWidget* parent);

    std::optional<KeyboardShortcut> value() const { return m_recorder->value(); }
    void setValue(const std::optional<KeyboardShortcut>& value) { m_recorder->setValue(value); }
    ShortcutRecorder* recorder() const { return m_recorder; }

signals:
    void valueChanged(std::optional<Quillet::KeyboardShortcut> value);

private:
    ShortcutRecorder* m_recorder;
};

} // namespace Quillet
