/*
 * Walks a predicate tree and writes it as one SQL condition, giving up on the whole predicate as
 * soon as one part cannot be written. translate() creates a Translator, whose node() recurses
 * through the logical nodes and passes comparisons on to identity(), attribute() or anyMember(),
 * depending on what the key path names. They share one result: bindings are appended in the order
 * their placeholders appear in the text, while join() adds the tables for to-one paths. Folded and
 * pattern comparisons call back into foldFunction() and matchFunction(), so registerFunctions()
 * has to run on a connection before it prepares such a statement.
 */
#include "SqlPredicate.h"

#include "ObjectID.h"
#include "PredicateNode.h"
#include "StoreSchema.h"
#include "TextComparison.h"
#include "ValueComparison.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <memory>
#include <sqlite3.h>

namespace Platform::SqlPredicate {

namespace {

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// A bound text is never NULL: an empty text argument is a text, not nil.
QVariant boundText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The operator that keeps a comparison's meaning when its two sides change places. Equality is
// symmetric and comes back unchanged.
PredicateOperator mirrored(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Less:
        return PredicateOperator::Greater;
    case PredicateOperator::LessOrEqual:
        return PredicateOperator::GreaterOrEqual;
    case PredicateOperator::Greater:
        return PredicateOperator::Less;
    case PredicateOperator::GreaterOrEqual:
        return PredicateOperator::LessOrEqual;
    default:
        return op;
    }
}

QString sqlOperator(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Less:
        return QStringLiteral("<");
    case PredicateOperator::LessOrEqual:
        return QStringLiteral("<=");
    case PredicateOperator::Greater:
        return QStringLiteral(">");
    case PredicateOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    default:
        return QStringLiteral("IS");
    }
}

bool isEquality(PredicateOperator op)
{
    return op == PredicateOperator::Equal || op == PredicateOperator::NotEqual;
}

// "x IS v" or "x IS NOT v", both 0 or 1 even when x is NULL.
QString identical(const QString& expression, PredicateOperator op, const QString& value = QStringLiteral("?"))
{
    // The three-argument arg() substitutes in a single pass, so a percent sign inside a column
    // name is not taken for another placeholder.
    return QStringLiteral("(%1 %2 %3)")
        .arg(expression, op == PredicateOperator::Equal ? u"IS" : u"IS NOT", value);
}

// Builds one translation and is then finished with: the aliases, the subquery counter and the
// result accumulate over the whole tree. A false return from a method leaves the result half
// filled, so it must be dropped rather than continued.
class Translator {
public:
    explicit Translator(const EntityDescription& entity) : m_entity(entity) {}

    bool node(const PredicateNode& node, QString& out)
    {
        switch (node.kind) {
        case PredicateNode::Kind::True:
            out = QStringLiteral("1");
            return true;
        case PredicateNode::Kind::False:
            out = QStringLiteral("0");
            return true;
        case PredicateNode::Kind::Not: {
            QString inner;
            if (!this->node(*node.children.front(), inner))
                return false;
            // A plain NOT is exact only because the inner condition is 0 or 1; NOT NULL would give
            // NULL and lose the row.
            out = QStringLiteral("(NOT %1)").arg(inner);
            return true;
        }
        case PredicateNode::Kind::And:
        case PredicateNode::Kind::Or: {
            QStringList parts;
            // Children are translated left to right and joined in that same order, which keeps the
            // positional bindings aligned with their question marks.
            for (const auto& child : node.children) {
                QString part;
                if (!this->node(*child, part))
                    return false;
                parts.append(part);
            }
            out = u'(' + parts.join(node.kind == PredicateNode::Kind::And ? u" AND " : u" OR ") + u')';
            return true;
        }
        case PredicateNode::Kind::Comparison:
            return comparison(node, out);
        }
        return false;
    }

