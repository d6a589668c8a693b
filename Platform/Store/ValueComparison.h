#pragma once

// How stored values compare, in predicates and in sorting; private to the store.

#include <QVariant>

#include <optional>

namespace Platform::ValueComparison {

// Integers of any width (not Booleans).
bool isIntegerKind(const QVariant& value);
// Integers, Booleans and floating-point numbers.
bool isNumber(const QVariant& value);
// <0, 0 or >0; nothing when the two values are of kinds that do not compare.
std::optional<int> order(const QVariant& left, const QVariant& right);
// nil equals only nil; values of different kinds are not equal.
bool equal(const QVariant& left, const QVariant& right);

} // namespace Platform::ValueComparison
