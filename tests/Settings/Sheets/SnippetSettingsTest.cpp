// The abbreviation being typed, and the snippet settings sheet that checks and saves it.
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Settings/Sheets/AbbreviationSettingsModel.h"
#include "Quillet/Settings/Sheets/SnippetSettingsView.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/WidgetPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>

using Quillet::AbbreviationSettingsModel;
using Quillet::JtSnippet;
using Quillet::SnippetSettingsModel;
using Quillet::SnippetType;

namespace {

// A fixed locale, so that the expected sentences with their curly quotation marks do not depend on
// the machine the tests run on.
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(AbbreviationSettingsModelTest, namesTheFirstReservedCharacterInTheLanguagesOrder)
{
    AbbreviationSettingsModel model;
    struct Case {
        const char* text;
        std::optional<QString> reserved;
    };
    // In x:y=z the colon comes first in the text, yet the equals sign is expected: the order of
    // the reserved characters decides, not their place in the text. One model goes through all the
    // cases, so abc between the two a%b also shows that a result is cleared and can come back.
    for (const Case& c : {Case{"a%b", QStringLiteral("%")}, Case{"x:y=z", QStringLiteral("=")},
                          Case{"abc", std::nullopt}, Case{"a%b", QStringLiteral("%")}, Case{"ab", std::nullopt}}) {
        model.setAbbreviation(QString::fromLatin1(c.text));
        EXPECT_EQ(model.unallowedAbbreviationCharacter(), c.reserved) << c.text;
        EXPECT_EQ(model.abbreviation(), QString::fromLatin1(c.text)); // kept as typed
    }
}

TEST(AbbreviationSettingsModelTest, theSameTextAgainChangesNothingAndTheCapsuleFollowsTheText)
{
    AbbreviationSettingsModel model;
    model.setAbbreviation(QStringLiteral("a:b"));
    model.setAbbreviationThatConflictsWhenUsingLastSymbolTriggetType(QStringLiteral("a"));
    // The spy starts after the first text is set, so it counts just the repeated one.
    QSignalSpy changed(&model, &AbbreviationSettingsModel::changed);
    model.setAbbreviation(QStringLiteral("a:b"));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(model.showAbbreviation());
    model.setAbbreviation(QString());
    EXPECT_FALSE(model.showAbbreviation());
    // The owner decides about conflicts: a new text leaves the old result in place.
    EXPECT_EQ(model.abbreviationThatConflictsWhenUsingLastSymbolTriggetType(), QStringLiteral("a"));
    model.setAbbreviation(QStringLiteral("x"));
    EXPECT_TRUE(model.showAbbreviation());

    // The alert has no switch of its own here: setting a message shows it and taking the message
    // away hides it.
    model.setAbbreviationErrorMessage(QStringLiteral("wrong"));
    EXPECT_TRUE(model.showAbbreviationAlert());
    model.setAbbreviationErrorMessage(std::nullopt);
    EXPECT_FALSE(model.showAbbreviationAlert());
}

class SnippetSettingsTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        // The trigger type lives in a shared controller that outlasts a single test, and one test
        // below changes it, so every test starts from the delimiter key.
        triggerType(Quillet::AbbreviationTriggerType::delimiterKey);
    }
    // The library's conflict check reads the shared preferences.
    static void triggerType(Quillet::AbbreviationTriggerType type)
    {
        Quillet::SettingsController::shared().setAbbreviationsTriggerType(type);
    }
    SnippetSettingsModel::Services services()
    {
        return {*controller, *settings, *navigation, snippetList};
    }
    // Returns the model already loaded, so a test can read the snippet's title from it at once.
    // These tests run the checks and the saving without any widgets.
    std::unique_ptr<SnippetSettingsModel> sheetFor(JtSnippet* s)
    {
        auto model = std::make_unique<SnippetSettingsModel>(services(), s);
        model->load();
        return model;
    }
};

