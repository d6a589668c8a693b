/*
 * Defines ordering and equality for values of mixed types. Numbers compare with each other
 * whatever their width or kind, while other values compare only within their own type; equal
 * builds on order and adds the rules for nil and for types that have no order.
 */
#include "ValueComparison.h"

#include <QDateTime>

namespace Platform::ValueComparison {

namespace {

// Unlike isIntegerKind this includes Booleans, so true equals 1 when compared.
bool isInteger(const QVariant& value)
{
    const int type = value.metaType().id();
    return isNumber(value) && type != QMetaType::Double && type != QMetaType::Float;
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool isIntegerKind(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

bool isNumber(const QVariant& value)
{
    const int type = value.metaType().id();
    return isIntegerKind(value) || type == QMetaType::Bool || type == QMetaType::Double || type == QMetaType::Float;
}

std::optional<int> order(const QVariant& left, const QVariant& right)
{
    // Integers are compared as such before the floating-point case is tried: as doubles,
    // 9007199254740992 and 9007199254740993 would come out equal.
    if (isInteger(left) && isInteger(right))
        return threeWay(left.toLongLong(), right.toLongLong());
    if (isNumber(left) && isNumber(right))
        return threeWay(left.toDouble(), right.toDouble());
    const int type = left.metaType().id();
    if (type != right.metaType().id())
        return std::nullopt;
    switch (type) {
    // Compares by code unit, with case and without regard to locale. The result can be any
    // negative or positive number, so callers should test its sign.
    case QMetaType::QString: return QString::compare(left.toString(), right.toString());
    case QMetaType::QDateTime: return threeWay(left.toDateTime(), right.toDateTime());
    case QMetaType::QByteArray: return left.toByteArray().compare(right.toByteArray());
    default: return std::nullopt;
    }
}

bool equal(const QVariant& left, const QVariant& right)
{
    const bool leftNil = !left.isValid(), rightNil = !right.isValid();
    // Needed before order, which has no answer for two nil values.
    if (leftNil || rightNil)
        return leftNil == rightNil;
    if (const auto result = order(left, right))
        return *result == 0;
    // Reached by types that order does not cover. The type check comes first because QVariant's
    // own comparison may convert between types.
    return left.metaType() == right.metaType() && left == right;
}

} // namespace Platform::ValueComparison
