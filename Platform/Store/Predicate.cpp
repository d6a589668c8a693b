/*
 * Evaluates parsed conditions against objects, writes them back as text and reads facts out of
 * them. A Predicate holds a shared, constant tree of nodes and an error text; format() gets the
 * tree from the parser, and the compound calls put existing trees under a new node. evaluate()
 * walks down to the comparisons, collects the values of both sides through PredicateSubject and
 * compares them by operator and type. A failed parse becomes a FALSEPREDICATE node with an error,
 * which evaluate() and requiredEqualities() check first.
 */
#include "Predicate.h"

#include "PredicateNode.h"
#include "TextComparison.h"
#include "ValueComparison.h"

#include <QDateTime>
#include <QVarLengthArray>

namespace Platform {

namespace {

using Values = QVarLengthArray<QVariant, 2>;

void resolve(const PredicateSubject& subject, const QStringList& path, qsizetype at, Values& out, bool& many)
{
    KeyValue value;
    // A key the subject does not know reads as nil; it is no error.
    if (!subject.valueForKey(path.at(at), value)) {
        out.append(QVariant());
        return;
    }
    const bool last = at + 1 == path.size();
    switch (value.kind) {
    case KeyValue::Kind::Scalar:
        // A scalar has no keys of its own, so a path that goes on past it ends in nil.
        out.append(last ? std::move(value.scalar) : QVariant());
        return;
    case KeyValue::Kind::Object:
        if (!value.object)
            out.append(QVariant());
        else if (last)
            out.append(value.object->identity());
        else
            resolve(*value.object, path, at + 1, out, many);
        return;
    case KeyValue::Kind::Objects:
        many = true;
        for (const PredicateSubject* element : value.objects) {
            if (last)
                out.append(element->identity());
            else
                resolve(*element, path, at + 1, out, many);
        }
        return;
    }
}

void evaluateExpression(const PredicateExpression& expression, const PredicateSubject& subject, Values& out,
                        bool& many)
{
    switch (expression.kind) {
    case PredicateExpression::Kind::Constant:
        out.append(expression.value);
        return;
    case PredicateExpression::Kind::Self:
        out.append(subject.identity());
        return;
    case PredicateExpression::Kind::KeyPath:
        resolve(subject, expression.path, 0, out, many);
        return;
    }
}

using ValueComparison::equal;
using ValueComparison::isNumber;
using ValueComparison::order;

bool matches(PredicateOperator op, QStringView text, QStringView pattern)
{
    return op == PredicateOperator::Contains ? text.contains(pattern) : text.startsWith(pattern);
}

// Nil and other non-texts do not match. The type check must stay ahead of the casts, which read
// the QString in place.
bool compareTexts(const PredicateNode& node, const QVariant& left, const QVariant& right)
{
    if (left.metaType().id() != QMetaType::QString || right.metaType().id() != QMetaType::QString)
        return false;
    return matchesText(node, *static_cast<const QString*>(left.constData()),
                       *static_cast<const QString*>(right.constData()));
}

// Equality is settled before the nil check, so nil can equal nil and differ from 5, while an
// ordering with nil on either side fails: nil <= nil is false. Values that order() cannot rank
// fail the four ordering operators as well.
bool compareOrdered(PredicateOperator op, const QVariant& left, const QVariant& right)
{
    if (op == PredicateOperator::Equal)
        return equal(left, right);
    if (op == PredicateOperator::NotEqual)
        return !equal(left, right);
    if (!left.isValid() || !right.isValid())
        return false;
    const auto result = order(left, right);
    if (!result)
        return false;
    switch (op) {
    case PredicateOperator::Less:
        return *result < 0;
    case PredicateOperator::LessOrEqual:
        return *result <= 0;
    case PredicateOperator::Greater:
        return *result > 0;
    case PredicateOperator::GreaterOrEqual:
        return *result >= 0;
    default:
        return false;
    }
}

// Options take effect just between two texts: both are folded, the right one in the parser if it
// was a constant, and then compared with the node's operator. Other pairs of values ignore the
// options.
bool compareOne(const PredicateNode& node, const QVariant& left, const QVariant& right)
{
    if (node.op == PredicateOperator::Contains || node.op == PredicateOperator::BeginsWith)
        return compareTexts(node, left, right);
    if (node.options != 0 && left.metaType().id() == QMetaType::QString &&
        right.metaType().id() == QMetaType::QString) {
        const QString a = TextComparison::fold(left.toString(), node.options);
        const QString b =
            node.hasFoldedRight ? node.foldedRight : TextComparison::fold(right.toString(), node.options);
        return compareOrdered(node.op, a, b);
    }
    return compareOrdered(node.op, left, right);
}

// The left side may give several values and one match is enough. With names "a" and "b", ANY
// tags.name != "a" holds because of "b"; over an empty relationship nothing is compared and the
// answer is false, for != too.
bool evaluateComparison(const PredicateNode& node, const PredicateSubject& subject)
{
    Values left, right;
    bool leftMany = false, rightMany = false;
    evaluateExpression(node.left, subject, left, leftMany);
    evaluateExpression(node.right, subject, right, rightMany);
    // The flag is tested besides the size, since a to-many key with a single element on the right
    // also gives one value.
    if (right.size() != 1 || rightMany)
        return false;
    if (leftMany && !node.any)
        return false; // a to-many key needs ANY
    for (const QVariant& value : left) {
        if (compareOne(node, value, right.front()))
            return true;
    }
    return false;
}

// The first child that decides an AND or OR ends the walk. NOT flips the final answer of its
// child, so NOT x < 5 holds when x is nil. It reads its first child, so a Not node must have one.
bool evaluateNode(const PredicateNode& node, const PredicateSubject& subject)
{
    switch (node.kind) {
    case PredicateNode::Kind::True:
        return true;
    case PredicateNode::Kind::False:
        return false;
    case PredicateNode::Kind::And:
        for (const auto& child : node.children)
            if (!evaluateNode(*child, subject))
                return false;
        return true;
    case PredicateNode::Kind::Or:
        for (const auto& child : node.children)
            if (evaluateNode(*child, subject))
                return true;
        return false;
    case PredicateNode::Kind::Not:
        return !evaluateNode(*node.children.front(), subject);
    case PredicateNode::Kind::Comparison:
        return evaluateComparison(node, subject);
    }
    return false;
}

QString quoted(const QString& text)
{
    QString out = text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled too. The text a"b becomes "a\"b".
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

QString expressionText(const PredicateExpression& expression)
{
    switch (expression.kind) {
    case PredicateExpression::Kind::Self:
        return QStringLiteral("SELF");
    case PredicateExpression::Kind::KeyPath:
        return expression.path.join(u'.');
    case PredicateExpression::Kind::Constant:
        break;
    }
    const QVariant& value = expression.value;
    if (!value.isValid())
        return QStringLiteral("nil");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return QStringLiteral("CAST(%1, \"NSDate\")")
            .arg(value.toDateTime().toMSecsSinceEpoch() / 1000.0, 0, 'f', 3);
    default:
        break;
    }
    if (isNumber(value))
        return QString::number(value.toLongLong());
    if (value.canConvert<QString>())
        return quoted(value.toString());
    return QString::fromLatin1(value.typeName());
}

QString operatorText(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Equal:
        return QStringLiteral("==");
    case PredicateOperator::NotEqual:
        return QStringLiteral("!=");
    case PredicateOperator::Less:
        return QStringLiteral("<");
    case PredicateOperator::LessOrEqual:
        return QStringLiteral("<=");
    case PredicateOperator::Greater:
        return QStringLiteral(">");
    case PredicateOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    case PredicateOperator::Contains:
        return QStringLiteral("CONTAINS");
    case PredicateOperator::BeginsWith:
        return QStringLiteral("BEGINSWITH");
    }
    return {};
}

// An AND or OR inside another node gets parentheses, the outermost one none, so the grouping of
// the tree survives in the text: an OR under an AND reads a == 1 AND (b == 2 OR c == 3). An
// invalid predicate reads FALSEPREDICATE.
QString nodeText(const PredicateNode& node, bool nested)
{
    switch (node.kind) {
    case PredicateNode::Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case PredicateNode::Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case PredicateNode::Kind::Not:
        return QStringLiteral("NOT ") + nodeText(*node.children.front(), true);
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or: {
        QStringList parts;
        for (const auto& child : node.children)
            parts.append(nodeText(*child, true));
        const QString text = parts.join(node.kind == PredicateNode::Kind::And ? u" AND " : u" OR ");
        return nested ? u'(' + text + u')' : text;
    }
    case PredicateNode::Kind::Comparison:
        break;
    }
    QString options;
    if (node.options)
        options = QStringLiteral("[%1%2]")
                      .arg((node.options & TextComparison::CaseInsensitive) ? u"c" : u"")
                      .arg((node.options & TextComparison::DiacriticInsensitive) ? u"d" : u"");
    return (node.any ? QStringLiteral("ANY ") : QString()) + expressionText(node.left) + u' ' +
           operatorText(node.op) + options + u' ' + expressionText(node.right);
}

// Lists the paths in reading order, left side before right. A path used twice is listed twice.
void collectKeyPaths(const PredicateNode& node, QList<QStringList>& out)
{
    for (const auto& child : node.children)
        collectKeyPaths(*child, out);
    if (node.kind != PredicateNode::Kind::Comparison)
        return;
    for (const PredicateExpression* side : {&node.left, &node.right})
        if (side->kind == PredicateExpression::Kind::KeyPath)
            out.append(side->path);
}

// Descends through AND alone, because a match need not meet the parts of an OR or a NOT: a == 1
// AND (b == 2 OR c == 3) gives just (a, 1). Options are left out since folding lets other
// spellings match, and ANY since one element of several meets it. The constant may stand on either
// side, and nil is passed on as an invalid QVariant.
void collectEqualities(const PredicateNode& node, QList<std::pair<QString, QVariant>>& out)
{
    if (node.kind == PredicateNode::Kind::And) {
        for (const auto& child : node.children)
            collectEqualities(*child, out);
        return;
    }
    if (node.kind != PredicateNode::Kind::Comparison || node.op != PredicateOperator::Equal || node.options ||
        node.any)
        return;
    if (node.left.kind == PredicateExpression::Kind::KeyPath && node.left.path.size() == 1 &&
        node.right.kind == PredicateExpression::Kind::Constant)
        out.append({node.left.path.front(), node.right.value});
    else if (node.right.kind == PredicateExpression::Kind::KeyPath && node.right.path.size() == 1 &&
             node.left.kind == PredicateExpression::Kind::Constant)
        out.append({node.right.path.front(), node.left.value});
}

PredicateNodePtr constantNode(PredicateNode::Kind kind)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    return node;
}

} // namespace

