#pragma once

#include "PredicateSubject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>

namespace Platform {

struct PredicateNode;

// A condition on objects, written in the format language of fetch requests:
//   Predicate::format("(abbreviation == %@) AND deletionDate == nil", {text})
// The text is parsed once; arguments are bound as values (%@ any value or a managed object,
// %d and its kin integers, %f numbers, %K a key path) and never become part of the syntax.
// Supported: == = != <> < <= > >=, CONTAINS and BEGINSWITH with [c] [d] [cd], AND OR NOT
// (&& || !), parentheses, nil, TRUEPREDICATE, FALSEPREDICATE, key paths (category.type), ANY
// over to-many relationships, SELF, numbers, quoted texts, TRUE/FALSE/YES/NO.
// Comparisons follow in-memory semantics: nil equals only nil, so "x != 5" holds when x is nil.
class Predicate {
public:
    // The predicate that every object meets.
    Predicate();

    static Predicate format(QStringView format, const QVariantList& arguments = {});
    static Predicate truePredicate();
    static Predicate falsePredicate();
    // The AND of no predicates is true, the OR of none is false.
    static Predicate andPredicate(const QList<Predicate>& predicates);
    static Predicate orPredicate(const QList<Predicate>& predicates);
    static Predicate notPredicate(const Predicate& predicate);

    // False when the format could not be parsed or its arguments did not fit; error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Whether `subject` meets the condition. An invalid predicate is met by nothing.
    bool evaluate(const PredicateSubject& subject) const;

    // The text form, with the bound values written out.
    QString predicateFormat() const;

    // The key paths the predicate reads.
    QList<QStringList> keyPaths() const;
    // The parsed form, for the store's translation to SQL.
    const PredicateNode& node() const { return *m_node; }

    // (key, value) pairs of "key == value" conditions without options that every matching
    // object must meet: the top-level conjuncts. Index look-ups start from these.
    QList<std::pair<QString, QVariant>> requiredEqualities() const;

private:
    explicit Predicate(std::shared_ptr<const PredicateNode> node);
    static Predicate invalid(QString error);
    static Predicate compound(int kind, const QList<Predicate>& predicates);

    std::shared_ptr<const PredicateNode> m_node;
    QString m_error;
};

} // namespace Platform
