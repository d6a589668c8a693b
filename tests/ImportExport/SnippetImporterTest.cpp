/*
 * Feeds the importer small files written to a temporary folder and checks the snippets and the
 * report that come out. Files are built from nested property lists by the helpers below, then
 * imported either in one call that returns the snippets or in steps that end in a callback with
 * the full report. The tests cover the file formats, damaged and oversized input, backup folders,
 * the order in which keys are consulted, abbreviations that cannot be kept, CSV files and macros.
 * Snippets land in the work folder unless a test or a backup group says otherwise.
 */
#include "../Library/LibraryFixture.h"
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/RtfdArchive.h"
#include "Quillet/ImportExport/SnippetImporter.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Quillet;
using namespace QuilletTest;
using Platform::PropertyList;

namespace {

// Takes the entries as a braced list, so that whole records can be written inline in the tables of
// cases and nested in one another.
PropertyList record(std::initializer_list<std::pair<QString, PropertyList>> entries)
{
    PropertyList result = PropertyList::dictionary();
    for (const auto& [key, value] : entries)
        result.insert(key, value);
    return result;
}

PropertyList text(const QString& value) { return PropertyList::string(value); }

// Builds the outer shape of a collection file: a dictionary with one key that holds the array of
// records.
PropertyList container(const QString& key, const QList<PropertyList>& records)
{
    return record({{key, PropertyList::array(records)}});
}

class SnippetImporterTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
        work = folder(QStringLiteral("Work"));
        // Needs the controller, so it is made after the base set-up.
        importer = std::make_unique<SnippetImporter>(*controller);
    }
    void TearDown() override
    {
        // Goes before the base tear-down, because it was built on the controller that belongs to
        // the base.
        importer.reset();
        LibraryFixture::TearDown();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        // A name may contain folders, as in "first.textexpanderbackup/group_1.xml", and opening a
        // file for writing does not create them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(bytes);
        return path;
    }
    QString write(const QString& name, const PropertyList& list, bool binary = false)
    {
        return write(name, binary ? list.toBinary() : list.toXml());
    }
    // Runs to its end in one call and gives back just the snippets. Tests that look at problems or
    // dropped abbreviations use importInSteps instead.
    QList<JtSnippet*> import(const QStringList& paths, bool plain = false, JtCategory* target = nullptr)
    {
        return importer->importSnippets(target ? target : work, paths, plain, context);
    }
    // The same through the stepped import, run to its end.
    SnippetImportReport importInSteps(const QStringList& paths)
    {
        std::optional<SnippetImportReport> result;
        // The callback writes to a local variable by reference, so it has to be called before this
        // function returns.
        importer->startImport(work, paths, false, context,
                              [&result](const SnippetImportReport& report) { result = report; });
        // Each round lets the reads on the pool finish and then runs the steps that are due. The
        // limit ends an import that never reports back.
        for (int i = 0; i < 1000 && !result; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            clock->runDueSteps();
        }
        // Without a report the failure is recorded and an empty report returned, so the caller's
        // own checks still run.
        EXPECT_TRUE(result);
        return result.value_or(SnippetImportReport{});
    }
    static QStringList titles(const QList<JtSnippet*>& snippets)
    {
        QStringList result;
        for (JtSnippet* s : snippets)
            result.append(s->title());
        return result;
    }

    QTemporaryDir files;
    JtCategory* all = nullptr;
    JtCategory* work = nullptr;
    std::unique_ptr<SnippetImporter> importer;
};

TEST_F(SnippetImporterTest, everySourceFormatGivesItsRecordsInOrder)
{
    const PropertyList one = record({{"title", text("One")}, {"plainText", text("1")}});
    const PropertyList two = record({{"title", text("Two")}, {"plainText", text("2")}});
    // The extension picks the format whatever its case, and the content then has to have the
    // matching shape. "snippetsTE2" inside a .typeit4me file or a dictionary in place of the array
    // gives nothing. The clippings case stores Two before One, which shows that the file's order
    // is kept and not sorted. The files are written while this table is being filled.
    const struct {
        const char* name;
        QString path;
        QStringList titles;
    } cases[] = {
        {"snippet file", write("a.quillet", one), {"One"}},
        {"upper-case extension", write("b.QUILLET", two, true), {"Two"}},
        {"collection", write("c.textexpander", container("snippetsTE2", {one, two}), true), {"One", "Two"}},
        {"clippings", write("d.typeit4me", container("Clippings", {two, one})), {"Two", "One"}},
        {"a top-level array", write("e.quillet", PropertyList::array({one})), {}},
        {"wrong container type", write("f.textexpander", record({{"snippetsTE2", one}})), {}},
        {"container under another key", write("g.typeit4me", container("snippetsTE2", {one})), {}},
        {"no property list", write("h.quillet", QByteArray("not a list")), {}},
        {"unsupported", write("i.txt", one), {}},
    };
    for (const auto& c : cases) {
        const auto made = import({c.path});
        EXPECT_EQ(titles(made), c.titles) << c.name;
        for (JtSnippet* s : made)
            EXPECT_EQ(s->category(), work) << c.name;
    }
}

