#pragma once

#include <QList>
#include <QStringView>
#include <QVariant>

namespace Platform {

class PredicateSubject;

// The value of one key of a subject: a scalar (invalid = nil), one subject (a to-one
// relationship, null = nil) or several (a to-many relationship).
struct KeyValue {
    enum class Kind { Scalar, Object, Objects };
    Kind kind = Kind::Scalar;
    QVariant scalar;
    const PredicateSubject* object = nullptr;
    QList<const PredicateSubject*> objects;
};

// What a predicate is evaluated against: managed objects, history transactions.
class PredicateSubject {
public:
    virtual ~PredicateSubject() = default;
    // False when the subject has no such key.
    virtual bool valueForKey(QStringView key, KeyValue& out) const = 0;
    // What SELF and object arguments compare by (an ObjectID for managed objects).
    virtual QVariant identity() const = 0;
};

} // namespace Platform
