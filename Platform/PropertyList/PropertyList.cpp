/*
 * Holds property-list values as shared nodes and converts them to and from libplist trees. parse()
 * picks a format from the first bytes, applies the limits, and lets libplist or
 * OpenStepPropertyListReader do the reading; fromPlist() then copies a libplist tree into nodes.
 * toXml() and toBinary() go the other way through toPlist(). Copies of a value point at one node,
 * and append() and insert() write through mutableNode(), which clones a shared node first. Lookups
 * with at() and value() that find nothing yield none rather than an error.
 */
#include "Platform/PropertyList/PropertyList.h"

#include "Platform/PropertyList/BinaryPropertyListShape.h"
#include "Platform/PropertyList/OpenStepPropertyListReader.h"
#include "Platform/PropertyList/PropertyListNode.h"

#include <plist/plist.h>

#include <cstdlib>

namespace Platform {

namespace {

using Failure = Outcome<PropertyList>;

// libplist counts dates from the start of 2001 in UTC. Reading and writing both go through this
// value, so they agree.
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

bool isBinary(QByteArrayView data) { return data.startsWith("bplist00"); }

// A UTF-8 byte order mark, three bytes long, and then blanks may come before the opening tag.
bool isXml(QByteArrayView data)
{
    QByteArrayView rest = data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data;
    while (!rest.isEmpty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n'))
        rest = rest.sliced(1);
    return rest.startsWith("<?xml") || rest.startsWith("<!DOCTYPE plist") || rest.startsWith("<plist");
}

// The nesting of <array> and <dict> elements, counted before the XML is parsed.
bool xmlNestsTooDeeply(QByteArrayView data)
{
    int depth = 0;
    for (qsizetype i = data.indexOf('<'); i >= 0 && i < data.size(); i = data.indexOf('<', i + 1)) {
        const QByteArrayView tag = data.sliced(i + 1, std::min<qsizetype>(7, data.size() - i - 1));
        const bool opens = tag.startsWith("array") || tag.startsWith("dict");
        const bool closes = tag.startsWith("/array") || tag.startsWith("/dict");
        if (opens) {
            // An element closed within its own tag holds nothing and adds no level. With no
            // closing bracket in the rest of the data, end is -1 and the element counts as open.
            const qsizetype end = data.indexOf('>', i);
            if (end > 0 && data[end - 1] == '/')
                continue;
            // The 128th open container passes and the 129th is refused, so values may sit at depth
            // 128, the same bound that fromPlist() sets.
            if (++depth > PropertyList::MaximumDepth)
                return true;
        } else if (closes && depth > 0) {
            // The test for a positive depth keeps stray closing tags from taking the count below
            // zero, which would let later nesting go deeper than the limit.
            --depth;
        }
    }
    return false;
}

// Takes ownership of text, which must come from malloc, and gives an empty string for null.
QString fromUtf8(char* text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    std::free(text);
    return result;
}

// Copies a libplist tree, which stays the caller's to free. values runs through the whole
// recursion by reference, so the limit applies to the total and not to each container. Keys are
// not counted: a dictionary holding one integer uses two.
Outcome<PropertyList> fromPlist(plist_t node, int depth, qsizetype& values)
{
    if (depth > PropertyList::MaximumDepth)
        return Failure::failure(QStringLiteral("The property list nests values too deeply."));
    if (++values > PropertyList::MaximumValues)
        return Failure::failure(QStringLiteral("The property list holds too many values."));
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList::boolean(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyList::integer(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList::real(value);
    }
    case PLIST_STRING: {
        // The pointer form: the copying one asserts on a NUL inside the string.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return PropertyList::string(QString::fromUtf8(value ? value : "", value ? qsizetype(length) : 0));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* value = plist_get_data_ptr(node, &length);
        return PropertyList::data(QByteArray(value ? value : "", value ? qsizetype(length) : 0));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The fraction arrives in microseconds and is cut to whole milliseconds: 500999 becomes
        // 500.
        return PropertyList::date(referenceDate().addSecs(seconds).addMSecs(microseconds / 1000));
    }
    // The value model has no type for a UID, so it reads as a plain integer.
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyList::integer(qint64(value));
    }
    case PLIST_ARRAY: {
        PropertyList::Node array;
        array.type = PropertyList::Type::Array;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = fromPlist(plist_array_get_item(node, i), depth + 1, values);
            if (!item)
                return item;
            array.items.append(item.value());
        }
        return PropertyList::Node::make(std::move(array));
    }
    case PLIST_DICT: {
        PropertyList::Node dictionary;
        dictionary.type = PropertyList::Type::Dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            // The key is a copy to be freed here, while the value still belongs to the dictionary.
            // Nulls mark the end of the entries.
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key || !value) {
                std::free(key);
                break;
            }
            auto item = fromPlist(value, depth + 1, values);
            if (!item) {
                // Leaving early skips the frees further down, so both allocations are released
                // here.
                std::free(key);
                std::free(iterator);
                return item;
            }
            dictionary.keys.append(fromUtf8(key));
            dictionary.items.append(item.value());
        }
        std::free(iterator);
        return PropertyList::Node::make(std::move(dictionary));
    }
    default:
        return Failure::failure(QStringLiteral("The property list holds a value of an unknown type."));
    }
}

