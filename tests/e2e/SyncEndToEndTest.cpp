// The library on two machines: two programs, each on a private X server with a home of its own
// and a sync folder that a Syncthing instance of its own replicates over the loopback interface.
// Snippets made, edited, moved and deleted on one machine while the other edits too reach the
// same library on both; the fixed entries that both fresh libraries make are one each on both
// afterwards; no file in the sync folders is ever seen half-written, and no two machines ever
// write the same file.
#include "Platform/Defaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/AttributedString.h"
#include "Quillet/Library/CategoryType.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Library/PersistentHistoryObserver.h"
#include "tests/e2e/EditorDesk.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/SyncthingPair.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>

// Xlib last: its macros clash with the headers above.
#include <X11/Xlib.h>

using QuilletTest::EditorDesk;
using QuilletTest::ScreenRect;
using QuilletTest::SyncthingPair;
using QuilletTest::XvfbServer;

namespace {

// Export within a second, the engine's watcher, its transfer and the import (on the folder
// watch, at worst at the next rescan), on a loaded machine.
constexpr auto syncBound = std::chrono::seconds(60);

struct Reporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
    QString failure;
};

// One machine's library as the user sees it, read straight from its store: every snippet with
// its folder, every folder and fixed entry.
struct Library {
    QStringList snippets;   // uuid, title, text, abbreviation, folder uuid, trashed
    QStringList categories; // uuid, type, title
    bool read = false;
    bool operator==(const Library& other) const = default;
    std::string describe() const
    {
        return (QStringLiteral("snippets:\n  ") + snippets.join(QStringLiteral("\n  ")) +
                QStringLiteral("\ncategories:\n  ") + categories.join(QStringLiteral("\n  ")))
            .toStdString();
    }
    // The rows of snippets whose title is `title`.
    QStringList snippetsTitled(const QString& title) const
    {
        QStringList found;
        for (const QString& row : snippets)
            if (row.section(u'|', 1, 1) == title)
                found.append(row);
        return found;
    }
    friend void PrintTo(const Library& library, std::ostream* os) { *os << library.describe(); }
    int categoriesOfType(Quillet::CategoryType type) const
    {
        const QString wanted = QString::number(qint64(type));
        return int(std::count_if(categories.cbegin(), categories.cend(),
                                 [&](const QString& row) { return row.section(u'|', 1, 1) == wanted; }));
    }
};

QStringList rows(sqlite3* db, const char* query, bool* ok)
{
    QStringList found;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
        *ok = false;
        return found;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            columns.append(text ? QString::fromUtf8(text) : QStringLiteral("-"));
        }
        found.append(columns.join(u'|'));
    }
    *ok = *ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    return found;
}

// Read-only, as another program beside the running one would; a store in the middle of a
// write is read again at the next look.
Library readLibrary(const QString& storeFile)
{
    Library library;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        bool ok = true;
        library.snippets = rows(db,
                                R"(SELECT s."uuid", s."title", s."plainText", s."abbreviation", c."uuid",)"
                                R"( s."deletionDate" IS NOT NULL FROM "Snippet" s)"
                                R"( LEFT JOIN "Category" c ON c."Z_PK" = s."category" ORDER BY s."uuid")",
                                &ok);
        library.categories =
            rows(db, R"(SELECT "uuid", "type", "title" FROM "Category" ORDER BY "uuid")", &ok);
        library.read = ok;
    }
    sqlite3_close(db);
    return library;
}

// Looks at every file of the sync folders as soon as it appears under its final name, on a
// thread of its own, so that a half-written one is caught before anything replaces it: a
// journal or snapshot must hold whole lines of JSON, a blob the bytes its name is the hash of.
class FolderWatch {
public:
    explicit FolderWatch(QStringList folders) : m_folders(std::move(folders))
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const QString& folder : m_folders)
                    look(folder);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FolderWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    QStringList faults() const
    {
        const std::lock_guard lock(m_mutex);
        return m_faults;
    }
    int filesSeen() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_seen.size());
    }