TEST_F(SnippetImporterTest, aMalformedEntrySkipsItselfAlone)
{
    // Of the four entries the string and the number are no dictionaries. Each costs one problem,
    // and the record behind them is still imported.
    const QString path = write("mixed.textexpander",
                               container("snippetsTE2", {record({{"title", text("First")}}), text("not a record"),
                                                         PropertyList::integer(3), record({{"title", text("Last")}})}));
    const SnippetImportReport report = importInSteps({path});
    EXPECT_EQ(titles(report.snippets), (QStringList{"First", "Last"}));
    EXPECT_EQ(report.problems.size(), 2);
}

TEST_F(SnippetImporterTest, hostileFilesAreRefusedWithAReason)
{
    PropertyList deep = PropertyList::array();
    // Wraps an empty array 300 times, which makes 301 arrays inside one another.
    for (int i = 0; i < 300; ++i)
        deep = PropertyList::array({deep});
    // One byte over the limit, the smallest size that must be refused.
    QByteArray big(ImportSourceReader::maximumFileSize + 1, ' ');
    const QString deepPath = write("deep.textexpander", container("snippetsTE2", {record({{"x", deep}})}), true);
    const QString bigPath = write("big.quillet", big);
    for (const QString& path : {deepPath, bigPath}) {
        const SnippetImportReport report = importInSteps({path});
        EXPECT_TRUE(report.snippets.isEmpty()) << qPrintable(path);
        // Has to be an ASSERT, since first() below needs an entry.
        ASSERT_EQ(report.problems.size(), 1) << qPrintable(path);
        EXPECT_TRUE(report.problems.first().contains(QFileInfo(path).fileName()));
    }
}

TEST_F(SnippetImporterTest, backupGroupsGoToTheirUserFoldersAndNothingAfterThemIsLost)
{
    // Makes the content of one group file: the group's name and a single snippet.
    auto group = [](const QString& name, const QString& title) {
        return record({{"name", text(name)}, {"snippetPlists", PropertyList::array({record({{"title", text(title)}})})}});
    };
    // A public folder with the group's title already exists. The import must pass it over and use
    // a folder of the user's own.
    JtCategory* publicMail = folder(QStringLiteral("Mail"), CategoryType::Folder, SourceType::Public);
    write("first.textexpanderbackup/group_1.xml", group("Mail", "Hello"));
    // The name does not begin with "group_", so neither its folder nor its snippet may turn up.
    write("first.textexpanderbackup/settings.xml", group("Ignored", "Never"));
    // Fits the name pattern but cannot be parsed, so it counts as the one problem in the report.
    write("first.textexpanderbackup/group_broken.xml", QByteArray("broken"));
    // Here the folder has the prefix and the file inside does not. It is left out without a
    // problem being reported.
    write("first.textexpanderbackup/group_folder/inner.xml", group("Ignored", "Never"));
    write("second.textexpanderbackup/group_2.xml", group("Notes", "Note"));
    // Following this link would import Note a second time. The three expected titles show that it
    // is skipped.
    QFile::link(files.filePath("second.textexpanderbackup/group_2.xml"),
                files.filePath("second.textexpanderbackup/group_link.xml"));
    // Comes after both backups and belongs to no group, so it must land in the target folder and
    // not in the last group's.
    const QString after = write("after.quillet", record({{"title", text("After")}}));

    const SnippetImportReport report = importInSteps(
        {files.filePath("first.textexpanderbackup"), files.filePath("second.textexpanderbackup"), after});

    ASSERT_EQ(titles(report.snippets), (QStringList{"Hello", "Note", "After"}));
    JtCategory* mail = report.snippets.at(0)->category();
    EXPECT_NE(mail, publicMail);
    EXPECT_EQ(mail->sourceType(), SourceType::Folders);
    EXPECT_EQ(mail->title(), u"Mail");
    EXPECT_EQ(report.snippets.at(1)->category()->title(), u"Notes");
    EXPECT_EQ(report.snippets.at(2)->category(), work);
    EXPECT_EQ(report.problems.size(), 1); // the broken group file
}