// Builds a new tree that the caller must free. Each child is handed over to its array or
// dictionary, so freeing the root frees them too. The optionals can be unwrapped unchecked because
// the case has already matched the type.
plist_t toPlist(const PropertyList& value)
{
    switch (value.type()) {
    case PropertyList::Type::None:
        return plist_new_string("");
    case PropertyList::Type::Boolean:
        return plist_new_bool(*value.toBoolean() ? 1 : 0);
    case PropertyList::Type::Integer:
        return plist_new_uint(uint64_t(*value.toInteger()));
    case PropertyList::Type::Real:
        return plist_new_real(*value.toReal());
    case PropertyList::Type::String:
        return plist_new_string(value.toString()->toUtf8().constData());
    case PropertyList::Type::Data: {
        const QByteArray bytes = *value.toData();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case PropertyList::Type::Date: {
        const qint64 milliseconds = referenceDate().msecsTo(*value.toDate());
        // Rounds towards the past so that the fraction is not negative: -1500 ms gives -((1500 +
        // 999) / 1000) = -2 seconds, and -1500 + 2000 leaves 500 ms, passed on as 500000
        // microseconds. Plain division would give -1 second and a fraction of -500 ms.
        const qint64 seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
        return plist_new_date(int32_t(seconds), int32_t((milliseconds - seconds * 1000) * 1000));
    }
    case PropertyList::Type::Array: {
        plist_t array = plist_new_array();
        for (qsizetype i = 0; i < value.count(); ++i)
            plist_array_append_item(array, toPlist(value.at(i)));
        return array;
    }
    case PropertyList::Type::Dictionary: {
        plist_t dictionary = plist_new_dict();
        for (const QString& key : value.keys())
            plist_dict_set_item(dictionary, key.toUtf8().constData(), toPlist(value.value(key)));
        return dictionary;
    }
    }
    return plist_new_string("");
}

// Tells a missing entry from one of the wrong type, so the message can say which. On a value that
// is not a dictionary, value() yields none and the entry is reported missing. kind completes the
// phrase "is not", hence "an integer" with its article.
template <typename T, typename Read>
Outcome<T> typedEntry(const PropertyList& dictionary, const QString& key, const char* kind, Read read)
{
    const PropertyList entry = dictionary.value(key);
    if (entry.isNone())
        return Outcome<T>::failure(QStringLiteral("The entry \"%1\" is missing.").arg(key));
    const std::optional<T> value = read(entry);
    if (!value)
        return Outcome<T>::failure(QStringLiteral("The entry \"%1\" is not %2.").arg(key, QLatin1String(kind)));
    return *value;
}

} // namespace

// Even a none value gets a node, so type() and the accessors can read through m_node without a
// null test.
PropertyList::PropertyList()
    : m_node(std::make_shared<Node>())
{
}

PropertyList::PropertyList(std::shared_ptr<Node> node)
    : m_node(std::move(node))
{
}