private:
    void look(const QString& folder)
    {
        // Hidden names are the engine's and the program's own temporary files, and the marker.
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QFileInfo info = files.fileInfo();
            if (info.fileName().startsWith(u'.') || path.contains(QStringLiteral("/.stfolder")))
                continue;
            const QString key = path + u'|' + QString::number(info.size()) + u'|' +
                                QString::number(info.lastModified().toMSecsSinceEpoch());
            {
                const std::lock_guard lock(m_mutex);
                if (m_seen.contains(key))
                    continue;
            }
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue; // gone again: compaction drops old journals
            const QString fault = check(path, file.readAll());
            const std::lock_guard lock(m_mutex);
            m_seen.insert(key);
            if (!fault.isEmpty())
                m_faults.append(fault);
        }
    }
    static QString check(const QString& path, const QByteArray& bytes)
    {
        const QString name = QFileInfo(path).fileName();
        if (name.contains(QStringLiteral("sync-conflict")))
            return path + QStringLiteral(": two machines wrote the same file");
        if (path.contains(QStringLiteral("/blobs/")))
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == name.toLatin1()
                       ? QString()
                       : path + QStringLiteral(": a blob whose bytes do not match its name");
        if (!name.endsWith(QStringLiteral(".jsonl")))
            return path + QStringLiteral(": an unexpected file");
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            return path + QStringLiteral(": seen half-written (no line end at the end)");
        int number = 0;
        for (const QByteArray& line : bytes.split('\n')) {
            ++number;
            if (!line.isEmpty() && !QJsonDocument::fromJson(line).isObject())
                return path + QStringLiteral(": line %1 is no whole record").arg(number);
        }
        return QString();
    }

    QStringList m_folders;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    QSet<QString> m_seen;
    QStringList m_faults;
    std::thread m_thread;
};

using Follower = QuilletTest::FollowedProcess;

// One machine: its X server, its home and its running program, and what its user sees and types.
struct Machine {
    QString home;
    QString store;
    QString preferences;
    XvfbServer server;
    QProcessEnvironment environment;
    std::unique_ptr<Follower> quillet;
    std::unique_ptr<QuilletTest::X11Fixture> keys;
    Display* x = nullptr;
    std::unique_ptr<EditorDesk> desk;
    ~Machine()
    {
        desk.reset();
        if (x)
            XCloseDisplay(x);
    }
};

class SyncEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(pair.start(&error)) << error.toStdString();
        watch = std::make_unique<FolderWatch>(QStringList{pair.folder(0), pair.folder(1)});
        for (int side = 0; side < 2; ++side) {
            Machine& machine = machines[size_t(side)];
            ASSERT_TRUE(machine.server.start(&error)) << error.toStdString();
            makeHome(machine, QStringLiteral("machine-%1").arg(side), pair.folder(side));
        }
        // Both at once, as two machines that are used at the same time.
        for (Machine& machine : machines) {
            machine.quillet =
                Follower::started(machine.environment, QUILLET_BINARY, QProcess::MergedChannels, {});
            ASSERT_EQ(machine.quillet->state(), QProcess::Running);
        }
        for (Machine& machine : machines)
            ASSERT_TRUE(machine.quillet->waitForLine("Running "));
    }
    void TearDown() override
    {
        if (HasFailure()) {
            for (size_t side = 0; side < machines.size(); ++side) {
                if (!machines[side].quillet)
                    continue;
                machines[side].quillet->read();
                for (const QByteArray& line : machines[side].quillet->lines)
                    std::fprintf(stderr, "quillet %zu: %s\n", side, line.constData());
                std::fprintf(stderr, "library %zu:\n%s\n", side, readLibrary(machines[side].store).describe().c_str());
            }
            std::fprintf(stderr, "%s\n", qPrintable(pair.output()));
        }
        for (size_t side = 0; side < machines.size(); ++side)
            if (HasFailure() && machines[side].x)
                QuilletTest::saveScreen(machines[side].x, QStringLiteral("%1-machine-%2").arg(
                    QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name())).arg(side));
        for (Machine& machine : machines)
            machine.quillet.reset();
        watch.reset();
    }
    // A returning user's preferences (no welcome window) with the sync folder chosen; no library
    // yet: the program makes a new one, with its fixed entries, at the start.
    void makeHome(Machine& machine, const QString& name, const QString& syncFolder)
    {
        machine.home = homes.filePath(name);
        const QString data = machine.home + QStringLiteral("/data");
        const QString config = machine.home + QStringLiteral("/config");
        const QString runtime = machine.home + QStringLiteral("/runtime");
        for (const QString& folder : {data + QStringLiteral("/Quillet"), config + QStringLiteral("/Quillet"), runtime})
            QDir().mkpath(folder);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        machine.store = data + QStringLiteral("/Quillet/private.sqlite");
        // Abbreviations on, as for a user who types them on both machines.
        Platform::Defaults group(config + QStringLiteral("/Quillet/group.conf"));
        group.setBool(QStringLiteral("AbbreviationsEnabled"), true);
        Platform::Defaults standard(config + QStringLiteral("/Quillet/Quillet.conf"));
        standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
        standard.setBool(QStringLiteral("HasMigratedTo308"), true);
        standard.setBool(QStringLiteral("AutoPasteEnabled"), true);
        standard.setString(QStringLiteral("SyncFolder"), syncFolder);
        machine.preferences = standard.filePath();
        machine.environment = machine.server.environment();
        machine.environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        machine.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        machine.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        machine.environment.insert(QStringLiteral("XDG_STATE_HOME"), machine.home + QStringLiteral("/state"));
    }

    // A change saved into a machine's library by another program on it (as a second tool
    // would), which the running program takes in and, like its own saves, mirrors.
    void change(int side, const std::function<void(Quillet::PersistenceController&)>& edit)
    {
        Reporter reporter;
        Quillet::PersistenceController controller({machines[size_t(side)].store, QString()}, &reporter);
        Platform::ManagedObjectContext* context = controller.managedObjectContext();
        ASSERT_TRUE(context) << reporter.failure.toStdString();
        context->setTransactionAuthor(QStringLiteral("writer"));
        edit(controller);
        ASSERT_TRUE(controller.save()) << reporter.failure.toStdString();
    }
    static Quillet::JtSnippet* snippet(Quillet::PersistenceController& controller, const QString& uuid)
    {
        const auto found = controller.managedObjectContext()->fetch(Platform::FetchRequest(
            QStringLiteral("Snippet"), Platform::Predicate::format(u"uuid == %@", {uuid})));
        const auto snippets = Quillet::objectsOfClass<Quillet::JtSnippet>(found.valueOr({}));
        EXPECT_EQ(snippets.size(), 1) << uuid.toStdString();
        return snippets.value(0);
    }
    static Quillet::JtCategory* folder(Quillet::PersistenceController& controller, const QString& uuid)
    {
        const auto found = controller.managedObjectContext()->fetch(Platform::FetchRequest(
            QStringLiteral("Category"), Platform::Predicate::format(u"uuid == %@", {uuid})));
        const auto folders = Quillet::objectsOfClass<Quillet::JtCategory>(found.valueOr({}));
        EXPECT_EQ(folders.size(), 1) << uuid.toStdString();
        return folders.value(0);
    }
    static QString newFolder(Quillet::PersistenceController& controller, const QString& title)
    {
        Quillet::JtCategory* made = controller.createFolder({});
        made->setTitle(title);
        return made->uuid().value_or(QString());
    }
    static QString newSnippet(Quillet::PersistenceController& controller, const QString& folderUuid,
                              const QString& title, const QString& text)
    {
        auto* made =
            controller.managedObjectContext()->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        made->setCategory(folder(controller, folderUuid));
        made->setTitleIsCustom(true);
        made->setTitle(title);
        made->setAttributedStringTextWithAttachmetns(Platform::AttributedString(text));
        return made->uuid();
    }

    Library library(int side) const { return readLibrary(machines[size_t(side)].store); }
    // Both machines hold the same library, and it passes `check`; reports both when not.
    bool converge(const std::function<bool(const Library&)>& check, const char* what)
    {
        Library first, second;
        const bool same = XvfbServer::waitFor(
            [&] {
                first = library(0);
                second = library(1);
                return first.read && first == second && check(first);
            },
            syncBound);
        if (!same)
            ADD_FAILURE() << what << "\nmachine 0:\n" << first.describe() << "\nmachine 1:\n" << second.describe();
        return same;
    }
    // The engines have nothing left to carry, and the libraries are still the same after it.
    void settle()
    {
        EXPECT_TRUE(XvfbServer::waitFor([&] { return pair.isInSync(); }, syncBound)) << "the engines stay busy";
        const Library first = library(0);
        EXPECT_TRUE(first.read);
        EXPECT_EQ(first, library(1)) << first.describe();
    }

    QTemporaryDir homes;
    SyncthingPair pair;
    std::unique_ptr<FolderWatch> watch;
    std::array<Machine, 2> machines;
};

