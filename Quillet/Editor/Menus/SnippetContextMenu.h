#pragma once

#include "SnippetContextMenuModel.h"

class QMenu;
class QWidget;

namespace Quillet {

// The menu of a row of the snippet list (its context menu and its "…" button), bound to a
// model made for the clicked snippet. The menu owns the model; the caller owns the menu.
class SnippetContextMenu {
public:
    static QMenu* build(SnippetActionServices& services, JtSnippet* clicked,
                        SnippetContextMenuModel::Hooks hooks, QWidget* parent);
};

} // namespace Quillet