namespace {

// Sets the type and lets fill write the field that belongs to it; the others keep their defaults.
// operator== relies on this when it compares all the fields whatever the type.
template <typename Fill>
PropertyList makeValue(PropertyList::Type type, Fill fill)
{
    PropertyList::Node node;
    node.type = type;
    fill(node);
    return PropertyList::Node::make(std::move(node));
}

} // namespace

PropertyList PropertyList::boolean(bool value)
{
    return makeValue(Type::Boolean, [&](Node& node) { node.boolean = value; });
}

PropertyList PropertyList::integer(qint64 value)
{
    return makeValue(Type::Integer, [&](Node& node) { node.integer = value; });
}

PropertyList PropertyList::real(double value)
{
    return makeValue(Type::Real, [&](Node& node) { node.real = value; });
}

PropertyList PropertyList::string(const QString& value)
{
    return makeValue(Type::String, [&](Node& node) { node.string = value; });
}

PropertyList PropertyList::data(const QByteArray& value)
{
    return makeValue(Type::Data, [&](Node& node) { node.data = value; });
}

PropertyList PropertyList::date(const QDateTime& value)
{
    return makeValue(Type::Date, [&](Node& node) { node.date = value.toUTC(); });
}

PropertyList PropertyList::array(const QList<PropertyList>& items)
{
    return makeValue(Type::Array, [&](Node& node) { node.items = items; });
}

PropertyList PropertyList::dictionary()
{
    return makeValue(Type::Dictionary, [](Node&) {});
}

PropertyList::Type PropertyList::type() const { return m_node->type; }

std::optional<bool> PropertyList::toBoolean() const
{
    return type() == Type::Boolean ? std::optional<bool>(m_node->boolean) : std::nullopt;
}

std::optional<qint64> PropertyList::toInteger() const
{
    return type() == Type::Integer ? std::optional<qint64>(m_node->integer) : std::nullopt;
}

std::optional<double> PropertyList::toReal() const
{
    return type() == Type::Real ? std::optional<double>(m_node->real) : std::nullopt;
}

std::optional<QString> PropertyList::toString() const
{
    return type() == Type::String ? std::optional<QString>(m_node->string) : std::nullopt;
}

std::optional<QByteArray> PropertyList::toData() const
{
    return type() == Type::Data ? std::optional<QByteArray>(m_node->data) : std::nullopt;
}

std::optional<QDateTime> PropertyList::toDate() const
{
    return type() == Type::Date ? std::optional<QDateTime>(m_node->date) : std::nullopt;
}

qsizetype PropertyList::count() const
{
    // A dictionary's entries are counted as well, though at() serves arrays only.
    return type() == Type::Array || type() == Type::Dictionary ? m_node->items.size() : 0;
}

PropertyList PropertyList::at(qsizetype index) const
{
    if (type() != Type::Array || index < 0 || index >= m_node->items.size())
        return {};
    return m_node->items.at(index);
}

// Has to be called before a write to the node. When two values share one, the writer gets its own
// copy and the other keeps the old contents. The copy is shallow: nested items go on sharing their
// nodes until they are changed themselves.
PropertyList::Node& PropertyList::mutableNode()
{
    if (m_node.use_count() > 1)
        m_node = std::make_shared<Node>(*m_node);
    return *m_node;
}

void PropertyList::append(const PropertyList& item)
{
    if (type() == Type::Array)
        mutableNode().items.append(item);
}

QStringList PropertyList::keys() const { return type() == Type::Dictionary ? m_node->keys : QStringList(); }

bool PropertyList::contains(const QString& key) const
{
    return type() == Type::Dictionary && m_node->keys.contains(key);
}

PropertyList PropertyList::value(const QString& key) const
{
    if (type() != Type::Dictionary)
        return {};
    const qsizetype index = m_node->keys.indexOf(key);
    return index < 0 ? PropertyList() : m_node->items.at(index);
}