// Tries the quick folding first when [c] is the sole option, and falls back to the full one when
// pattern or text does not allow it. If the node has a folded right side, `pattern` is not read,
// so a caller must pass the node's own constant. Otherwise, as for a key path on the right, the
// pattern is folded on each call.
bool matchesText(const PredicateNode& node, QStringView text, QStringView pattern)
{
    if (node.options == TextComparison::CaseInsensitive) {
        // Most texts need no more than simple folding, which needs no allocation here.
        thread_local QString foldedText, foldedPattern;
        const bool patternFolds = node.hasFoldedRight
                                      ? node.rightFoldsSimply
                                      : TextComparison::foldSimply(pattern, foldedPattern, false);
        const bool patternHasS = node.hasFoldedRight ? node.rightHasS : TextComparison::containsS(pattern);
        if (patternFolds && TextComparison::foldSimply(text, foldedText, !patternHasS))
            return matches(node.op, foldedText, node.hasFoldedRight ? node.simplyFoldedRight : foldedPattern);
    }
    const QString haystack = TextComparison::fold(text, node.options);
    const QString needle =
        node.hasFoldedRight ? node.foldedRight : TextComparison::fold(pattern, node.options);
    return matches(node.op, haystack, needle);
}

Predicate::Predicate() : m_node(constantNode(PredicateNode::Kind::True)) {}