const QList<Quillet::CategoryType> fixedTypes{
    Quillet::CategoryType::AllSnippets, Quillet::CategoryType::Macros,   Quillet::CategoryType::Popular,
    Quillet::CategoryType::Code,        Quillet::CategoryType::Formatted, Quillet::CategoryType::Image,
    Quillet::CategoryType::PlainText,   Quillet::CategoryType::Trash};

bool oneOfEachFixedEntry(const Library& library)
{
    return std::all_of(fixedTypes.cbegin(), fixedTypes.cend(),
                       [&](Quillet::CategoryType type) { return library.categoriesOfType(type) == 1; });
}

TEST_F(SyncEndToEndTest, changesOnBothMachinesReachTheSameLibraryOnBothWithOneOfEachFixedEntry)
{
    // Both fresh libraries made their fixed entries; after the exchange one of each is left.
    ASSERT_TRUE(converge(oneOfEachFixedEntry, "the fixed entries are not one each on both"));

    // Machine 0 makes two folders and four snippets.
    QString work, home, greeting, farewell, signature, address;
    change(0, [&](Quillet::PersistenceController& controller) {
        work = newFolder(controller, QStringLiteral("Work"));
        home = newFolder(controller, QStringLiteral("Home"));
    });
    change(0, [&](Quillet::PersistenceController& controller) {
        greeting = newSnippet(controller, work, QStringLiteral("Greeting"), QStringLiteral("Hello"));
        farewell = newSnippet(controller, work, QStringLiteral("Farewell"), QStringLiteral("Bye"));
        signature = newSnippet(controller, work, QStringLiteral("Signature"), QStringLiteral("Yours"));
        address = newSnippet(controller, work, QStringLiteral("Address"), QStringLiteral("1 Main St"));
    });
    ASSERT_TRUE(converge([](const Library& library) { return library.snippets.size() == 4; },
                         "the new snippets are not on both"));

    // Then both machines change the library at once: machine 0 edits a text, moves a snippet to
    // the other folder and deletes one; machine 1 renames the snippet whose text machine 0
    // edits, edits another's text and makes a snippet; both give one snippet an abbreviation.
    change(0, [&](Quillet::PersistenceController& controller) {
        snippet(controller, greeting)->setAttributedStringTextWithAttachmetns(
            Platform::AttributedString(QStringLiteral("Hello there")));
        snippet(controller, farewell)->setCategory(folder(controller, home));
        snippet(controller, address)->setAbbreviation(QStringLiteral("xad0"));
    });
    change(1, [&](Quillet::PersistenceController& controller) {
        snippet(controller, greeting)->setTitle(QStringLiteral("Welcome"));
        snippet(controller, address)->setAttributedStringTextWithAttachmetns(
            Platform::AttributedString(QStringLiteral("2 High St")));
        snippet(controller, address)->setAbbreviation(QStringLiteral("xad1"));
    });
    change(0, [&](Quillet::PersistenceController& controller) {
        controller.managedObjectContext()->deleteObject(snippet(controller, signature));
    });
    QString thanks;
    change(1, [&](Quillet::PersistenceController& controller) {
        thanks = newSnippet(controller, home, QStringLiteral("Thanks"), QStringLiteral("Thank you"));
    });

    const auto row = [&](const QString& uuid, const char* title, const char* text, const QString& abbreviation,
                         const QString& in) {
        return QStringList{uuid, QString::fromUtf8(title), QString::fromUtf8(text), abbreviation, in,
                           QStringLiteral("0")}
            .join(u'|');
    };
    const auto expected = [&](const Library& library) {
        const QString abbreviation = library.snippetsTitled(QStringLiteral("Address")).value(0).section(u'|', 3, 3);
        QStringList rows{row(greeting, "Welcome", "Hello there", QStringLiteral("-"), work),
                         row(farewell, "Farewell", "Bye", QStringLiteral("-"), home),
                         row(address, "Address", "2 High St", abbreviation, work),
                         row(thanks, "Thanks", "Thank you", QStringLiteral("-"), home)};
        rows.sort();
        // The later of the two abbreviations wins, the same on both.
        return library.snippets == rows &&
               (abbreviation == QStringLiteral("xad0") || abbreviation == QStringLiteral("xad1")) &&
               oneOfEachFixedEntry(library);
    };
    EXPECT_TRUE(converge(expected, "the changes of both machines are not one library on both"));
    settle();
    EXPECT_TRUE(watch->faults().isEmpty()) << watch->faults().join(u'\n').toStdString();
    // Each machine wrote into its own folder, and those reached the other.
    for (int side = 0; side < 2; ++side)
        EXPECT_EQ(QDir(pair.folder(side)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                  QDir(pair.folder(1 - side)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    EXPECT_GE(watch->filesSeen(), 4);
}

} // namespace

namespace {

// One machine deletes a snippet while the other, not knowing yet, edits its text and another
// one's title: both machines end with the same library, whichever way each case goes.
TEST_F(SyncEndToEndTest, aSnippetDeletedOnOneMachineWhileTheOtherEditsItEndsTheSameOnBoth)
{
    ASSERT_TRUE(converge(oneOfEachFixedEntry, "the fixed entries are not one each on both"));
    QString work, note, letter;
    change(0, [&](Quillet::PersistenceController& controller) {
        work = newFolder(controller, QStringLiteral("Work"));
    });
    change(0, [&](Quillet::PersistenceController& controller) {
        note = newSnippet(controller, work, QStringLiteral("Note"), QStringLiteral("Remember"));
        letter = newSnippet(controller, work, QStringLiteral("Letter"), QStringLiteral("Dear"));
    });
    ASSERT_TRUE(converge([](const Library& library) { return library.snippets.size() == 2; },
                         "the new snippets are not on both"));

    // The edit on machine 1 comes after the delete on machine 0.
    change(0, [&](Quillet::PersistenceController& controller) {
        controller.managedObjectContext()->deleteObject(snippet(controller, note));
        controller.managedObjectContext()->deleteObject(snippet(controller, letter));
    });
    change(1, [&](Quillet::PersistenceController& controller) {
        snippet(controller, note)->setAttributedStringTextWithAttachmetns(
            Platform::AttributedString(QStringLiteral("Remember the milk")));
        snippet(controller, letter)->setTitle(QStringLiteral("Old letter"));
    });
    // A snippet that is back is back whole: its title, its text and its folder.
    EXPECT_TRUE(converge(
        [&](const Library& library) {
            return oneOfEachFixedEntry(library) &&
                   std::all_of(library.snippets.cbegin(), library.snippets.cend(), [&](const QString& row) {
                       const QStringList columns = row.split(u'|');
                       return columns.value(1) != u"-" && columns.value(2) != u"-" && columns.value(4) == work;
                   });
        },
        "the delete and the edit do not end the same on both"));
    settle();
    EXPECT_TRUE(watch->faults().isEmpty()) << watch->faults().join(u'\n').toStdString();
}

} // namespace

namespace {

// The person at one machine: keys, pointer and what its screen shows.
EditorDesk& deskOf(Machine& machine)
{
    if (!machine.desk) {
        QuilletTest::ignoreXErrors();
        machine.keys = std::make_unique<QuilletTest::X11Fixture>(machine.server.display());
        machine.x = XOpenDisplay(machine.server.display().toLocal8Bit().constData());
        machine.desk = std::make_unique<EditorDesk>(machine.x, *machine.keys);
    }
    return *machine.desk;
}

std::optional<QString> storedText(const Machine& machine, const QString& abbreviation)
{
    const Library library = readLibrary(machine.store);
    for (const QString& row : library.snippets)
        if (row.section(u'|', 3, 3) == abbreviation && row.section(u'|', 5, 5) == u"0")
            return row.section(u'|', 2, 2);
    return std::nullopt;
}

// The newest save that the mirror made in the machine's store, or 0.
qint64 newestImport(const Machine& machine)
{
    sqlite3* db = nullptr;
    qint64 number = 0;
    if (sqlite3_open_v2(QFile::encodeName(machine.store).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, R"(SELECT MAX(Z_PK) FROM Z_HISTORYTRANSACTION WHERE author = 'mirror_sync')", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            number = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return number;
}

// What the mirror saved in the store has reached the running program's snippets, not only its
// store: the program writes how far it has taken in the store's saves once it has.
bool takenIn(const Machine& machine, qint64 import)
{
    const Platform::Defaults preferences(machine.preferences);
    return Quillet::HistoryPosition::read(preferences, Quillet::AppTarget::app).number >= import;
}

// The abbreviation and a Space typed into another application on the machine; what it shows.
QString typedIntoAnotherApplication(Machine& machine, const QString& abbreviation, const QString& expected)
{
    EditorDesk& desk = deskOf(machine);
    auto widget = Follower::started(machine.environment, QUILLET_TEXT_WIDGET_HELPER,
                                    QProcess::ForwardedErrorChannel, {});
    if (!widget->waitForLine("ready") ||
        !XvfbServer::waitFor([&] { return desk.activeWindowPid() == widget->processId(); }))
        return QStringLiteral("<the other application has no keyboard>");
    machine.keys->typeText(abbreviation + u' ');
    XvfbServer::waitFor(
        [&] {
            widget->read();
            return widget->lastText() == expected;
        },
        std::chrono::seconds(20));
    return widget->lastText();
}

// Selects All Snippets and there the row of its one snippet, whose text the detail column then
// shows. What did not come, or empty.
QString selectTheOnlySnippet(EditorDesk& desk, const ScreenRect& editor)
{
    if (const QString missing = desk.selectAllSnippets(editor); !missing.isEmpty())
        return missing;
    // The row is either selected already or shows its title in dark text.
    const ScreenRect list = EditorDesk::listOf(editor);
    QList<QuilletTest::Band> titles;
    if (!XvfbServer::waitFor([&] {
            titles = desk.bands(list, EditorDesk::isText);
            return !desk.selectedBands(list).isEmpty() || !titles.isEmpty();
        }))
        return QStringLiteral("no row in All Snippets");
    if (desk.selectedBands(list).isEmpty()) {
        // On the title, which a click on an unselected row only selects. The pointer over the
        // row first lays the row's fields over it; the click comes after that.
        const int titleY = list.y + titles.first().centre();
        const ScreenRect row{list.x, titleY - 4, list.width, 8};
        const QList<unsigned long> away = desk.pixels(row);
        desk.moveTo(list.x + 60, titleY);
        if (!XvfbServer::waitFor([&] { return desk.pixels(row) != away; }, std::chrono::seconds(5)))
            return QStringLiteral("no fields under the pointer");
        desk.clickAt(list.x + 60, titleY);
        if (!XvfbServer::waitFor([&] { return !desk.selectedBands(list).isEmpty(); }))
            return QStringLiteral("the row was not selected");
    }
    // The text's first line, below the menu bar and the toolbar.
    const ScreenRect firstLine{editor.x + 560, editor.y + 64, 400, 40};
    if (!XvfbServer::waitFor([&] { return desk.textIsDrawnIn(firstLine); }))
        return QStringLiteral("the snippet's text is not shown");
    return QString();
}

// A snippet made in the editor on one machine expands on the other; its text edited there in
// the editor expands so back on the first.
TEST_F(SyncEndToEndTest, aSnippetMadeInTheEditorExpandsOnTheOtherMachineAndAnEditThereComesBack)
{
    ASSERT_TRUE(converge(oneOfEachFixedEntry, "the fixed entries are not one each on both"));
    for (Machine& machine : machines)
        ASSERT_TRUE(machine.quillet->waitForLine("Adding eventTap"));
    const QString abbreviation = QStringLiteral("xsig");

    // Machine 1's user has a look at the editor first and closes it. The editor puts back last
    // time's selection (none here) a moment after it first shows, and would then drop a row
    // chosen in that moment; that is over before the row is chosen below.
    Machine& second = machines[1];
    EditorDesk& desk1 = deskOf(second);
    std::optional<ScreenRect> editor = desk1.openEditorFromTheSnippetMenu(second.environment, second.quillet->processId());
    ASSERT_TRUE(editor) << "no editor window on machine 1";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return desk1.focusIsIn(*editor); }));
    ASSERT_TRUE(desk1.closeTheEditor(second.quillet->processId(), *editor));

    // Machine 0: the editor from the snippet menu, a new snippet with its title, abbreviation
    // and text, saved.
    Machine& first = machines[0];
    EditorDesk& desk0 = deskOf(first);
    editor = desk0.openEditorFromTheSnippetMenu(first.environment, first.quillet->processId());
    ASSERT_TRUE(editor) << "no editor window on machine 0";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return desk0.focusIsIn(*editor); }));
    const QString made = desk0.makeANewSnippet(*editor, QStringLiteral("Signature"), abbreviation);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return storedText(first, abbreviation).has_value(); }))
        << "the abbreviation is not saved";
    const QString typed = desk0.replaceTheText(*editor, QStringLiteral("Kind regards"));
    ASSERT_TRUE(typed.isEmpty()) << typed.toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return storedText(first, abbreviation) == u"Kind regards"; }))
        << storedText(first, abbreviation).value_or(QStringLiteral("<none>")).toStdString();
    ASSERT_TRUE(desk0.closeTheEditor(first.quillet->processId(), *editor));

    // Machine 1: once the snippet is in its library, the abbreviation expands there.
    const auto textIs = [&](const char* text) {
        return [&abbreviation, expected = QString::fromUtf8(text)](const Library& library) {
            return std::any_of(library.snippets.cbegin(), library.snippets.cend(), [&](const QString& row) {
                return row.section(u'|', 3, 3) == abbreviation && row.section(u'|', 2, 2) == expected;
            });
        };
    };
    ASSERT_TRUE(converge(textIs("Kind regards"), "the new snippet is not on both"));
    const qint64 arrived = newestImport(second);
    ASSERT_GT(arrived, 0);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return takenIn(second, arrived); }, syncBound))
        << "machine 1 did not take in its store's new snippet";
    EXPECT_EQ(typedIntoAnotherApplication(second, abbreviation, QStringLiteral("Kind regards ")),
              QStringLiteral("Kind regards "));

    // Machine 1: the editor, the snippet (the only one of All Snippets) and its text edited.
    editor = desk1.openEditorFromTheSnippetMenu(second.environment, second.quillet->processId());
    ASSERT_TRUE(editor) << "no editor window on machine 1";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return desk1.focusIsIn(*editor); }));
    const QString selected = selectTheOnlySnippet(desk1, *editor);
    ASSERT_TRUE(selected.isEmpty()) << selected.toStdString();
    const QString edited = desk1.replaceTheText(*editor, QStringLiteral("Best wishes"));
    ASSERT_TRUE(edited.isEmpty()) << edited.toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return storedText(second, abbreviation) == u"Best wishes"; }))
        << storedText(second, abbreviation).value_or(QStringLiteral("<none>")).toStdString();
    ASSERT_TRUE(desk1.closeTheEditor(second.quillet->processId(), *editor));

    // Machine 0: the abbreviation now gives the new text.
    ASSERT_TRUE(converge(textIs("Best wishes"), "the edit is not on both"));
    const qint64 back = newestImport(first);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return takenIn(first, back); }, syncBound))
        << "machine 0 did not take in its store's edit";
    EXPECT_EQ(typedIntoAnotherApplication(first, abbreviation, QStringLiteral("Best wishes ")),
              QStringLiteral("Best wishes "));
    settle();
    EXPECT_TRUE(watch->faults().isEmpty()) << watch->faults().join(u'\n').toStdString();
}

} // namespace