void PropertyList::insert(const QString& key, const PropertyList& value)
{
    if (type() != Type::Dictionary)
        return;
    // Fetched after the type check, so an ignored call does not clone the node. One index serves
    // both lists because keys and items stay parallel.
    Node& node = mutableNode();
    const qsizetype index = node.keys.indexOf(key);
    if (index >= 0) {
        node.items[index] = value;
    } else {
        node.keys.append(key);
        node.items.append(value);
    }
}

Outcome<QString> PropertyList::stringValue(const QString& key) const
{
    return typedEntry<QString>(*this, key, "text", [](const PropertyList& entry) { return entry.toString(); });
}

Outcome<QByteArray> PropertyList::dataValue(const QString& key) const
{
    return typedEntry<QByteArray>(*this, key, "data", [](const PropertyList& entry) { return entry.toData(); });
}

Outcome<qint64> PropertyList::integerValue(const QString& key) const
{
    return typedEntry<qint64>(*this, key, "an integer", [](const PropertyList& entry) { return entry.toInteger(); });
}

// The size limit comes first and also makes the later narrowing to 32 bits lossless, as 64 MiB is
// 67108864 bytes. format may be set even though the read fails, since it records the reader
// chosen, not its success; a null pointer skips it.
Outcome<PropertyList> PropertyList::parse(QByteArrayView bytes, Format* format)
{
    if (bytes.size() > MaximumSize)
        return Failure::failure(QStringLiteral("The property list is larger than 64 MiB."));
    if (!isBinary(bytes) && !isXml(bytes)) {
        if (!OpenStepPropertyListReader::looksLikeOpenStep(bytes))
            return Failure::failure(QStringLiteral("The data is not a property list."));
        if (format)
            *format = Format::OpenStep;
        return OpenStepPropertyListReader::read(bytes);
    }
    plist_t parsed = nullptr;
    if (isBinary(bytes)) {
        // This has to precede libplist, which builds its whole tree before fromPlist() can apply
        // any limit.
        if (auto problem = BinaryPropertyListShape::check(bytes, MaximumDepth, MaximumValues))
            return Failure::failure(*problem);
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &parsed);
        if (format)
            *format = Format::Binary;
    } else {
        if (xmlNestsTooDeeply(bytes))
            return Failure::failure(QStringLiteral("The property list nests values too deeply."));
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &parsed);
        if (format)
            *format = Format::Xml;
    }
    // Owns the tree from here on, so each return below frees it.
    const PlistPointer root(parsed);
    if (!root)
        return Failure::failure(QStringLiteral("The property list cannot be read."));
    qsizetype values = 0;
    return fromPlist(root.get(), 0, values);
}

Outcome<PropertyList> PropertyList::parseDictionary(QByteArrayView bytes, Format* format)
{
    auto parsed = parse(bytes, format);
    // A failed parse skips this test and keeps its own message.
    if (parsed && !parsed->isDictionary())
        return Failure::failure(QStringLiteral("The property list's top level is not a dictionary."));
    return parsed;
}

QByteArray PropertyList::toXml() const
{
    const PlistPointer root(toPlist(*this));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    // The bytes are copied because the buffer is libplist's and goes back through its own free
    // function. If nothing was written, xml is still null and the result is empty.
    const QByteArray result(xml ? xml : "", xml ? qsizetype(length) : 0);
    plist_to_xml_free(xml);
    return result;
}

QByteArray PropertyList::toBinary() const
{
    const PlistPointer root(toPlist(*this));
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &binary, &length);
    const QByteArray result(binary ? binary : "", binary ? qsizetype(length) : 0);
    plist_to_bin_free(binary);
    return result;
}

// Values on the same node are equal without a look inside, which also shortens the comparison of
// nested parts that are shared. Otherwise order counts: the same entries stored as a, b and as b,
// a differ.
bool PropertyList::operator==(const PropertyList& other) const
{
    if (m_node == other.m_node)
        return true;
    const Node& a = *m_node;
    const Node& b = *other.m_node;
    return a.type == b.type && a.boolean == b.boolean && a.integer == b.integer && a.real == b.real
        && a.string == b.string && a.data == b.data && a.date == b.date && a.keys == b.keys && a.items == b.items;
}

} // namespace Platform
