/*
 * Checks how settings are written to an INI file, read back, protected and announced. The fixture
 * supplies a temporary path and a raw view of the file, so tests can compare the stored bytes with
 * what Defaults returns. Some tests write the file by hand first, to start from loose permissions
 * or from values that do not decode. The last test needs no file, as it covers just the parsing of
 * date text.
 */
#include "Platform/Defaults.h"
#include "Platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace Platform;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own directory, deleted with
// m_dir, and settings under path() do not carry over.
class DefaultsTest : public testing::Test {
protected:
    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("test.conf")); }
    // Goes round Defaults to see what is really on disk. A file that cannot be opened gives the
    // same empty array as an empty one.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DefaultsTest, valuesKeepTheirStoredForm)
{
    Defaults defaults(path());
    defaults.setBool(QStringLiteral("Flag"), true);
    defaults.setInteger(QStringLiteral("Count"), -5);
    defaults.setDouble(QStringLiteral("Delay"), 0.2);
    defaults.setString(QStringLiteral("Sound"), QStringLiteral("Magnet"));
    defaults.setStringList(QStringLiteral("List"), {QStringLiteral("a"), QStringLiteral("b, c")});
    defaults.setDate(QStringLiteral("Date"), QDateTime(QDate(2026, 12, 21), QTime(19, 7, 55), Qt::UTC));

    // Read while defaults is still alive, so the setters must have saved by now and not wait for
    // the destructor.
    const QByteArray ini = fileBytes();
    EXPECT_TRUE(ini.contains("Flag=true\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("Count=-5\n"));
    EXPECT_TRUE(ini.contains("Delay=0.2\n"));
    EXPECT_TRUE(ini.contains("Sound=Magnet\n"));
    EXPECT_TRUE(ini.contains("Date=2026-12-21T19:07:55Z\n"));

    // A second object on the same path has to take its values from the file.
    Defaults reread(path());
    EXPECT_EQ(reread.boolValue(QStringLiteral("Flag")), true);
    EXPECT_EQ(reread.integerValue(QStringLiteral("Count")), -5);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("Delay")), 0.2);
    EXPECT_EQ(reread.stringValue(QStringLiteral("Sound")), QStringLiteral("Magnet"));
    // The list is stored as JSON text, which keeps the comma inside "b, c" from splitting that
    // element in two.
    EXPECT_EQ(reread.stringValue(QStringLiteral("List")), QStringLiteral(R"(["a","b, c"])"));
    EXPECT_EQ(reread.stringListValue(QStringLiteral("List")), QStringList({QStringLiteral("a"), QStringLiteral("b, c")}));
    EXPECT_EQ(reread.dateValue(QStringLiteral("Date")), QDateTime(QDate(2026, 12, 21), QTime(19, 7, 55), Qt::UTC));
}

// Keeps the nine permission bits. A failed stat gives -1, which can never equal an expected mode.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST_F(DefaultsTest, theFilesAreTheUsersAloneAfterEverySaveAndOlderOnesAreTightened)
{
    {
        // As an older version left it.
        QFile older(path());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("[General]\nKept=1\n");
        older.close();
        // This is mode 0644, readable by group and others, so the 0600 expected below has to come
        // from Defaults.
        ASSERT_TRUE(
            older.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QString fresh = QDir(m_dir.path()).filePath(QStringLiteral("fresh.conf"));
    // path() exists with loose permissions, while fresh has not been created yet.
    for (const QString& file : {path(), fresh, Paths::standardDefaultsFile(), Paths::groupDefaultsFile()}) {
        SCOPED_TRACE(file.toStdString());
        Defaults defaults(file);
        // Nothing has been set yet, so opening alone must create or tighten the file.
        EXPECT_EQ(modeOf(file), 0600);
        defaults.setBool(QStringLiteral("Flag"), true); // saved through a file that replaces it
        EXPECT_EQ(modeOf(file), 0600);
    }
    // The older file's value must survive both the tightening and the save.
    EXPECT_EQ(Defaults(path()).integerValue(QStringLiteral("Kept")), 1);
}

TEST_F(DefaultsTest, undecodableValuesReadAsNothingAndAreNotRewritten)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The values fail in different ways: 12abc has text after its number, inf parses as a
        // double but is not finite, [1,2] is valid JSON without strings, Broken lacks its closing
        // bracket, and DateOnly has no time.
        file.write("[General]\nFlag=perhaps\nCount=12abc\nDelay=inf\nList=[1,2]\nBroken=[\"a\"\nDate=yesterday\n"
                   "DateOnly=2026-12-21\nLoose=a, b\n");
    }
    const QByteArray before = fileBytes();
    Defaults defaults(path());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Flag")), std::nullopt);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("Count")), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("Delay")), std::nullopt);
    QString error;
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("List"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("Broken")), std::nullopt);
    EXPECT_EQ(defaults.dateValue(QStringLiteral("Date")), std::nullopt);
    EXPECT_EQ(defaults.dateValue(QStringLiteral("DateOnly")), std::nullopt);
    // An unquoted comma must not turn the value into a list or cut it short.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Loose")), QStringLiteral("a, b"));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Missing")), std::nullopt);
    // Reading, even where decoding fails, must leave the file the same byte for byte.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(DefaultsTest, announcesEachChangedKey)
{
    Defaults defaults(path());
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    defaults.setBool(QStringLiteral("A"), true);
    // B was never set, yet removing it is announced as well.
    defaults.remove(QStringLiteral("B"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("B"));
}

TEST_F(DefaultsTest, removingAKeyLeavesNoValue)
{
    Defaults defaults(path());
    defaults.setString(QStringLiteral("Selected"), QStringLiteral("x"));
    defaults.remove(QStringLiteral("Selected"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("Selected")));
    EXPECT_FALSE(fileBytes().contains("Selected"));
}

TEST(DefaultsDates, readTheInternetDateTimeFormsOnly)
{
    // The offset is taken off: 03:04:05 at +02:00 is 01:04:05 UTC.
    EXPECT_EQ(Defaults::dateFromIsoText(QStringLiteral("2026-01-02T03:04:05+02:00")),
              QDateTime(QDate(2026, 1, 2), QTime(1, 4, 5), Qt::UTC));
    EXPECT_TRUE(Defaults::dateFromIsoText(QStringLiteral("0001-01-01T00:00:00Z")).has_value());
    // Seconds are required, and the next text fails because there is no month 13.
    EXPECT_FALSE(Defaults::dateFromIsoText(QStringLiteral("2026-01-02T03:04Z")).has_value());
    EXPECT_FALSE(Defaults::dateFromIsoText(QStringLiteral("2026-13-02T03:04:05Z")).has_value());
}
