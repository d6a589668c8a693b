#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace Quillet {

// The "Share" menu of snippets on Linux: "Copy as File", "Export…", "Send by E-mail…".
class SnippetShareMenu {
public:
    struct Actions {
        std::function<void()> copyAsFile;
        std::function<void()> exportSnippets;
        std::function<void()> sendByEmail;
    };
    static QMenu* build(Actions actions, QWidget* parent);
};

} // namespace Quillet
