#include "Quillet/Expansion/StoreExpansionLibrary.h"

#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

class StoreExpansionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::StoreDescription description;
        description.path = QDir(m_folder.path()).filePath(QStringLiteral("library.sqlite"));
        description.remoteChangeNotifications = false;
        ASSERT_FALSE(m_container.loadPersistentStore(description));
        context = m_container.viewContext();
    }

    JtSnippet* snippet(const QString& abbreviation, JtCategory* folder = nullptr)
    {
        auto* s = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        s->setAbbreviation(abbreviation);
        s->setPlainText(QStringLiteral("text of ") + abbreviation);
        // A snippet without a folder is in the trash; these stay outside any folder.
        if (folder)
            s->setCategory(folder);
        return s;
    }
    JtCategory* folder(ExpansionBehavior rule, SourceType source = SourceType::General)
    {
        auto* c = context->insertNew<JtCategory>(QStringLiteral("Category"));
        c->setPrimitiveValue(u"expansionBehavior", qint64(rule));
        c->setPrimitiveValue(u"sourceType", qint64(source));
        return c;
    }
    JtApp* app(const QString& id, qint64 type)
    {
        auto* a = context->insertNew<JtApp>(QStringLiteral("App"));
        a->setBundleID(id);
        a->setType(type);
        return a;
    }

    QTemporaryDir m_folder;
    Platform::PersistentContainer m_container{QStringLiteral("Quillet"), libraryModel()};
    Platform::ManagedObjectContext* context = nullptr;
};

} // namespace

TEST_F(StoreExpansionLibraryTest, findsOnlyActiveSnippetsByTheExactAbbreviation)
{
    JtSnippet* live = snippet(QStringLiteral("sig"));
    snippet(QStringLiteral("old"))->setDeletionDate(QDateTime::currentDateTimeUtc());
    snippet(QStringLiteral("pub"), folder(ExpansionBehavior::AllApplications, SourceType::Public));
    StoreExpansionLibrary library(context);
    EXPECT_EQ(library.activeSnippet(QStringLiteral("sig")), live->objectID());
    for (const char* missing : {"Sig", "si", "old", "pub", ""})
        EXPECT_FALSE(library.activeSnippet(QString::fromUtf8(missing))) << missing;

    const auto content = library.content(live->objectID());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text.string(), QStringLiteral("text of sig"));
    library.incrementUseCount(live->objectID());
    EXPECT_EQ(live->useCount(), 1);
}

TEST_F(StoreExpansionLibraryTest, readsTheExclusionListAndTheFolderRules)
{
    app(QStringLiteral("org.example.Excluded"), 0);
    JtApp* listed = app(QStringLiteral("org.example.Listed"), 10);
    StoreExpansionLibrary library(context);
    EXPECT_TRUE(library.isBlocked(QStringLiteral("org.example.Excluded")));
    EXPECT_FALSE(library.isBlocked(QStringLiteral("org.example.Listed")));

    using B = ExpansionBehavior;
    struct Case {
        B rule;
        bool listed;
        bool allows;
    };
    for (const Case c :
         {Case{B::AllApplications, true, true}, Case{B::AllApplicationsWithExeption, false, true},
          Case{B::AllApplicationsWithExeption, true, false}, Case{B::OnlyTheseApplications, true, true},
          Case{B::OnlyTheseApplications, false, false}, Case{B::Disabled, false, false}}) {
        SCOPED_TRACE(int(c.rule));
        JtCategory* category = folder(c.rule);
        if (c.listed)
            category->addToMany(c.rule == B::OnlyTheseApplications ? u"allowedApps" : u"blockedApps", listed);
        EXPECT_EQ(library.folderAllows(snippet(QStringLiteral("x"), category)->objectID(),
                                       QStringLiteral("org.example.Listed")),
                  c.allows);
    }
    EXPECT_TRUE(
        library.folderAllows(snippet(QStringLiteral("y"))->objectID(), QStringLiteral("org.example.Listed")));
}

TEST_F(StoreExpansionLibraryTest, knowsTheLastCharactersOfTheAbbreviationsAndFollowsChanges)
{
    snippet(QStringLiteral("abc"));
    snippet(QStringLiteral("x👍🏽"));
    StoreExpansionLibrary library(context);
    QStringList last = library.lastCharactersOfAbbreviations();
    last.sort();
    EXPECT_EQ(last, (QStringList{QStringLiteral("c"), QStringLiteral("👍🏽")}));
    JtSnippet* added = snippet(QStringLiteral("new!"));
    context->processPendingChanges();
    EXPECT_TRUE(library.lastCharactersOfAbbreviations().contains(QStringLiteral("!")));
    added->setAbbreviation(QStringLiteral("new?")); // before its first save
    ASSERT_FALSE(context->save());
    last = library.lastCharactersOfAbbreviations();
    EXPECT_TRUE(last.contains(QStringLiteral("?")) && !last.contains(QStringLiteral("!")));
    added->setDeletionDate(QDateTime::currentDateTimeUtc());
    context->processPendingChanges();
    EXPECT_FALSE(library.lastCharactersOfAbbreviations().contains(QStringLiteral("?")));
}