TEST_F(SnippetImporterTest, keyPrecedence)
{
    const QByteArray rtfd = Platform::RtfdArchive::write(Platform::AttributedString(QStringLiteral("Archived"))).value();
    const QByteArray rtf("{\\rtf1\\ansi Rich}");
    // An empty title or content means that the case does not check it. A title of the wrong type,
    // such as the integer 1, is passed over like an empty one. Unreadable RTFD gives way to the
    // next text, and the unknown type number 5 becomes plain text. With plain set, both the HTML
    // and the formatted mark are ignored.
    const struct {
        const char* name;
        PropertyList record;
        bool plain;
        QString title;
        bool custom;
        QString content;
        SnippetType type;
    } cases[] = {
        {"title first", record({{"title", text("T")}, {"label", text("L")}}), false, "T", false, "", SnippetType::plainText},
        {"empty title gives way to label", record({{"title", text("")}, {"label", text("L")}, {"Label", text("M")}}),
         false, "L", true, "", SnippetType::plainText},
        {"Label last", record({{"title", PropertyList::integer(1)}, {"Label", text("M")}}), false, "M", false, "",
         SnippetType::plainText},
        {"text before the others", record({{"text", PropertyList::data(rtf)}, {"plainText", text("p")}}), false, "",
         false, "Rich", SnippetType::plainText},
        {"unreadable RTFD gives way", record({{"RTFD", PropertyList::data("junk")}, {"Plain Text", text("p")}}), false,
         "", false, "p", SnippetType::plainText},
        {"RTFD makes it formatted", record({{"RTFD", PropertyList::data(rtfd)}, {"plainText", text("p")}}), false, "",
         false, "Archived", SnippetType::formatted},
        {"html makes it formatted", record({{"htmlText", text("<p>Web</p>")}, {"plainText", text("p")}}), false, "",
         false, "Web", SnippetType::formatted},
        {"html passed over as plain text", record({{"htmlText", text("<p>Web</p>")}, {"plainText", text("p")}}), true,
         "", false, "p", SnippetType::plainText},
        {"Plain Text before plainText", record({{"plainText", text("b")}, {"Plain Text", text("a")}}), false, "", false,
         "a", SnippetType::plainText},
        {"formatted with plain text", record({{"formatted", PropertyList::integer(1)}, {"plainText", text("f")}}), false,
         "", false, "f", SnippetType::formatted},
        {"formatted ignored as plain text", record({{"formatted", PropertyList::integer(1)}, {"plainText", text("f")}}),
         true, "", false, "f", SnippetType::plainText},
        {"unknown type number", record({{"formatted", PropertyList::integer(5)}, {"plainText", text("u")}}), false, "",
         false, "u", SnippetType::plainText},
        {"no keys at all", record({{"uuid", text("x")}}), false, "", false, "", SnippetType::plainText},
    };
    for (const auto& c : cases) {
        // The case name becomes the file name, as in "title first.quillet", so the cases do not
        // overwrite one another.
        const QString path = write(QStringLiteral("%1.quillet").arg(c.name), c.record);
        const auto made = import({path}, c.plain);
        // Even a record without a known key gives one snippet.
        ASSERT_EQ(made.size(), 1) << c.name;
        JtSnippet* s = made.first();
        if (!c.title.isEmpty()) {
            EXPECT_EQ(s->title(), c.title) << c.name;
        }
        EXPECT_EQ(s->titleIsCustom(), c.custom) << c.name;
        if (!c.content.isEmpty()) {
            // Trimmed because text converted from HTML or RTF may end in a line break.
            EXPECT_EQ(s->plainText().trimmed(), c.content) << c.name;
        }
        EXPECT_EQ(s->formatted(), c.type) << c.name;
    }
}

TEST_F(SnippetImporterTest, rtfdDataIsKeptByteForByte)
{
    const QByteArray rtfd = Platform::RtfdArchive::write(Platform::AttributedString(QStringLiteral("Same"))).value();
    const auto made = import({write("r.quillet", record({{"RTFD", PropertyList::data(rtfd)}}))});
    ASSERT_EQ(made.size(), 1);
    // Compares the raw stored bytes, so reading the archive and writing it anew would fail here
    // even if the text were the same.
    EXPECT_EQ(made.first()->text(), rtfd);
}

