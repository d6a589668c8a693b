/*
 * Supplies the translated label for each way of joining ticked options, marking the literals in
 * the switch and looking the chosen one up once at the end.
 */
#include "MultipleChoiseType.h"

#include <QCoreApplication>

namespace Quillet {

QString title(MultipleChoiseType type)
{
    // Stays empty only for a value outside the three enumerators.
    const char* text = "";
    switch (type) {
    case MultipleChoiseType::separator:
        text = QT_TRANSLATE_NOOP("MultipleChoiseType", "Custom Separator");
        break;
    case MultipleChoiseType::bulletedList:
        text = QT_TRANSLATE_NOOP("MultipleChoiseType", "Bulleted List");
        break;
    case MultipleChoiseType::dashedList:
        text = QT_TRANSLATE_NOOP("MultipleChoiseType", "Dashed List");
        break;
    }
    return QCoreApplication::translate("MultipleChoiseType", text);
}

} // namespace Quillet
