/*
 * Builds PropertyList values in memory, writes them as XML and binary and expects parse() to give
 * back equal values; the old text format is only read. parseDictionary() is the stricter entry,
 * which also demands a dictionary at the top and reports the format it found. The typed getters
 * and both parsers return a value or an error, and the exact error texts are pinned here. Hostile
 * shapes such as cycles, deep nesting and shared objects are made with binaryPlist() or by
 * repetition and must end in an error, not in endless work.
 */
#include "Platform/PropertyList/PropertyList.h"

#include "tests/support/BinaryPropertyLists.h"

#include <gtest/gtest.h>

using namespace Platform;
using QuilletTest::binaryPlist;
using QuilletTest::bigEndian;

namespace {

PropertyList snippetRecord()
{
    PropertyList record = PropertyList::dictionary();
    record.insert(QStringLiteral("uuid"), PropertyList::string(QStringLiteral("0F0E1D2C-3B4A-5968-7786-95A4B3C2D1E0")));
    record.insert(QStringLiteral("title"), PropertyList::string(QStringLiteral("Grüße <&>")));
    // Twelve bytes by explicit length, since the zeros inside would end a C string after "rtfd".
    record.insert(QStringLiteral("text"), PropertyList::data(QByteArray("rtfd\0\0\0\0\3\0\0\0", 12)));
    record.insert(QStringLiteral("formatted"), PropertyList::integer(8));
    // A null string is written as an empty one. QString compares the two as equal, so the round
    // trip still counts as unchanged.
    record.insert(QStringLiteral("abbreviation"), PropertyList::string(QString()));
    return record;
}

} // namespace

TEST(PropertyList, roundTripsTheSnippetRecordInXmlAndBinary)
{
    const PropertyList record = snippetRecord();
    const QByteArray xml = record.toXml();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(xml.contains("<key>formatted</key>\n\t<integer>8</integer>"));
    EXPECT_TRUE(xml.contains("<data>"));
    EXPECT_TRUE(xml.contains("<string>Grüße &lt;&amp;&gt;</string>"));

    // One set of checks for both encodings; the expected format is told from the "bplist" prefix
    // that binary lists begin with.
    for (const QByteArray& bytes : {xml, record.toBinary()}) {
        PropertyList::Format format;
        const auto read = PropertyList::parseDictionary(bytes, &format);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(format, bytes.startsWith("bplist") ? PropertyList::Format::Binary : PropertyList::Format::Xml);
        // The keys come back in the order they were inserted, not sorted.
        EXPECT_EQ(read->keys(), (QStringList{QStringLiteral("uuid"), QStringLiteral("title"), QStringLiteral("text"),
                                             QStringLiteral("formatted"), QStringLiteral("abbreviation")}));
        EXPECT_TRUE(read.value() == record);
        EXPECT_EQ(read->stringValue(QStringLiteral("title")).value(), QStringLiteral("Grüße <&>"));
        EXPECT_EQ(read->dataValue(QStringLiteral("text"))->size(), 12);
        EXPECT_EQ(read->integerValue(QStringLiteral("formatted")).value(), 8);
        EXPECT_EQ(read->stringValue(QStringLiteral("abbreviation")).value(), QString());
    }
}

TEST(PropertyList, keepsEveryValueTypeInBothFormats)
{
    PropertyList values = PropertyList::dictionary();
    values.insert(QStringLiteral("negative"), PropertyList::integer(-5));
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through double would
    // return 9007199254740992.
    values.insert(QStringLiteral("large"), PropertyList::integer(Q_INT64_C(9007199254740993)));
    values.insert(QStringLiteral("real"), PropertyList::real(2.5));
    values.insert(QStringLiteral("yes"), PropertyList::boolean(true));
    // Whole seconds on purpose: the XML form of a date has no place for fractions.
    values.insert(QStringLiteral("date"),
                  PropertyList::date(QDateTime(QDate(2026, 12, 21), QTime(19, 25, 9), Qt::UTC)));
    values.insert(QStringLiteral("list"), PropertyList::array({PropertyList::string(QStringLiteral("a")),
                                                               PropertyList::array()}));
    values.insert(QStringLiteral("empty"), PropertyList::dictionary());
    for (const QByteArray& bytes : {values.toXml(), values.toBinary()}) {
        const auto read = PropertyList::parse(bytes);
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(read.value() == values) << bytes.constData();
    }
    // Copies do not share changes.
    PropertyList copy = values;
    // The copy gets 3 while the original must keep 2.5; replacing the value of an existing key
    // adds no second key.
    copy.insert(QStringLiteral("real"), PropertyList::real(3));
    EXPECT_EQ(values.value(QStringLiteral("real")).toReal(), 2.5);
    EXPECT_EQ(copy.keys(), values.keys());
}

