// Folder shortcuts through the hot-key registry: which folders get one, one registration per
// folder, the action that names its folder by uuid, and deleted folders.
#include "Quillet/Expansion/FolderShortcuts.h"

#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "Quillet/Library/JtCategory.h"
#include "tests/Library/LibraryFixture.h"

using Platform::KeyChord;
using Quillet::JtCategory;
using Quillet::KeyboardShortcut;

namespace {

constexpr quint64 ctrlAlt = Platform::ModifierFlags::Command | Platform::ModifierFlags::Option;
// The same key code and flags as the default of folderWithShortcut, so a press of this chord
// reaches the folders made there.
const KeyChord ctrlAltK{40, ctrlAlt};

class FolderShortcutsTest : public QuilletTest::LibraryFixture {
protected:
    // The base comes first because it sets up the context that the shortcuts are built on.
    // Installing makes a change to a folder's shortcut arrive at this object, which is why the
    // tests see registrations without asking for them.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        folderShortcuts = std::make_unique<Quillet::FolderShortcuts>(registry, context);
        Quillet::CategoryShortcutsManager::install(folderShortcuts.get());
    }
    void TearDown() override
    {
        // The manager holds a plain pointer, so the fixture's own object goes back in before this
        // one is destroyed.
        Quillet::CategoryShortcutsManager::install(&shortcuts);
        folderShortcuts.reset();
        LibraryFixture::TearDown();
    }
    JtCategory* folderWithShortcut(const QString& title, KeyboardShortcut shortcut = {40, ctrlAlt})
    {
        JtCategory* f = folder(title);
        f->setShortcutValue(shortcut);
        return f;
    }
    // Listens only during the press. The slot writes to a local list by reference, so the
    // connection must end before the function returns; the list is complete by then because the
    // signal arrives within pressHotKey.
    QList<JtCategory*> pressAndSeeWhichMenu(const KeyChord& chord)
    {
        QList<JtCategory*> opened;
        const QMetaObject::Connection connection =
            QObject::connect(folderShortcuts.get(), &Quillet::FolderShortcuts::showSnippetMenuRequested,
                             [&](JtCategory* folder) { opened.append(folder); });
        keyboard.pressHotKey(chord);
        QObject::disconnect(connection);
        return opened;
    }

    // Declared in order of dependence: the registry refers to the keyboard and the shortcuts refer
    // to the registry, so destruction in reverse order leaves no reference dangling.
    Platform::FakeKeyboardService keyboard;
    Platform::HotKeyRegistry registry{keyboard};
    std::unique_ptr<Quillet::FolderShortcuts> folderShortcuts;
};

TEST_F(FolderShortcutsTest, aFolderWithKeyAndFlagsGetsExactlyOneRegistrationThatOpensItsMenu)
{
    JtCategory* onlyKey = folder(QStringLiteral("Only a key"));
    // A key code without modifier flags is not enough for a registration.
    onlyKey->setShortcutKeyCode(40);
    EXPECT_FALSE(registry.isRegistered({40, 0}));

    JtCategory* work = folderWithShortcut(QStringLiteral("Work"));
    folderShortcuts->registerShortcut(work); // again: still one
    EXPECT_EQ(registry.registrations(ctrlAltK), 1);
    EXPECT_EQ(pressAndSeeWhichMenu(ctrlAltK), QList<JtCategory*>{work});

    work->setShortcutValue(KeyboardShortcut{38, ctrlAlt}); // a new key: the old one is free
    EXPECT_FALSE(registry.isRegistered(ctrlAltK));
    EXPECT_EQ(pressAndSeeWhichMenu({38, ctrlAlt}), QList<JtCategory*>{work});
    work->setShortcutValue(std::nullopt);
    // Asks the keyboard service rather than the registry, so a chord that was dropped from the
    // registry but still held by the service would show.
    EXPECT_FALSE(keyboard.isHotKeyRegistered({38, ctrlAlt}));
}

TEST_F(FolderShortcutsTest, aDeletedFolderLosesItsShortcutAndAnEqualOneOfAnotherFolderStays)
{
    JtCategory* home = folderWithShortcut(QStringLiteral("Home"));
    JtCategory* work = folderWithShortcut(QStringLiteral("Work"));
    EXPECT_EQ(registry.registrations(ctrlAltK), 2);
    // Both folders stay registered for one chord, and the latest one answers. Once it is deleted,
    // the earlier one takes over without being registered again.
    EXPECT_EQ(pressAndSeeWhichMenu(ctrlAltK), QList<JtCategory*>{work}); // recorded last

    // Saved first, so that the deletions below concern stored folders, unlike that of the draft at
    // the end.
    ASSERT_FALSE(context->save()); // no error
    context->deleteObject(work);
    context->processPendingChanges();
    EXPECT_EQ(registry.registrations(ctrlAltK), 1);
    EXPECT_EQ(pressAndSeeWhichMenu(ctrlAltK), QList<JtCategory*>{home});

    context->deleteObject(home);
    context->processPendingChanges();
    EXPECT_FALSE(keyboard.isHotKeyRegistered(ctrlAltK));

    // A folder that goes before it was ever saved leaves no deletion behind: its shortcut
    // goes at its first press, and nothing opens.
    JtCategory* draft = folderWithShortcut(QStringLiteral("Draft"));
    context->deleteObject(draft);
    context->processPendingChanges();
    // The press has to come before the next check: until then the registration is still there, and
    // it is the press that finds the folder gone and releases the chord.
    EXPECT_TRUE(pressAndSeeWhichMenu(ctrlAltK).isEmpty());
    EXPECT_FALSE(keyboard.isHotKeyRegistered(ctrlAltK));
}

TEST_F(FolderShortcutsTest, registersTheStoredShortcutsAtLaunch)
{
    JtCategory* work = folderWithShortcut(QStringLiteral("Work"));
    folder(QStringLiteral("Plain"));
    ASSERT_FALSE(context->save());                                                   // no error
    // The new object is built before the assignment destroys the old one. The manager points to
    // the old one until the next line installs its successor.
    folderShortcuts = std::make_unique<Quillet::FolderShortcuts>(registry, context); // a new start
    Quillet::CategoryShortcutsManager::install(folderShortcuts.get());
    // Without its cached value the folder has to give its shortcut from what was stored, as after
    // a real start.
    work->cachedShortcutValue().reset();
    EXPECT_FALSE(registry.isRegistered(ctrlAltK));
    folderShortcuts->registerStoredShortcuts();
    EXPECT_EQ(registry.registrations(ctrlAltK), 1);
    EXPECT_EQ(pressAndSeeWhichMenu(ctrlAltK), QList<JtCategory*>{work});
}

} // namespace