TEST_F(SnippetSettingsTest, theValidationTableDecidesWhatSaveStores)
{
    JtSnippet* other = snippet(QStringLiteral("other"));
    other->setTitle(QStringLiteral("Greeting"));
    other->setAbbreviation(QStringLiteral("hi"));
    JtSnippet* inTrash = snippet(QStringLiteral("old"));
    inTrash->setAbbreviation(QStringLiteral("old"));
    // A deletion date is what puts a snippet in the trash for these tests; its abbreviation is
    // then free for others to take.
    inTrash->setDeletionDate(now());
    Quillet::JtCategory* shared = folder(QStringLiteral("Shared"), Quillet::CategoryType::SharedFolder,
                                         Quillet::SourceType::Public);
    JtSnippet* publicOne = snippet(QStringLiteral("public"));
    publicOne->setCategory(shared);
    publicOne->setAbbreviation(QStringLiteral("pub"));

    struct Case {
        const char* name;
        QString abbreviation;
        std::optional<QString> refusal;
    };
    // 30 and 31 characters stand on either side of the length limit. A reserved character is no
    // reason to refuse; it only brings a warning, which another test checks.
    const Case cases[] = {
        {"empty removes it", QString(), std::nullopt},
        {"30 characters", QString(30, QChar(u'z')), std::nullopt},
        {"31 characters", QString(31, QChar(u'z')), QStringLiteral("The abbreviation is too long.")},
        {"a space", QStringLiteral("a b"), QStringLiteral("The abbreviation contains one or more illegal characters.")},
        {"a no-break space", QStringLiteral("a\u00a0b"),
         QStringLiteral("The abbreviation contains one or more illegal characters.")},
        {"another snippet's", QStringLiteral("hi"),
         QStringLiteral("The abbreviation \u201chi\u201d is already in use by \u201cGreeting\u201d.")},
        {"a trashed snippet's", QStringLiteral("old"), std::nullopt},
        {"a public snippet's", QStringLiteral("pub"), std::nullopt},
        {"a reserved character", QStringLiteral("a=b"), std::nullopt},
    };
    // save takes no locale, so its messages are fixed through the default one. The loop uses
    // EXPECT and not ASSERT, so a failed case still reaches the line that sets the default back to
    // C.
    QLocale::setDefault(english);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The snippets of earlier cases stay in the library with what they saved. A new row in the
        // table therefore needs an abbreviation that no earlier row has stored, or it is refused
        // as already in use.
        JtSnippet* edited = snippet(QStringLiteral("edited"));
        edited->setAbbreviation(QStringLiteral("before"));
        auto sheet = sheetFor(edited);
        sheet->setAbbreviation(c.abbreviation);
        const auto result = sheet->save();
        if (c.refusal) {
            EXPECT_EQ(result, SnippetSettingsModel::SaveResult::Refused);
            EXPECT_EQ(sheet->abbreviationModel().abbreviationErrorMessage(), c.refusal);
            EXPECT_TRUE(sheet->abbreviationModel().showAbbreviationAlert());
            // A refusal must leave the record as it was, so the old abbreviation is still there.
            EXPECT_EQ(edited->abbreviation(), QStringLiteral("before"));
        } else {
            EXPECT_EQ(result, SnippetSettingsModel::SaveResult::Saved);
            EXPECT_EQ(edited->abbreviation(), c.abbreviation);
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(SnippetSettingsTest, warnsOfAReservedCharacterAndOfAShorterAbbreviationThatExpandsFirst)
{
    JtSnippet* shorter = snippet(QStringLiteral("a"));
    shorter->setAbbreviation(QStringLiteral("a"));
    JtSnippet* trashed = snippet(QStringLiteral("x"));
    trashed->setAbbreviation(QStringLiteral("x"));
    trashed->setDeletionDate(now());
    JtSnippet* edited = snippet(QStringLiteral("edited"));
    // With this type an abbreviation expands as soon as its last symbol is typed. On the way to
    // ab: the snippet a would expand after the first letter, so the longer one could not be
    // reached.
    triggerType(Quillet::AbbreviationTriggerType::lastSymbol);
    auto sheet = sheetFor(edited);

    sheet->setAbbreviation(QStringLiteral("ab:"));
    // Both warnings apply at once, and their order is part of the check: first the conflict, then
    // the symbol.
    EXPECT_EQ(sheet->abbreviationWarnings(english),
              (QStringList{QStringLiteral("This abbreviation is in conflict with the abbreviation \u201ca\u201d. Change "
                                          "the trigger type in the settings or use another abbreviation."),
                           QStringLiteral("The symbol \u201c:\u201d cannot be used for an abbreviation.")}));
    sheet->setAbbreviation(QStringLiteral("xy")); // a trashed snippet expands nothing
    EXPECT_TRUE(sheet->abbreviationWarnings(english).isEmpty());
    // Waiting for a delimiter removes the conflict: ab still begins with a, but a no longer
    // expands in the middle of it.
    triggerType(Quillet::AbbreviationTriggerType::delimiterKey);
    sheet->setAbbreviation(QStringLiteral("ab"));
    EXPECT_TRUE(sheet->abbreviationWarnings(english).isEmpty());
    EXPECT_EQ(sheet->save(), SnippetSettingsModel::SaveResult::Saved); // warnings never block
    EXPECT_EQ(edited->abbreviation(), QStringLiteral("ab"));
}

TEST_F(SnippetSettingsTest, saveWritesTitleAndTypeAndAsksTheListToFollowTheSnippet)
{
    JtSnippet* s = snippet(QStringLiteral("Dear Sir"));
    s->setTitleIsCustom(true);
    s->setTitle(QStringLiteral("Letter"));
    navigation->setSelectedSnippets({s});
    auto sheet = sheetFor(s);
    EXPECT_EQ(sheet->title(), QStringLiteral("Letter"));
    // An empty title means going back to the generated one, so after the save the title is no
    // longer custom.
    sheet->setTitle(QString());
    sheet->setType(SnippetType::code);
    EXPECT_TRUE(sheet->typeWillChange());
    // Sorted by type, a snippet whose type changes moves to another place in the list, which is
    // why the list is asked to scroll to it.
    settings->setSnippetsSortOption(Quillet::SnippetSortOption::type);
    ASSERT_EQ(sheet->save(), SnippetSettingsModel::SaveResult::Saved);
    EXPECT_FALSE(s->titleIsCustom());
    EXPECT_EQ(s->title(), s->generatedTitle());
    EXPECT_EQ(s->formatted(), SnippetType::code);
    EXPECT_EQ(snippetList.scrollToNextSelection(), s);

    // The old request is taken away first; otherwise the check at the end would find it and not
    // the absence of a new one.
    snippetList.setScrollToNextSelection(nullptr);
    settings->setSnippetsSortOption(Quillet::SnippetSortOption::creationDate);
    auto again = sheetFor(s);
    // Three spaces are not an empty title: they are stored untrimmed and count as custom.
    again->setTitle(QStringLiteral("   "));
    ASSERT_EQ(again->save(), SnippetSettingsModel::SaveResult::Saved);
    EXPECT_TRUE(s->titleIsCustom());
    EXPECT_EQ(s->title(), QStringLiteral("   "));
    EXPECT_EQ(snippetList.scrollToNextSelection(), nullptr);
}

TEST_F(SnippetSettingsTest, aSnippetDeletedMeanwhileIsNotWrittenAndAMissingDateIsUnknown)
{
    JtSnippet* s = snippet(QStringLiteral("text"));
    s->setCreationDate(std::nullopt);
    s->setModifiedDate(std::nullopt);
    auto sheet = sheetFor(s);
    EXPECT_EQ(sheet->creationDateText(english), QStringLiteral("Unknown"));
    EXPECT_FALSE(sheet->modificationDateText(english)); // two missing dates are equal
    // The date is set on the snippet after the sheet was loaded, and the sheet's text follows it.
    s->setModifiedDate(now());
    EXPECT_TRUE(sheet->modificationDateText(english));

    sheet->setTitle(QStringLiteral("renamed"));
    context->deleteObject(s);
    EXPECT_EQ(sheet->save(), SnippetSettingsModel::SaveResult::SnippetGone);
}

// Save on a snippet deleted meanwhile says so over the editor and closes the sheet at once, so
// that a quit closing the sheet meanwhile finds nothing waiting on it.
TEST_F(SnippetSettingsTest, saveOnADeletedSnippetClosesTheSheetAndTellsTheWindow)
{
    JtSnippet* s = snippet(QStringLiteral("text"));
    QWidget window;
    window.show();
    // The view deletes itself on closing, and the guarded pointer turns null then, which is how
    // the test sees that it is gone.
    const QPointer<Quillet::SnippetSettingsView> view = new Quillet::SnippetSettingsView(services(), s, &window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    context->deleteObject(s);
    // With the view as context the call is dropped if the view is destroyed first. If save ran an
    // event loop of its own to wait for an answer, this would close the sheet in the middle of it.
    QTimer::singleShot(0, view, [view] { view->close(); }); // the quit closes the open sheets
    view->save();
    // Outside a running event loop a deferred deletion stays queued, so the test delivers it
    // itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    // The message belongs to the window and not to the sheet; as a child of the sheet it would
    // have been deleted along with it.
    const QList<QMessageBox*> alerts = window.findChildren<QMessageBox*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->text(), QStringLiteral("The snippet was deleted meanwhile; the changes cannot be saved."));
}

TEST_F(SnippetSettingsTest, aRefusedAbbreviationIsExplainedAndOkFlashesTheField)
{
    JtSnippet* s = snippet(QStringLiteral("text"));
    Quillet::SnippetSettingsView view(services(), s, nullptr);
    view.show();
    view.abbreviationField()->setFocus();
    QTest::keyClicks(view.abbreviationField(), QStringLiteral("a b"));
    // Moves the focus away, so that finding it in the abbreviation field at the end proves that
    // the sheet put it back.
    view.titleField()->setFocus();
    view.save();
    QMessageBox* alert = view.errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Abbreviation Error"));
    EXPECT_EQ(alert->text(), QStringLiteral("The abbreviation contains one or more illegal characters."));
    EXPECT_TRUE(view.isVisible());
    // The field is red at once, plain after 0.2 seconds, red again after 0.4 and plain after 0.6.
    // The test clock moves these steps, so no real time passes.
    alert->buttons().first()->click();
    EXPECT_TRUE(view.model().abbreviationModel().abbreviationIsRed());
    clock->advance(0.2);
    EXPECT_FALSE(view.model().abbreviationModel().abbreviationIsRed());
    clock->advance(0.2);
    EXPECT_TRUE(view.model().abbreviationModel().abbreviationIsRed());
    clock->advance(0.2);
    EXPECT_FALSE(view.model().abbreviationModel().abbreviationIsRed());
    EXPECT_EQ(view.abbreviationField()->text(), QStringLiteral("a b"));
    // Asks the sheet for its own focus widget, which has an answer even when the window is not the
    // active one.
    EXPECT_EQ(view.focusWidget(), view.abbreviationField());
    EXPECT_EQ(s->abbreviation(), QString());
}

TEST_F(SnippetSettingsTest, theSheetShowsTheTypeWarningTheDisabledNoticeAndItsPictures)
{
    JtSnippet* s = snippet(QStringLiteral("Kind regards"));
    s->setTitle(QStringLiteral("Signature"));
    // The percent sign is reserved, and it accounts for the single warning expected below.
    s->setAbbreviation(QStringLiteral("sig%"));
    s->setUseCount(1234);
    settings->setAbbreviationsEnabled(false);
    for (const auto& [palette, name] : {std::pair{QuilletTest::lightPalette(), "snippet-settings-sheet"},
                                        std::pair{QuilletTest::darkPalette(), "snippet-settings-sheet-dark"}}) {
        Quillet::SnippetSettingsView view(services(), s, nullptr);
        view.setPalette(palette);
        view.show();
        EXPECT_EQ(view.titleField()->text(), QStringLiteral("Signature"));
        EXPECT_EQ(view.shownWarnings().size(), 1);
        EXPECT_TRUE(view.enableAbbreviations()->isVisible());
        view.typePicker()->setCurrentIndex(1);
        // As for any change made by code, activated has to be sent by hand. Back at index 0, the
        // snippet's own type, the warning goes away; nothing is saved, so the second palette
        // starts from the same snippet.
        emit view.typePicker()->activated(1);
        EXPECT_TRUE(view.typeWarning()->isVisible());
        view.adjustSize();
        QuilletTest::savePicture(view, QString::fromLatin1(name));
        const QStringList problems = QuilletTest::accessibleProblems(view);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        view.typePicker()->setCurrentIndex(0);
        emit view.typePicker()->activated(0);
        EXPECT_FALSE(view.typeWarning()->isVisible());
    }
    Quillet::SnippetSettingsView view(services(), s, nullptr);
    view.show();
    // The click both turns the shared setting on and hides the notice in the open sheet.
    view.enableAbbreviations()->click();
    EXPECT_TRUE(settings->abbreviationsEnabled());
    EXPECT_FALSE(view.enableAbbreviations()->isVisible());
}

} // namespace
