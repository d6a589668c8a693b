/*
 * Exports snippets to property list files and reads them back to check names, contents and
 * placement. A snippet has a file named by its uuid and another named by its cleaned title; both
 * hold the same record and are reused until the snippet changes. Further tests cover the folder
 * the files go to, including equal names, odd uuids, links in the way and the case where no folder
 * can be made. Most checks go through readBack for the record and textOf for the archived text
 * inside it.
 */
#include "../Library/LibraryFixture.h"
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/RtfdArchive.h"
#include "Quillet/ImportExport/SnippetExportFile.h"
#include "Quillet/ImportExport/SnippetFileRecord.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Quillet;
using namespace QuilletTest;
using Platform::PropertyList;

namespace {

// A file that cannot be opened or parsed is noted as a failure and gives a default list. EXPECT is
// used because ASSERT cannot return from a function with a result.
PropertyList readBack(const QUrl& url)
{
    QFile file(url.toLocalFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(url.toLocalFile());
    const auto parsed = PropertyList::parseDictionary(file.readAll());
    EXPECT_TRUE(parsed.ok()) << qPrintable(parsed.error());
    return parsed ? parsed.value() : PropertyList();
}

// The two markers keep a missing entry and an unreadable archive apart from an archive that is
// present but empty, which gives an empty string.
QString textOf(const PropertyList& record)
{
    const auto data = record.dataValue(QStringLiteral("text"));
    if (!data)
        return QStringLiteral("<no data>");
    const auto text = Platform::RtfdArchive::read(data.value());
    return text ? text->string() : QStringLiteral("<unreadable>");
}

using SnippetExportTest = LibraryFixture;

TEST(SnippetExportName, cleanedTitles)
{
    // Dots, slashes and characters outside ASCII are dropped, so "Grüße" becomes "Gre" and
    // "../../etc/passwd" becomes "etcpasswd" with no path left in it. A line break turns into a
    // space, and 40 letters are cut to 26. The result may be empty.
    const struct {
        QString title;
        QString cleaned;
    } cases[] = {
        {"A.b/c", "Abc"},
        {"Grüße", "Gre"},
        {"日本語", ""},
        {"one\ntwo", "one two"},
        {"a    b", "a  b"}, // three spaces become one, the fourth stays
        {"a   b", "a b"},
        {"?#%\"<>\\^`{|}[]", ""},
        {"mail@x.org: $5 & (more)!", "mail@xorg: $5 & (more)!"},
        {"😀 smile", " smile"},
        {QString(40, u'x'), QString(26, u'x')},
        {"../../etc/passwd", "etcpasswd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetExportFile::cleanedTitle(c.title), c.cleaned) << qPrintable(c.title);
}

TEST_F(SnippetExportTest, everyTypeReadsBackToTheFiveKeys)
{
    // raw is the number expected under "formatted". An empty font marks the types whose stored
    // bytes are compared instead.
    const struct {
        SnippetType type;
        qint64 raw;
        QString font;
    } types[] = {{SnippetType::plainText, 0, "Helvetica"},
                 {SnippetType::formatted, 1, ""},
                 {SnippetType::image, 2, ""},
                 {SnippetType::code, 8, "Courier"}};
    for (const auto& t : types) {
        JtSnippet* s = snippet(QStringLiteral("Hello"), t.type);
        // Gives each type its own abbreviation: hi0, hi1, hi2 and hi8.
        s->setAbbreviation(QStringLiteral("hi") + QString::number(t.raw));
        const PropertyList record = readBack(SnippetExportFile::fileURL(*s));
        EXPECT_EQ(record.keys(), (QStringList{"uuid", "title", "text", "formatted", "abbreviation"}));
        EXPECT_EQ(record.integerValue(QStringLiteral("formatted")).value(), t.raw);
        EXPECT_EQ(record.stringValue(QStringLiteral("abbreviation")).value(), s->abbreviation());
        EXPECT_EQ(record.stringValue(QStringLiteral("title")).value(), s->storedTitle().value_or(QString()));
        EXPECT_EQ(textOf(record), u"Hello") << int(t.raw);
        // Plain text and code get an archive in their own font, checked at the first character.
        // The other two types hand over the stored data unchanged.
        if (!t.font.isEmpty()) {
            const auto text = Platform::RtfdArchive::read(record.dataValue(QStringLiteral("text")).value());
            EXPECT_EQ(text->attributesAt(0).fontFamily(), t.font);
        } else {
            EXPECT_EQ(record.dataValue(QStringLiteral("text")).value(), *s->text()); // byte for byte
        }
    }
}

TEST_F(SnippetExportTest, missingValuesWriteEmptyTextsAndAnEmptyArchive)
{
    JtSnippet* s = snippet(QString(), SnippetType::formatted);
    // Text and title are removed altogether, not set to empty, so the export has to fill in for
    // absent values.
    s->setText(std::nullopt);
    s->setValue(u"title", QVariant());
    const PropertyList record = readBack(SnippetExportFile::fileURL(*s));
    EXPECT_EQ(record.stringValue(QStringLiteral("title")).value(), QString()); // no title generated
    EXPECT_EQ(record.stringValue(QStringLiteral("abbreviation")).value(), QString());
    EXPECT_EQ(textOf(record), QString()); // data, not a marker
}

TEST_F(SnippetExportTest, filesAreKeptUntilTheSnippetChangesAndCarryAFreshUuid)
{
    JtSnippet* s = snippet(QStringLiteral("Some text"));
    const QUrl first = SnippetExportFile::fileURL(*s);
    // The file name carries the snippet's own uuid, while the record inside carries a different
    // one.
    EXPECT_EQ(QFileInfo(first.toLocalFile()).fileName(), s->uuid() + QStringLiteral(".quillet"));
    const QString firstUuid = readBack(first).stringValue(QStringLiteral("uuid")).value();
    EXPECT_NE(firstUuid, s->uuid());
    // 32 hex digits and 4 hyphens, so without braces.
    EXPECT_EQ(firstUuid.size(), 36);

    const QUrl titled = SnippetExportFile::titledFileURL(*s);
    EXPECT_EQ(QFileInfo(titled.toLocalFile()).fileName(), u"Some text.quillet");
    // An equal uuid shows that the titled file carries the export already made and not a new one.
    EXPECT_EQ(readBack(titled).stringValue(QStringLiteral("uuid")).value(), firstUuid);
    EXPECT_EQ(SnippetExportFile::titledFileURL(*s), titled);
    EXPECT_EQ(readBack(SnippetExportFile::fileURL(*s)).stringValue(QStringLiteral("uuid")).value(),
              firstUuid);

    s->setAbbreviation(QStringLiteral("st")); // writes the modification date
    const QString secondUuid =
        readBack(SnippetExportFile::titledFileURL(*s)).stringValue(QStringLiteral("uuid")).value();
    // A fresh uuid is the sign that the file was written again after the change.
    EXPECT_NE(secondUuid, firstUuid);
    EXPECT_EQ(
        readBack(SnippetExportFile::titledFileURL(*s)).stringValue(QStringLiteral("abbreviation")).value(),
        u"st");
}

TEST_F(SnippetExportTest, filesStayInsideAPrivateFolderAndNeverShareANameOrFollowALink)
{
    const QString folder = SnippetExportFile::exportFolderPath();
    ASSERT_FALSE(folder.isEmpty());
    // In Qt's hexadecimal permission flags 0x0070 covers the group and 0x0007 everyone else, so
    // the mask leaves just the owner's rights.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    // Both titles clean to "Sametitle", one losing a dot and the other a slash, so the file names
    // collide and the paths must differ by folder.
    JtSnippet* a = snippet(QStringLiteral("Same.title"));
    JtSnippet* b = snippet(QStringLiteral("Same/title"));
    // The abbreviations tell afterwards which snippet each file was written from.
    a->setAbbreviation(QStringLiteral("a"));
    b->setAbbreviation(QStringLiteral("b"));
    const QString pathA = SnippetExportFile::titledFileURL(*a).toLocalFile();
    const QString pathB = SnippetExportFile::titledFileURL(*b).toLocalFile();
    EXPECT_EQ(QFileInfo(pathA).fileName(), QFileInfo(pathB).fileName());
    EXPECT_NE(pathA, pathB);
    EXPECT_EQ(readBack(QUrl::fromLocalFile(pathA)).stringValue(QStringLiteral("abbreviation")).value(), u"a");
    EXPECT_EQ(readBack(QUrl::fromLocalFile(pathB)).stringValue(QStringLiteral("abbreviation")).value(), u"b");

    JtSnippet* odd = snippet(QStringLiteral("odd"));
    // Used as a file name, this uuid would lead out of the folder. The export takes a name of 36
    // characters instead and stays directly inside.
    odd->setUuid(QStringLiteral("../../escape"));
    const QString oddPath = SnippetExportFile::fileURL(*odd).toLocalFile();
    EXPECT_EQ(QFileInfo(oddPath).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(oddPath).completeBaseName().size(), 36);

    // A link planted where the file goes is replaced; its target stays untouched.
    JtSnippet* c = snippet(QStringLiteral("linked"));
    const QString outside = QDir::temp().filePath(QStringLiteral("quillet-export-target-%1").arg(c->uuid()));
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    // Relies on the file being named by uuid, and the link has to be in place before the first
    // export of this snippet.
    const QString expected = folder + u'/' + c->uuid() + QStringLiteral(".quillet");
    ASSERT_TRUE(QFile::link(outside, expected));
    EXPECT_EQ(SnippetExportFile::fileURL(*c).toLocalFile(), expected);
    EXPECT_FALSE(QFileInfo(expected).isSymLink());
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep");
    target.remove();
}

TEST_F(SnippetExportTest, withoutAnExportFolderNoFileIsPlacedAndTheFailureIsLogged)
{
    // A regular file where the folders would go: no export folder can be made below it.
    QTemporaryFile blocker;
    // A temporary file gets its name when it is opened, and the next line needs that name.
    ASSERT_TRUE(blocker.open());
    const QByteArray unusable = QFile::encodeName(blocker.fileName() + QStringLiteral("/below"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    // Both variables are pointed at the blocked path, so neither can supply a folder.
    qputenv("XDG_RUNTIME_DIR", unusable);
    qputenv("TMPDIR", unusable);
    JtSnippet* s = snippet(QStringLiteral("Nowhere"));
    QUrl file;
    QUrl titled;
    QString log;
    {
        // The log is copied out while the capture is alive, and the block ends the capture before
        // the checks run.
        StderrCapture capture;
        file = SnippetExportFile::fileURL(*s);
        titled = SnippetExportFile::titledFileURL(*s);
        log = capture.text();
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", temp);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_TRUE(titled.isEmpty());
    // These are the paths that would result from joining an empty folder path, a slash and the
    // file name.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + s->uuid()));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + s->uuid() + QStringLiteral(".quillet")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: #rfgjho - No export folder can be used")))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: #dghksz - No export folder can be used")))
        << qPrintable(log);
}

// Matching is case-sensitive, and an unknown text gives nullopt instead of a default key.
TEST(SnippetCodingKeys, exactTextsOnly)
{
    EXPECT_EQ(codingKeyFromText(QStringLiteral("formatted")), SnippetCodingKey::formatted);
    EXPECT_EQ(codingKeyFromText(QStringLiteral("Formatted")), std::nullopt);
    EXPECT_EQ(codingKeyFromText(QStringLiteral("name")), std::nullopt);
}

} // namespace
