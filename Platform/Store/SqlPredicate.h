#pragma once

// Predicates as SQL, so that fetches and counts run in SQLite; private to the store.

#include "EntityDescription.h"
#include "Predicate.h"

#include <QString>
#include <QVariantList>
#include <optional>

struct sqlite3;

namespace Platform::SqlPredicate {

// A predicate over the entity's table, named "t0" in the statement: the joins it needs (to-one
// key paths), the condition, and the values bound to its placeholders in order. The condition is
// 0 or 1 for every row, never NULL, so that it negates and combines as the predicate does.
struct Translation {
    QString joins;
    QString condition;
    QVariantList bindings;
};

// Nothing when some part of the predicate has no SQL form that gives exactly the in-memory
// result; the caller then evaluates it on the objects.
std::optional<Translation> translate(const Predicate& predicate, const EntityDescription& entity);

// The functions the translations call: quillet_fold(text, options) and
// quillet_match(text, pattern, operator, options), both with the Unicode folding of predicates.
int registerFunctions(sqlite3* db);

} // namespace Platform::SqlPredicate
