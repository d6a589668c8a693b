#pragma once

#include "Platform/Store/Predicate.h"

#include <QChar>
#include <QSet>
#include <QString>

namespace Quillet {

// Snippets outside the public section: "category == nil OR category.sourceType != 20".
const Platform::Predicate& activeSnippetsPredicate();
// The text of the predicate of snippets that take part in expansion and search: neither in
// the trash nor in the public section. Fetches combine it with further conditions.
const QString& activeSnippetsPredicateFormat();
// The characters that separate abbreviations: the space and the no-break space.
const QSet<QChar>& abbreviationSeparatorCharacters();

} // namespace Quillet
