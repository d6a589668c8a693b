// The folder settings sheet: what it shows of a folder, and that it writes only on "Done".
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Settings/Recorder/ShortcutView.h"
#include "Quillet/Settings/Sheets/FolderSettingsView.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using Quillet::ExpansionBehavior;
using Quillet::FolderSettingsModel;
using Quillet::FolderSettingsView;
using Quillet::JtApp;
using Quillet::JtCategory;
using Quillet::KeyboardShortcut;

namespace {

// Sorted ids let a test compare which applications are linked without depending on the order of
// linking. An application without an id shows up as an empty string instead of being dropped.
QStringList idsOf(const QList<JtApp*>& apps)
{
    QStringList ids;
    for (JtApp* app : apps)
        ids << app->bundleID().value_or(QString());
    ids.sort();
    return ids;
}

// Puts three installed applications beside the fixture's library and opens sheets on its folders.
// The application chooser is replaced by a canned answer, so the tests drive the real widgets
// without a second dialog.
class FolderSettingsTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        for (const char* id : {"org.example.Mail", "org.example.Terminal", "org.example.Writer"})
            install(QString::fromLatin1(id));
    }
    // An installed application: its desktop entry in the user's data folder.
    static void install(const QString& id)
    {
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("applications"));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The shown name is the part after the last dot: org.example.Mail is listed as Mail. The
        // tests look for ids in the records and for these names in the list.
        file.write("[Desktop Entry]\nType=Application\nName=" + id.section(QLatin1Char('.'), -1).toUtf8() +
                   "\nExec=true\n");
    }
    FolderSettingsModel::Services services() { return {*controller, sheets, *navigation}; }
    std::unique_ptr<FolderSettingsView> sheetFor(JtCategory* folder)
    {
        auto view = std::make_unique<FolderSettingsView>(services(), folder, nullptr);
        // Answers at once, inside the click on the add button, with whatever nextChoice holds at
        // that moment, so a test fills it before the click.
        view->setApplicationChooser([this](QWidget*, std::function<void(const QStringList&)> chosen) {
            chosen(nextChoice);
        });
        return view;
    }
    // Gives the names in row order, or an empty list when the list widget is hidden; an empty
    // result does not tell a hidden list from one without rows. isVisibleTo asks about the list
    // relative to the sheet, so it works even when the sheet itself is not on screen.
    static QStringList shownApplications(const FolderSettingsView& view)
    {
        QStringList names;
        for (int row = 0; row < view.applicationList()->count(); ++row)
            names << view.applicationList()->item(row)->text();
        return view.applicationList()->isVisibleTo(&const_cast<FolderSettingsView&>(view)) ? names : QStringList{};
    }
    // Writes straight to the folder's relationship, past the sheet, and does not save. A test that
    // ends by asking whether the context has changes must have these links saved by then.
    void link(JtCategory* folder, const QString& key, const QString& id)
    {
        folder->addToMany(key, JtApp::fetchOrCreate(id, true, context));
    }
    void pick(FolderSettingsView& view, ExpansionBehavior rule)
    {
        // findData compares with the stored item data, hence the cast to qint64; a rule missing
        // from the picker would give -1 and clear the selection.
        view.rulePicker()->setCurrentIndex(view.rulePicker()->findData(qint64(rule)));
        // A change made by code does not emit activated, which Qt keeps for a choice by the user,
        // so it is sent by hand.
        emit view.rulePicker()->activated(view.rulePicker()->currentIndex());
    }

    QStringList nextChoice;
};

TEST_F(FolderSettingsTest, theListFollowsTheRuleAndShowsTheFoldersOwnApplications)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    work->setExpansionBehavior(ExpansionBehavior::OnlyTheseApplications);
    link(work, QStringLiteral("allowedApps"), QStringLiteral("org.example.Writer"));
    // Linked after Writer but expected before it: the sheet lists by name, not in the order of
    // linking.
    link(work, QStringLiteral("allowedApps"), QStringLiteral("org.example.Mail"));
    link(work, QStringLiteral("blockedApps"), QStringLiteral("org.example.Terminal"));
    auto view = sheetFor(work);
    view->show();
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Work"));
    EXPECT_EQ(shownApplications(*view), (QStringList{QStringLiteral("Mail"), QStringLiteral("Writer")}));
    pick(*view, ExpansionBehavior::AllApplicationsWithExeption);
    EXPECT_EQ(shownApplications(*view), QStringList{QStringLiteral("Terminal")});
    pick(*view, ExpansionBehavior::AllApplications);
    EXPECT_TRUE(shownApplications(*view).isEmpty());
    EXPECT_TRUE(view->deleteButton());
}