    Translation result;

private:
    bool comparison(const PredicateNode& node, QString& out)
    {
        const PredicateExpression* key = &node.left;
        const PredicateExpression* constant = &node.right;
        PredicateOperator op = node.op;
        // After the swap the key side may still be a constant, when both operands were; the key
        // path check below then rejects it.
        if (key->kind == PredicateExpression::Kind::Constant) {
            // "5 < rank" reads as "rank > 5"; a pattern taken from a column stays in memory.
            if (op == PredicateOperator::Contains || op == PredicateOperator::BeginsWith)
                return false;
            std::swap(key, constant);
            op = mirrored(op);
        }
        if (constant->kind != PredicateExpression::Kind::Constant)
            return false;
        const QVariant& value = constant->value;
        if (key->kind == PredicateExpression::Kind::Self)
            return identity(QStringLiteral("t0.Z_PK"), QString(), m_entity, op, value, out);
        // Paths of one or two steps are handled: a key of the entity itself, or a key one
        // relationship away.
        if (key->kind != PredicateExpression::Kind::KeyPath || key->path.isEmpty() || key->path.size() > 2)
            return false;
        const int first = m_entity.relationshipIndex(key->path.front());
        if (first >= 0 && m_entity.relationships()[first].toMany) {
            if (!node.any) {
                out = QStringLiteral("0"); // a to-many key compares only with ANY
                return true;
            }
            return anyMember(first, key->path, node.options, op, value, out);
        }
        const EntityDescription* owner = &m_entity;
        QString table = QStringLiteral("t0");
        if (key->path.size() == 2) {
            const int relationship = m_entity.relationshipIndex(key->path.front());
            if (relationship < 0 || m_entity.relationships()[relationship].toMany ||
                !m_entity.destination(relationship))
                return false;
            // The join is added before the last key is known to be usable. That does no harm,
            // because a failure further down discards the joins with everything else.
            table = join(relationship);
            owner = m_entity.destination(relationship);
        }
        const int attribute = owner->attributeIndex(key->path.last());
        if (attribute >= 0)
            return this->attribute(table, owner->attributes()[attribute], node.options, op, value, out);
        const int relationship = owner->relationshipIndex(key->path.last());
        if (key->path.size() != 1 || relationship < 0 || owner->relationships()[relationship].toMany ||
            !owner->destination(relationship))
            return false;
        // Both keys are passed: the one found in the joined partner row, and the one stored in
        // this entity's own row.
        return identity(join(relationship) + QStringLiteral(".Z_PK"),
                        QStringLiteral("t0.") +
                            StoreSchema::quoted(owner->relationships()[relationship].name),
                        *owner->destination(relationship), op, value, out);
    }

    // ANY over a to-many relationship: some partner (or some partner's attribute) compares.
    bool anyMember(int relationship, const QStringList& path, int options, PredicateOperator op,
                   const QVariant& value, QString& out)
    {
        // Builds a correlated EXISTS, which is 0 or 1 even without partners. With NotEqual it asks
        // for some partner that differs: for partner values 1 and 2, ANY != 1 holds because of the
        // 2.
        const EntityDescription* destination = m_entity.destination(relationship);
        const int inverse = m_entity.inverseIndex(relationship);
        if (!destination || inverse < 0)
            return false;
        // The number makes aliases unique across the statement: the first subquery uses a1 and,
        // for a join table, j1, which cannot clash with the outer t0, t1 and so on.
        const QString alias = QStringLiteral("a%1").arg(++m_subqueries);
        QString from;
        if (StoreSchema::isManyToMany(m_entity, relationship)) {
            // The owning side's keys are in the join table's source column and its partners' in
            // target. Seen from the other side the two columns change roles.
            const bool owns = StoreSchema::ownsJoinTable(m_entity, relationship);
            from = QStringLiteral("%1 j%2 JOIN %3 %4 ON %4.Z_PK = j%2.%5 WHERE j%2.%6 = t0.Z_PK")
                       .arg(StoreSchema::joinTable(m_entity, relationship))
                       .arg(m_subqueries)
                       .arg(StoreSchema::table(*destination), alias, owns ? u"target" : u"source",
                            owns ? u"source" : u"target");
        } else {
            // Without a join table the link is stored in the partner's row, in the column of the
            // inverse relationship.
            from = QStringLiteral("%1 %2 WHERE %2.%3 = t0.Z_PK")
                       .arg(StoreSchema::table(*destination), alias,
                            StoreSchema::quoted(destination->relationships()[inverse].name));
        }
        QString condition;
        if (path.size() == 1) {
            if (!identity(alias + QStringLiteral(".Z_PK"), QString(), *destination, op, value, condition))
                return false;
        } else {
            const int attribute = destination->attributeIndex(path.last());
            if (attribute < 0 ||
                !this->attribute(alias, destination->attributes()[attribute], options, op, value, condition))
                return false;
        }
        out = QStringLiteral("EXISTS (SELECT 1 FROM %1 AND %2)").arg(from, condition);
        return true;
    }

