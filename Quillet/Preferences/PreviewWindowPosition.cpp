/*
 * Turns a preview window position into translated display text; a value that matches neither case
 * falls through to a null QString.
 */
#include "PreviewWindowPosition.h"

#include <QCoreApplication>

namespace Quillet {

QString title(PreviewWindowPosition position)
{
    switch (position) {
    case PreviewWindowPosition::nextToCursor:
        return QCoreApplication::translate("PreviewWindowPosition", "Next to the cursor");
    case PreviewWindowPosition::centerOfScreen:
        return QCoreApplication::translate("PreviewWindowPosition", "Center of screen");
    }
    return {};
}

} // namespace Quillet