TEST_F(FolderSettingsTest, cancelEscapeAndClosingTheWindowDiscardTheStagedRules)
{
    enum Way { CancelButton, EscapeKey, CloseWindow };
    // Each way out gets a fresh folder titled Work and a sheet of its own, so one round cannot
    // leave staged values for the next.
    for (Way way : {CancelButton, EscapeKey, CloseWindow}) {
        SCOPED_TRACE(int(way));
        JtCategory* work = folder(QStringLiteral("Work"));
        work->setExpansionBehavior(ExpansionBehavior::AllApplicationsWithExeption);
        link(work, QStringLiteral("blockedApps"), QStringLiteral("org.example.Mail"));
        // Everything so far is saved, so unsaved changes found at the end of the round can come
        // only from the sheet.
        controller->save();
        auto view = sheetFor(work);
        view->show();
        nextChoice = {QStringLiteral("org.example.Writer.desktop")};
        view->addButton()->click();
        // After the add the rows are Mail and Writer, and removing row 0 leaves Writer. The
        // blocked list thus has both an addition and a removal staged.
        view->applicationList()->setCurrentRow(0); // Mail
        view->removeButton()->click();
        EXPECT_EQ(shownApplications(*view), QStringList{QStringLiteral("Writer")});
        // A second rule gets a staged application as well, so that the allowed list is checked for
        // leaks too.
        pick(*view, ExpansionBehavior::OnlyTheseApplications);
        nextChoice = {QStringLiteral("org.example.Terminal.desktop")};
        view->addButton()->click();
        QTest::keyClicks(view->titleField(), QStringLiteral(" renamed"));
        switch (way) {
        case CancelButton:
            for (QPushButton* button : view->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel"))
                    button->click();
            break;
        case EscapeKey: QTest::keyClick(view.get(), Qt::Key_Escape); break;
        case CloseWindow: view->close(); break;
        }
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(work->title(), QStringLiteral("Work"));
        EXPECT_EQ(work->expansionBehavior(), ExpansionBehavior::AllApplicationsWithExeption);
        EXPECT_EQ(idsOf(work->blockedApps()), QStringList{QStringLiteral("org.example.Mail")});
        EXPECT_TRUE(work->allowedApps().isEmpty());
        EXPECT_FALSE(context->hasChanges());
    }
}

TEST_F(FolderSettingsTest, doneWritesEverythingAndSharesOneRecordPerApplication)
{
    JtCategory* home = folder(QStringLiteral("Home"));
    link(home, QStringLiteral("allowedApps"), QStringLiteral("org.example.Mail"));
    JtCategory* work = folder(QStringLiteral("Work"));
    auto view = sheetFor(work);
    view->show();
    view->titleField()->clear();
    // clear emits textChanged but not textEdited, the signal for typing, so the test sends that
    // one by hand.
    emit view->titleField()->textEdited(QString());
    pick(*view, ExpansionBehavior::OnlyTheseApplications);
    // Three kinds of answer: a desktop id, a plain application name, and an id that nothing is
    // installed for. The first two end up as org.example.Mail and org.example.Writer; the third is
    // dropped and leaves no entry in the folder.
    nextChoice = {QStringLiteral("org.example.Mail.desktop"), QStringLiteral("Writer"),
                  QStringLiteral("not.installed.desktop")};
    view->addButton()->click();
    view->shortcutView()->recorder()->startRecording();
    // The key goes to the recorder's button, and Ctrl+Alt+J comes out as key code 38 with bits 20
    // and 19 set in the modifier flags.
    QTest::keyClick(view->shortcutView()->recorder()->button(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    view->doneButton()->click(); // at once after recording: nothing deferred may be lost
    EXPECT_EQ(work->title(), QString());
    EXPECT_EQ(work->expansionBehavior(), ExpansionBehavior::OnlyTheseApplications);
    EXPECT_EQ(idsOf(work->allowedApps()), (QStringList{QStringLiteral("org.example.Mail"), QStringLiteral("org.example.Writer")}));
    EXPECT_EQ(work->shortcutKeyCode(), 38);
    EXPECT_EQ(work->shortcutModifierFlags(), (1u << 20) | (1u << 19));
    EXPECT_TRUE(shortcuts.registered.contains(work));
    EXPECT_FALSE(context->hasChanges());
    // One record, shared: the other folder keeps it when this one lets it go.
    EXPECT_EQ(home->allowedApps().first(), work->allowedApps().first());
    auto again = sheetFor(work);
    again->show();
    again->applicationList()->setCurrentRow(0);
    again->removeButton()->click();
    again->doneButton()->click();
    EXPECT_EQ(idsOf(home->allowedApps()), QStringList{QStringLiteral("org.example.Mail")});
    EXPECT_EQ(idsOf(work->allowedApps()), QStringList{QStringLiteral("org.example.Writer")});
}

TEST_F(FolderSettingsTest, doneWithoutChangesRegistersTheShortcutAgainAndClearingItRemovesIt)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    work->setShortcutValue(KeyboardShortcut{38, 1u << 20});
    const QDateTime modified = now().addDays(-1);
    work->setModifiedDate(modified);
    // Emptied so that the comparison below sees just what Done adds: one registration of this
    // folder and no second one.
    shortcuts.registered.clear();
    auto view = sheetFor(work);
    view->show();
    view->doneButton()->click();
    EXPECT_EQ(shortcuts.registered, QList<JtCategory*>{work});
    EXPECT_EQ(work->modifiedDate(), modified);

    auto clearing = sheetFor(work);
    clearing->show();
    clearing->shortcutView()->recorder()->sideButton()->click();
    clearing->doneButton()->click();
    EXPECT_FALSE(work->shortcutKeyCode());
    EXPECT_TRUE(shortcuts.unregistered.contains(work));
}

TEST_F(FolderSettingsTest, aNewFolderHasNoDatesNorDeleteAndCancelRemovesIt)
{
    JtCategory* fresh = folder(QStringLiteral("Untitled Folder"));
    controller->save();
    // Whether a folder is new is kept in the shared sheet state, not in the folder, and is set
    // before the sheet is built. Leaving the sheet clears it, by Escape as well as by Done.
    sheets.setCategoryBeingEditedIsNew(true);
    {
        auto view = sheetFor(fresh);
        view->show();
        EXPECT_EQ(view->windowTitle(), QStringLiteral("New folder"));
        EXPECT_FALSE(view->deleteButton());
        QTest::keyClick(view.get(), Qt::Key_Escape);
    }
    EXPECT_FALSE(fresh->isAlive());
    EXPECT_FALSE(sheets.categoryBeingEditedIsNew());

    JtCategory* kept = folder(QStringLiteral("Untitled Folder"));
    sheets.setCategoryBeingEditedIsNew(true);
    auto view = sheetFor(kept);
    view->show();
    view->doneButton()->click();
    EXPECT_TRUE(kept->isAlive());
    // The test does not reset the flag itself, so the plain title of the reopened sheet shows that
    // Done did.
    auto reopened = sheetFor(kept);
    EXPECT_EQ(reopened->windowTitle(), QStringLiteral("Folder settings"));
    EXPECT_TRUE(reopened->deleteButton());
}

TEST_F(FolderSettingsTest, typingAtOnceReplacesTheProposedTitle)
{
    JtCategory* fresh = folder(QStringLiteral("Untitled 2"));
    sheets.setCategoryBeingEditedIsNew(true);
    auto view = sheetFor(fresh);
    view->show();
    // Keyboard focus needs an active window, so the test waits for that before asking which widget
    // has it.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, view->titleField());
    // The keys go to whatever holds the focus, with no click or selection first. Were the proposed
    // title not selected, Work would be added to Untitled 2 instead of replacing it.
    QTest::keyClicks(focused, QStringLiteral("Work"));
    view->doneButton()->click();
    EXPECT_EQ(fresh->title(), QStringLiteral("Work"));
}

TEST_F(FolderSettingsTest, picturesOfTheSheetWithItsApplicationList)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    work->setExpansionBehavior(ExpansionBehavior::AllApplicationsWithExeption);
    work->setShortcutValue(KeyboardShortcut{38, (1u << 20) | (1u << 19)});
    link(work, QStringLiteral("blockedApps"), QStringLiteral("org.example.Terminal"));
    link(work, QStringLiteral("blockedApps"), QStringLiteral("org.example.Mail"));
    // Fixed dates keep the pictures the same from run to run, and the equal pair makes the sheet
    // leave the modification date out.
    work->setCreationDate(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    work->setModifiedDate(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    for (const auto& [palette, name] : {std::pair{QuilletTest::lightPalette(), "folder-settings-sheet"},
                                        std::pair{QuilletTest::darkPalette(), "folder-settings-sheet-dark"}}) {
        auto view = sheetFor(work);
        view->setPalette(palette);
        view->show();
        EXPECT_FALSE(view->model().modificationDateText()); // equal to the creation date
        EXPECT_EQ(view->shortcutView()->recorder()->button()->text(), QStringLiteral("Ctrl+Alt+J"));
        view->adjustSize();
        QuilletTest::savePicture(*view, QString::fromLatin1(name));
        const QStringList problems = QuilletTest::accessibleProblems(*view);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

} // namespace