    // SELF or a to-one relationship compared with an object (by its ID) or nil. `column` is the
    // stored key, when there is one: comparing it keeps the look-up on its index.
    bool identity(const QString& partnerKey, const QString& column, const EntityDescription& destination,
                  PredicateOperator op, const QVariant& value, QString& out)
    {
        if (!isEquality(op))
            return false;
        // Nil is tested on the joined partner's key, not on the stored one. If a row stores key 7
        // but the partner table has no row 7, the LEFT JOIN yields NULL and the relationship
        // counts as nil.
        if (!value.isValid()) {
            if (column.isEmpty()) // SELF is never nil
                out = op == PredicateOperator::Equal ? QStringLiteral("0") : QStringLiteral("1");
            else
                out = identical(partnerKey, op, QStringLiteral("NULL"));
            return true;
        }
        if (value.metaType() != QMetaType::fromType<ObjectID>())
            return false;
        const ObjectID id = value.value<ObjectID>();
        // An object of another entity cannot be the one referred to, so the answer is a constant
        // and nothing is bound.
        if (id.entityName() != destination.name()) {
            out = op == PredicateOperator::Equal ? QStringLiteral("0") : QStringLiteral("1");
            return true;
        }
        result.bindings.append(id.key().toString(QUuid::WithoutBraces));
        // The second test applies the same rule as for nil: a stored key whose partner row is
        // absent equals no object. Both forms contain one placeholder, matching the single binding
        // above.
        const QString same = column.isEmpty()
                                 ? QStringLiteral("(%1 IS ?)").arg(partnerKey)
                                 : QStringLiteral("(%1 IS ? AND %2 IS NOT NULL)").arg(column, partnerKey);
        out = op == PredicateOperator::Equal ? same : QStringLiteral("(NOT %1)").arg(same);
        return true;
    }

    // Compares one column with a constant. The order of the checks matters: patterns first, then
    // folded equality, then nil, and last the plain comparison by attribute type.
    bool attribute(const QString& table, const AttributeDescription& attribute, int options,
                   PredicateOperator op, const QVariant& value, QString& out)
    {
        const QString column = table + u'.' + StoreSchema::quoted(attribute.name);
        if (op == PredicateOperator::Contains || op == PredicateOperator::BeginsWith) {
            if (!isText(value)) {
                out = QStringLiteral("0");
                return true;
            }
            result.bindings.append(boundText(value.toString()));
            // The operator and options are written into the SQL as integers, so the pattern is the
            // only binding. A NULL column makes matchFunction() return 0.
            out = QStringLiteral("quillet_match(%1, ?, %2, %3)").arg(column).arg(int(op)).arg(options);
            return true;
        }
        // This comes before the nil check, so a comparison with nil that carries options is not
        // translated. The constant is folded here once, the column for each row; a column value
        // that is not text folds to NULL, which IS reports as unequal to the bound text.
        if (options != 0) {
            // Folding applies to texts only; other values compare as they are.
            if (!isEquality(op) || !isText(value))
                return false;
            result.bindings.append(boundText(TextComparison::fold(value.toString(), options)));
            out = identical(QStringLiteral("quillet_fold(%1, %2)").arg(column).arg(options), op);
            return true;
        }
        // Nothing orders against nil, so an ordering operator gives 0 here.
        if (!value.isValid()) {
            out = isEquality(op) ? identical(column, op, QStringLiteral("NULL")) : QStringLiteral("0");
            return true;
        }
        QString expression = column;
        switch (attribute.type) {
        case AttributeType::String:
            if (!isText(value) || !isEquality(op))
                return false; // texts order by UTF-16 in memory, by code point in SQLite
            result.bindings.append(boundText(value.toString()));
            break;
        case AttributeType::Binary:
            if (value.metaType().id() != QMetaType::QByteArray || !isEquality(op))
                return false;
            result.bindings.append(value);
            break;
        case AttributeType::Date:
            if (value.metaType().id() != QMetaType::QDateTime || !value.toDateTime().isValid())
                return false;
            result.bindings.append(value);
            break;
        case AttributeType::Boolean:
            // A stored integer reads as true or false.
            expression =
                QStringLiteral("(CASE WHEN typeof(%1) = 'integer' THEN %1 != 0 ELSE %1 END)").arg(column);
            [[fallthrough]];
        default:
            if (!ValueComparison::isNumber(value))
                return false;
            result.bindings.append(value);
            break;
        }
        if (isEquality(op))
            out = identical(expression, op);
        else // values of other kinds do not order against this one
            out = QStringLiteral("(typeof(%1) IN ('integer', 'real') AND %2 %3 ?)")
                      .arg(column, expression, sqlOperator(op));
        return true;
    }