Predicate::Predicate(std::shared_ptr<const PredicateNode> node) : m_node(std::move(node)) {}

Predicate Predicate::invalid(QString error)
{
    Predicate predicate(constantNode(PredicateNode::Kind::False));
    predicate.m_error = std::move(error);
    return predicate;
}

Predicate Predicate::format(QStringView format, const QVariantList& arguments)
{
    ParsedPredicate parsed = parsePredicate(format, arguments);
    if (!parsed.node)
        return invalid(
            QStringLiteral("Unable to parse the format string \"%1\": %2").arg(format, parsed.error));
    return Predicate(std::move(parsed.node));
}

Predicate Predicate::truePredicate()
{
    return Predicate();
}

Predicate Predicate::falsePredicate()
{
    return Predicate(constantNode(PredicateNode::Kind::False));
}

// Returns the first invalid predicate it meets, so its error reaches the caller and NOT of an
// invalid predicate stays invalid instead of matching everything. The kind comes as an int because
// the header just forward-declares PredicateNode and cannot name its enum.
Predicate Predicate::compound(int kind, const QList<Predicate>& predicates)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind(kind);
    for (const Predicate& predicate : predicates) {
        if (!predicate.isValid())
            return predicate;
        node->children.append(predicate.m_node);
    }
    return Predicate(node);
}

Predicate Predicate::andPredicate(const QList<Predicate>& predicates)
{
    return predicates.isEmpty() ? truePredicate() : compound(int(PredicateNode::Kind::And), predicates);
}

Predicate Predicate::orPredicate(const QList<Predicate>& predicates)
{
    return predicates.isEmpty() ? falsePredicate() : compound(int(PredicateNode::Kind::Or), predicates);
}

Predicate Predicate::notPredicate(const Predicate& predicate)
{
    return compound(int(PredicateNode::Kind::Not), {predicate});
}

bool Predicate::evaluate(const PredicateSubject& subject) const
{
    return isValid() && evaluateNode(*m_node, subject);
}

QString Predicate::predicateFormat() const
{
    return nodeText(*m_node, false);
}

QList<QStringList> Predicate::keyPaths() const
{
    QList<QStringList> out;
    collectKeyPaths(*m_node, out);
    return out;
}

QList<std::pair<QString, QVariant>> Predicate::requiredEqualities() const
{
    QList<std::pair<QString, QVariant>> out;
    if (isValid())
        collectEqualities(*m_node, out);
    return out;
}

} // namespace Platform
