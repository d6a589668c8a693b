/*
 * Builds each selection value once, on first use, and hands out a reference to that same object
 * from then on.
 */
#include "SnippetSelection.h"

#include "SourceType.h"

namespace Quillet {

const Platform::Predicate& activeSnippetsPredicate()
{
    static const Platform::Predicate predicate = Platform::Predicate::format(
        u"category == nil OR category.sourceType != %d", {rawValue(SourceType::Public)});
    return predicate;
}

const QString& activeSnippetsPredicateFormat()
{
    // The outer parentheses keep the inner OR from escaping when a caller joins this text to
    // further conditions.
    static const QString format = QStringLiteral("(deletionDate == nil AND (category == nil OR category.sourceType != ")
                                  + QString::number(rawValue(SourceType::Public)) + QStringLiteral("))");
    return format;
}

const QSet<QChar>& abbreviationSeparatorCharacters()
{
    static const QSet<QChar> characters{QChar(0x0020), QChar(0x00A0)};
    return characters;
}

} // namespace Quillet