TEST(PropertyList, readsTheOldTextFormat)
{
    // The doubled backslashes put a literal \U00e9 into the text, which the parser has to turn
    // into é. The data between the angle brackets has a space in it that does not count.
    const QByteArray text = "// a comment\n{ title = \"Caf\\U00e9 \\\"quoted\\\"\"; /* more */ text = <48656c 6c6f>;\n"
                            "  formatted = 1; list = (a, \"b c\", ); nested = { k = v; }; }";
    PropertyList::Format format;
    const auto read = PropertyList::parseDictionary(text, &format);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(format, PropertyList::Format::OpenStep);
    EXPECT_EQ(read->stringValue(QStringLiteral("title")).value(), QStringLiteral("Café \"quoted\""));
    EXPECT_EQ(read->dataValue(QStringLiteral("text")).value(), QByteArray("Hello"));
    // The old format has no numbers: "formatted" is text there.
    EXPECT_EQ(read->integerValue(QStringLiteral("formatted")).error(),
              QStringLiteral("The entry \"formatted\" is not an integer."));
    // The comma after "b c" ends the list and adds no empty third element.
    EXPECT_EQ(read->value(QStringLiteral("list")).count(), 2);
    EXPECT_EQ(read->value(QStringLiteral("nested")).value(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

TEST(PropertyList, rejectsWhatIsNoDictionaryOrNoPropertyList)
{
    const PropertyList array = PropertyList::array({snippetRecord()});
    // The same array in three formats: parse() accepts any top level, so the refusal comes from
    // parseDictionary() alone.
    for (const QByteArray& bytes : {array.toXml(), array.toBinary(), QByteArray("(a, b)")}) {
        EXPECT_TRUE(PropertyList::parse(bytes).ok());
        EXPECT_EQ(PropertyList::parseDictionary(bytes).error(),
                  QStringLiteral("The property list's top level is not a dictionary."));
    }
    const PropertyList record = snippetRecord();
    EXPECT_EQ(record.stringValue(QStringLiteral("missing")).error(), QStringLiteral("The entry \"missing\" is missing."));
    // The encoder's null marker is a string where data was expected.
    PropertyList nullText = record;
    nullText.insert(QStringLiteral("text"), PropertyList::string(QStringLiteral("$null")));
    EXPECT_EQ(nullText.dataValue(QStringLiteral("text")).error(), QStringLiteral("The entry \"text\" is not data."));

    // The truncated cases cut a valid record short. The deep ones nest 100000 levels, enough to
    // exhaust the stack of a recursive reader that looked at the depth too late, and the huge one
    // is a single byte over the limit. A NUL in a dictionary key counts as damage, while one in a
    // plain string further down is accepted.
    const struct {
        const char* name;
        QByteArray data;
        QString error;
    } cases[] = {
        {"plain text", "just text", QStringLiteral("The data is not a property list.")},
        {"truncated XML", record.toXml().left(120), QStringLiteral("The property list cannot be read.")},
        {"truncated binary", record.toBinary().left(40), QStringLiteral("The binary property list is damaged.")},
        {"deep XML", "<plist>" + QByteArray("<array>").repeated(100000) + "</plist>",
         QStringLiteral("The property list nests values too deeply.")},
        {"deep old text", QByteArray("(").repeated(100000), QStringLiteral("The property list nests values too deeply.")},
        {"unfinished old text", "{ a = \"b", QStringLiteral("The property list has an unfinished string.")},
        {"binary key with a NUL", binaryPlist({QByteArray("\xD1\x01\x02", 3), QByteArray("\x53" "a\0b", 4),
                                                QByteArray("\x10\x01", 2)}),
         QStringLiteral("The binary property list is damaged.")},
        {"binary cycle", binaryPlist({QByteArray("\xA1\x00", 2)}),
         QStringLiteral("The binary property list refers to itself.")},
        {"huge", QByteArray(PropertyList::MaximumSize + 1, ' '), QStringLiteral("The property list is larger than 64 MiB.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyList::parse(c.data).error(), c.error) << c.name;

    // Shared objects count at every place that refers to them: 2^40 values from 41 objects.
    const auto doubling = [](int levels) {
        QList<QByteArray> objects;
        // Each array refers twice to the object after it. With levels = 3, objects 0 to 2 are
        // arrays and object 3 is the integer, so four objects unfold into 2 * 2 * 2 = 8 integers.
        for (int i = 0; i < levels; ++i)
            objects.append(QByteArray("\xA2", 1) + char(i + 1) + char(i + 1));
        objects.append(QByteArray("\x10\x00", 2));
        return binaryPlist(objects);
    };
    EXPECT_EQ(PropertyList::parse(doubling(40)).error(), QStringLiteral("The property list holds too many values."));
    // The same graph with few values reads.
    const auto small = PropertyList::parse(doubling(3));
    ASSERT_TRUE(small.ok()) << small.error().toStdString();
    // Three indexes for three levels. Which of the two references is followed makes no difference,
    // as both lead to the same object.
    EXPECT_EQ(small->at(1).at(0).at(1).toInteger(), 0);

    // A NUL inside a binary string reads (the library ends the string there) and stops nothing.
    EXPECT_TRUE(PropertyList::parse(binaryPlist({QByteArray("\x53" "a\0b", 4)}))->toString());

    // Building and writing a list five levels beyond the limit works; the limit is enforced when
    // it is read.
    PropertyList deep = PropertyList::array();
    for (int i = 0; i < PropertyList::MaximumDepth + 5; ++i)
        deep = PropertyList::array({deep});
    EXPECT_EQ(PropertyList::parse(deep.toBinary()).error(), QStringLiteral("The property list nests values too deeply."));
}
