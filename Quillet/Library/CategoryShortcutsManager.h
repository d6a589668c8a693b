#pragma once

namespace Quillet {

class JtCategory;

// The global keyboard shortcuts of folders. The expansion engine installs the real manager;
// until then shortcuts are neither registered nor removed.
class CategoryShortcutsManager {
public:
    virtual ~CategoryShortcutsManager() = default;
    virtual void registerShortcut(JtCategory* category) = 0;
    virtual void unregisterShortcut(JtCategory* category) = 0;

    static CategoryShortcutsManager& shared();
    // nullptr puts the do-nothing manager back.
    static void install(CategoryShortcutsManager* manager);
};

} // namespace Quillet
