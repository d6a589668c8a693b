/*
 * Gives each trigger type its translated text; a number that matches neither case, such as 3,
 * falls past the switch to an empty string.
 */
#include "AbbreviationTriggerType.h"

#include <QCoreApplication>

namespace Quillet {

QString title(AbbreviationTriggerType type)
{
    switch (type) {
    case AbbreviationTriggerType::lastSymbol:
        return QCoreApplication::translate("AbbreviationTriggerType", "Last symbol of an abbreviation");
    case AbbreviationTriggerType::delimiterKey:
        return QCoreApplication::translate("AbbreviationTriggerType", "Delimiter symbol or key");
    }
    return {};
}

} // namespace Quillet
