#pragma once

#include <QtGlobal>

namespace Platform {

// The top-level window that has the keyboard focus: remembered before one of ours takes it, and
// given back before keys are posted to it.
class WindowActivation {
public:
    using WindowId = quint64; // 0: no window

    virtual ~WindowActivation() = default;
    virtual WindowId activeWindow() const = 0;
    // Asks the window manager to activate `window`; answers at once, the switch follows.
    virtual void activate(WindowId window) = 0;
};

// Where no window system can be asked: nothing is known, nothing moves.
class NoWindowActivation final : public WindowActivation {
public:
    WindowId activeWindow() const override { return 0; }
    void activate(WindowId) override {}
};

} // namespace Platform