    // The alias of the partner table of a to-one relationship of the entity.
    QString join(int relationship)
    {
        // A relationship used several times in the predicate is joined once and shares its alias.
        // The caller must have checked that the destination exists.
        if (const auto known = m_aliases.constFind(relationship); known != m_aliases.cend())
            return *known;
        // Numbering starts at t1 because t0 is the entity's own table.
        const QString alias = QStringLiteral("t%1").arg(m_aliases.size() + 1);
        m_aliases.insert(relationship, alias);
        // A LEFT JOIN keeps rows without a partner, whose columns then read as NULL. An inner join
        // would drop them even where another branch of an OR accepts them.
        result.joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.Z_PK = t0.%3")
                            .arg(StoreSchema::table(*m_entity.destination(relationship)), alias,
                                 StoreSchema::quoted(m_entity.relationships()[relationship].name));
        return alias;
    }

    // Held by reference, so the entity must outlive the translator.
    const EntityDescription& m_entity;
    QHash<int, QString> m_aliases;
    int m_subqueries = 0;
};

// Views SQLite's own buffer without copying, so the result must not be kept beyond the function
// call. The text is requested before its size because that request may convert the value to
// UTF-16; the size is in bytes, hence the division by two.
QStringView textArgument(sqlite3_value* value)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(value));
    return QStringView(text, sqlite3_value_bytes16(value) / 2);
}

void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const QString folded = TextComparison::fold(textArgument(arguments[0]), sqlite3_value_int(arguments[1]));
    // SQLITE_TRANSIENT makes SQLite copy the text, since the folded string is destroyed on return.
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

void matchFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT || sqlite3_value_type(arguments[1]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The pattern is the same for every row of a statement: fold it once.
    std::unique_ptr<PredicateNode> made;
    // SQLite may drop this cached data at any time, so a missing entry is normal and the node is
    // simply built again.
    auto* node = static_cast<const PredicateNode*>(sqlite3_get_auxdata(context, 1));
    if (!node) {
        made = std::make_unique<PredicateNode>();
        made->op = PredicateOperator(sqlite3_value_int(arguments[2]));
        made->options = sqlite3_value_int(arguments[3]);
        const QString pattern = textArgument(arguments[1]).toString();
        made->foldedRight = TextComparison::fold(pattern, made->options);
        made->hasFoldedRight = true;
        made->rightFoldsSimply = TextComparison::foldSimply(pattern, made->simplyFoldedRight, false);
        made->rightHasS = TextComparison::containsS(pattern);
        node = made.get();
    }
    const bool matches = matchesText(*node, textArgument(arguments[0]), textArgument(arguments[1]));
    sqlite3_result_int(context, matches ? 1 : 0);
    // Caching comes after the match because SQLite may run the deleter at once, even inside this
    // call, and the node must not be used afterwards. Ownership passes to SQLite with release().
    if (made)
        sqlite3_set_auxdata(context, 1, made.release(),
                            [](void* data) { delete static_cast<PredicateNode*>(data); });
}

} // namespace

std::optional<Translation> translate(const Predicate& predicate, const EntityDescription& entity)
{
    if (!predicate.isValid())
        return std::nullopt;
    Translator translator(entity);
    if (!translator.node(predicate.node(), translator.result.condition))
        return std::nullopt;
    return translator.result;
}

// The argument counts, 2 and 4, must agree with the calls attribute() writes. Returns the first
// SQLite error code; if the second registration fails, quillet_fold stays registered.
int registerFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const int rc = sqlite3_create_function_v2(db, "quillet_fold", 2, flags, nullptr, foldFunction, nullptr,
                                              nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, "quillet_match", 4, flags, nullptr, matchFunction, nullptr, nullptr,
                                      nullptr);
}

} // namespace Platform::SqlPredicate
