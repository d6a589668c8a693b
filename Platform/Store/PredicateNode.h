#pragma once

// The parsed form of a predicate; private to the store.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace Platform {

struct PredicateExpression {
    enum class Kind { KeyPath, Constant, Self };
    Kind kind = Kind::Constant;
    QStringList path;
    QVariant value; // a constant; invalid = nil
};

enum class PredicateOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,
    BeginsWith
};

struct PredicateNode {
    enum class Kind { True, False, And, Or, Not, Comparison };
    Kind kind = Kind::True;
    QList<std::shared_ptr<const PredicateNode>> children;

    // Comparison
    PredicateExpression left;
    PredicateExpression right;
    PredicateOperator op = PredicateOperator::Equal;
    int options = 0; // TextComparison::Option
    bool any = false;
    // The right-hand constant text in its folded form, made once.
    QString foldedRight;
    bool hasFoldedRight = false;
    // … and in its quick case-insensitive form, when that form is exact for it.
    QString simplyFoldedRight;
    bool rightFoldsSimply = false;
    bool rightHasS = false;
};

using PredicateNodePtr = std::shared_ptr<const PredicateNode>;

struct ParsedPredicate {
    PredicateNodePtr node;
    QString error;
};

ParsedPredicate parsePredicate(QStringView format, const QVariantList& arguments);

// Whether a CONTAINS or BEGINSWITH comparison of the node holds for the text; the node's folded
// pattern is used when it has one.
bool matchesText(const PredicateNode& node, QStringView text, QStringView pattern);

} // namespace Platform
