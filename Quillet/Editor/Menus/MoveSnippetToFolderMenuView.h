#pragma once

#include "MoveSnippetToFolderMenuModel.h"

class QMenu;
class QWidget;

namespace Quillet {

// The "Move to" submenu, listing the folders afresh each time it opens.
class MoveSnippetToFolderMenuView {
public:
    static QMenu* build(MoveSnippetToFolderMenuModel model, QWidget* parent);
    // The items as the menu shows them now; they act through `model`, which must outlive them.
    static void populate(QMenu& menu, MoveSnippetToFolderMenuModel& model);
};

} // namespace Quillet