TEST_F(SnippetImporterTest, droppedAbbreviationsAreReportedWithTheirReason)
{
    // The second record repeats an abbreviation, the third has an empty one and a usable one under
    // the capitalised key, and the fourth is 31 characters long.
    const QString path = write(
        "abbreviations.textexpander",
        container("snippetsTE2", {record({{"abbreviation", text(";sig")}, {"title", text("A")}}),
                                  record({{"abbreviation", text(";sig")}, {"title", text("B")}}),
                                  record({{"abbreviation", text("")}, {"Abbreviation", text("alt")}}),
                                  record({{"abbreviation", text(QString(31, u'x'))}})}));
    const SnippetImportReport report = importInSteps({path});
    // Losing its abbreviation does not cost a snippet its import, so all four are made.
    ASSERT_EQ(report.snippets.size(), 4);
    EXPECT_EQ(report.snippets.at(0)->abbreviation(), u";sig");
    EXPECT_EQ(report.snippets.at(1)->abbreviation(), u"");
    EXPECT_EQ(report.snippets.at(2)->abbreviation(), u"alt");
    EXPECT_EQ(report.snippets.at(3)->abbreviation(), u"");
    // Just the repeated and the overlong one are reported. The empty one in the third record was
    // replaced and not dropped.
    ASSERT_EQ(report.droppedAbbreviations.size(), 2);
    EXPECT_EQ(report.droppedAbbreviations.at(0).abbreviation, u";sig");
    EXPECT_TRUE(report.droppedAbbreviations.at(0).reason.contains(u"already in use"));
    EXPECT_TRUE(report.droppedAbbreviations.at(1).reason.contains(u"too long"));
}

TEST_F(SnippetImporterTest, csvFilesAreHandedBackAndStaySeparate)
{
    const QString first = write("one.csv", QByteArray("a,b\n"));
    const QString second = write("two.CSV", QByteArray("c,d\n"));
    const QString file = write("x.quillet", record({{"title", text("X")}}));
    // The snippet file stands between the two CSV files, so the handed-back list shows that their
    // order is kept around it. The upper-case extension counts as CSV too.
    const SnippetImportReport report = importInSteps({first, file, second});
    EXPECT_EQ(titles(report.snippets), (QStringList{"X"}));
    EXPECT_EQ(report.csvFiles, (QStringList{first, second}));
}

TEST_F(SnippetImporterTest, importsIntoTheTrashAreDeletedAndAnEmptyListMakesNothing)
{
    JtCategory* trash = controller->fetchOrCreateCategory(CategoryType::Trash);
    const auto made = import({write("t.quillet", record({{"title", text("T")}}))}, false, trash);
    ASSERT_EQ(made.size(), 1);
    // A snippet imported into the Trash gets a deletion date at once, like one that was deleted
    // there.
    EXPECT_TRUE(made.first()->deletionDate());
    EXPECT_TRUE(import({}).isEmpty());
}

} // namespace

namespace {

// The library's own definition of a label wins over the one that comes with the imported text.
// City changes its default from Rome to Perth, and Size gives up its single choice L for the
// library's S and M.
TEST_F(SnippetImporterTest, importedLabeledMacrosTakeTheLibrarysDefaultsAndOptions)
{
    LibraryMacroSupport macros(*controller, JtSnippetMacroInterpreter::shared());
    macros.install();
    JtSnippet* existing = snippet(QStringLiteral("x"));
    // This snippet is where the library's City and Size come from, so it has to exist before the
    // import.
    existing->setAttributedStringTextWithAttachmetns(Platform::AttributedString(
        QStringLiteral("%textfield:name=City:default=Perth:textfield% %options:name=Size:name0=S:name1=M:default=M:options%")));
    existing->setCategory(work);
    const QByteArray rtf("{\\rtf1\\ansi Go to %textfield:name=City:default=Rome:textfield% in "
                         "%options:name=Size:name0=L:options% and %textfield:name=Other:default=Here:textfield%}");
    const auto made = import({write("m.quillet", record({{"text", PropertyList::data(rtf)}}))});
    // Taken out ahead of the checks, because a failing ASSERT leaves the test at once and would
    // keep the support installed for later tests.
    LibraryMacroSupport::uninstall();
    ASSERT_EQ(made.size(), 1);
    // From here on text is this string and hides the helper function of the same name.
    const QString text = made.first()->plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("default=Perth"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Rome"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("name0=S"))) << qPrintable(text);
    // The imported macro had no second choice, so finding one shows that the options were taken
    // over as a set.
    EXPECT_TRUE(text.contains(QStringLiteral("name1=M"))) << qPrintable(text);
    // A label the library does not use stays as it came.
    EXPECT_TRUE(text.contains(QStringLiteral("%textfield:name=Other:default=Here:textfield%"))) << qPrintable(text);
}

} // namespace
