#pragma once

#include "Platform/Outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// A property-list value: a boolean, integer, real, string, data, date, an array or a
// dictionary of them (keys keep their order). Reads the XML, binary and old text formats
// with limits on size, depth and the number of values; writes XML and binary.
//
//   auto record = PropertyList::parseDictionary(bytes);       // fails for a top-level array
//   if (!record) log(record.error());
//   auto title = record->stringValue(u"title"_s);              // Outcome<QString> with a message
//   PropertyList out = PropertyList::dictionary();
//   out.insert(u"formatted"_s, PropertyList::integer(1));
//   QByteArray xml = out.toXml();
//
// Copies share their contents until one of them changes.
class PropertyList {
public:
    enum class Type { None, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };
    enum class Format { Xml, Binary, OpenStep };

    static constexpr qsizetype MaximumSize = 64 * 1024 * 1024;
    static constexpr int MaximumDepth = 128;
    static constexpr qsizetype MaximumValues = 1000000;

    PropertyList(); // none: what a missing entry reads as
    static PropertyList boolean(bool value);
    static PropertyList integer(qint64 value);
    static PropertyList real(double value);
    static PropertyList string(const QString& value);
    static PropertyList data(const QByteArray& value);
    static PropertyList date(const QDateTime& value);
    static PropertyList array(const QList<PropertyList>& items = {});
    static PropertyList dictionary();

    Type type() const;
    bool isNone() const { return type() == Type::None; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isArray() const { return type() == Type::Array; }

    // The value when it has that type, else none.
    std::optional<bool> toBoolean() const;
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<QString> toString() const;
    std::optional<QByteArray> toData() const;
    std::optional<QDateTime> toDate() const;

    // Arrays.
    qsizetype count() const;
    PropertyList at(qsizetype index) const;
    void append(const PropertyList& item);

    // Dictionaries. insert() replaces the value of a key in its place, or adds the key last.
    QStringList keys() const;
    bool contains(const QString& key) const;
    PropertyList value(const QString& key) const;
    void insert(const QString& key, const PropertyList& value);

    // An entry of a dictionary of the given type, or a message naming the key.
    Outcome<QString> stringValue(const QString& key) const;
    Outcome<QByteArray> dataValue(const QString& key) const;
    Outcome<qint64> integerValue(const QString& key) const;

    // Reads any of the three formats, told apart by their first bytes.
    static Outcome<PropertyList> parse(QByteArrayView bytes, Format* format = nullptr);
    // The same, for data whose top level must be a dictionary.
    static Outcome<PropertyList> parseDictionary(QByteArrayView bytes, Format* format = nullptr);

    // XML version 1.0 in UTF-8; a none value writes as an empty string.
    QByteArray toXml() const;
    QByteArray toBinary() const;

    bool operator==(const PropertyList& other) const;

    struct Node;

private:
    explicit PropertyList(std::shared_ptr<Node> node);
    Node& mutableNode();
    std::shared_ptr<Node> m_node;
};

} // namespace Platform
