/*
 * Checks how CSV text is split into records and cells, how rows are keyed by their headers, and
 * how the bytes of a file become text. The splitting is tested through the static cellRows, which
 * treats no record as a header; the constructor builds on such records and takes the first as
 * headers unless headers are given. Decoding and reading files are tested apart from that, on
 * small byte strings and files in a temporary folder.
 */
#include "Quillet/ImportExport/CsvDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Quillet;

namespace {

using Rows = QList<QStringList>;

TEST(CsvDocument, headersRowsAndKeyedRowsOfAPlainFile)
{
    // No headers are passed, so "a,b" becomes the headers and only "c,d" is a row. The last record
    // needs no line end.
    const CsvDocument document(QStringLiteral("a,b\r\nc,d"), QStringLiteral(","));
    EXPECT_EQ(document.headers(), (QStringList{"a", "b"}));
    EXPECT_EQ(document.rows(), (Rows{{"c", "d"}}));
    EXPECT_EQ(document.columnCount(), 2);
    ASSERT_EQ(document.keyedRows().size(), 1);
    EXPECT_EQ(document.keyedRows().first(), (QHash<QString, QString>{{"a", "c"}, {"b", "d"}}));
}

TEST(CsvDocument, cellsOfRecords)
{
    // A quote anywhere in a cell opens a stretch in which separators and line feeds are plain
    // text. The quotes are removed only when the cell both starts and ends with one, so a leading
    // space or an unclosed quote keeps them. A line of only spaces or tabs is dropped, but ",,"
    // gives three empty cells.
    const struct {
        const char* name;
        QString text;
        QString separator;
        Rows rows;
    } cases[] = {
        {"quoted separator and line feed", "\"x,y\nz\",w", ",", {{"x,y\nz", "w"}}},
        // As spreadsheets write it: a doubled quote inside a quoted cell is one quote.
        {"doubled quotes", "\"say \"\"hi\"\"\"", ",", {{"say \"hi\""}}},
        {"doubled quotes only unwrap in quoted cells", "a\"\"b", ",", {{"a\"\"b"}}},
        {"blank lines dropped, commas kept", "a\n\n  \n\t\n,,\nb", ",", {{"a"}, {"", "", ""}, {"b"}}},
        {"trailing separator", "a,b,", ",", {{"a", "b", ""}}},
        {"quote inside a field opens a stretch", "a\"b,c\nd\"e", ",", {{"a\"b,c\nd\"e"}}},
        {"unclosed quote swallows the rest", "a\n\"b,c\nd,e", ",", {{"a"}, {"\"b,c\nd,e"}}},
        {"semicolon", "a,b;c", ";", {{"a,b", "c"}}},
        {"comma with a semicolon inside", "a,b;c", ",", {{"a", "b;c"}}},
        {"lone carriage returns split nothing", "a,b\rc,d\r", ",", {{"a", "b\rc", "d\r"}}},
        {"spaces stay", " x ,  \"a\"", ",", {{" x ", "  \"a\""}}},
        {"a lone quote stays", "\"", ",", {{"\""}}},
        {"tab separator", "a\tb", "\t", {{"a", "b"}}},
        {"empty text", "", ",", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvDocument::cellRows(c.text, c.separator), c.rows) << c.name;
}

TEST(CsvDocument, keyedRowsSkipBlankAndExtraCellsAndKeepKeysAsTheyAre)
{
    // Headers are not trimmed, so " Name" and "Name" are two keys. The 4 has no header and is left
    // out of the keyed row, though rows() keeps it. The short row gives only its first key.
    const CsvDocument document(QStringLiteral(" Name,Name,x\n1,2,3,4\n5\n, ,\n"), QStringLiteral(","));
    EXPECT_EQ(document.rows(), (Rows{{"1", "2", "3", "4"}, {"5"}, {"", " ", ""}}));
    const auto& keyed = document.keyedRows();
    ASSERT_EQ(keyed.size(), 3);
    EXPECT_EQ(keyed.at(0), (QHash<QString, QString>{{" Name", "1"}, {"Name", "2"}, {"x", "3"}}));
    EXPECT_EQ(keyed.at(1), (QHash<QString, QString>{{" Name", "5"}}));
    // A row of blank cells stays as an empty entry, so keyed rows and rows keep the same
    // positions.
    EXPECT_TRUE(keyed.at(2).isEmpty());
}

TEST(CsvDocument, givenHeadersAndNoRecords)
{
    // The column count comes from the given headers, even without a single record.
    const CsvDocument given(QString(), QStringLiteral(","), QStringList{"t", "a"});
    EXPECT_TRUE(given.rows().isEmpty());
    EXPECT_TRUE(given.keyedRows().isEmpty());
    EXPECT_EQ(given.columnCount(), 2);
    const CsvDocument none(QStringLiteral("\n  \n"), QStringLiteral(","));
    EXPECT_TRUE(none.headers().isEmpty());
    EXPECT_TRUE(none.rows().isEmpty());
}

TEST(CsvDocument, aLongFileIsOneRecordPerLine)
{
    QString text;
    // The quoted cell holds a line feed, so the 20000 records stretch over 40000 lines. Headers
    // are passed in below, as the first record would otherwise be taken for them and leave 19999
    // rows.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("t%1,a%1,\"x\ny\"\n").arg(i);
    const CsvDocument document(text, QStringLiteral(","), QStringList{"t", "a", "x"});
    ASSERT_EQ(document.rows().size(), 20000);
    EXPECT_EQ(document.rows().last(), (QStringList{"t19999", "a19999", "x\ny"}));
}

TEST(CsvDocument, decodesByteOrderMarksUtf8AndWindows1252)
{
    const QString text = QStringLiteral("Grüße,€");
    // Copies the 7 characters as 14 bytes in the machine's own byte order. The mark in front says
    // little-endian, so this case expects a machine of that order.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) +
                             QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", text.toUtf8()},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf-16 with mark", utf16},
        {"windows-1252", QByteArray("Gr\xFC\xDF" "e,\x80")},
    };
    // The last case is not valid UTF-8, which is what leads to Windows-1252. There the byte 0x80
    // is the euro sign, while in Latin-1 it would be a control character.
    for (const auto& c : cases)
        EXPECT_EQ(CsvDocument::decode(c.bytes), text) << c.name;
}

TEST(CsvDocument, aFileThatCannotBeReadIsReported)
{
    QTemporaryDir folder;
    const auto missing = CsvDocument::readFile(folder.filePath(QStringLiteral("gone.csv")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QStringLiteral("gone.csv")));
    QFile big(folder.filePath(QStringLiteral("big.csv")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, made by setting the size and without writing any content.
    ASSERT_TRUE(big.resize(CsvDocument::maximumFileSize + 1)); // sparse
    big.close();
    EXPECT_FALSE(CsvDocument::readFile(big.fileName()).ok());
}

} // namespace
