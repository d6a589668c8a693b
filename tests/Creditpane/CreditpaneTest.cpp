// The about window: the application information with its fallbacks, the icon credit and rate
// links, one window however often it is asked for, the document windows, and both faces.
#include "Creditpane/AboutWindow.h"
#include "Creditpane/CreditpaneBundle.h"
#include "Creditpane/CreditpaneModel.h"
#include "Creditpane/FaceChange.h"
#include "Platform/ManualClock.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace Creditpane;

namespace {

TEST(CreditpaneBundleTest, everyValueFallsBackWhenAbsentOrNotText)
{
    // Holds the two dictionaries given to a Bundle, followed by the five values expected from it.
    // The localized dictionary is looked at before info.
    struct Row {
        const char* name;
        QVariantMap info;
        QVariantMap localized;
        QString appName, displayName, version, build, copyright;
    };
    const QVariantMap full{{"CFBundleName", "Quillet"},
                           {"CFBundleDisplayName", "Quillet Display"},
                           {"CFBundleShortVersionString", "2.1"},
                           {"CFBundleVersion", "77"},
                           {"NSHumanReadableCopyright", "© 2026 Us"}};
    // A value that is not text counts as absent. In "localised first" the display name 5 gives way
    // to "Quillet Display" from info, and in "no display name" the build number 77 is a number and
    // reads as "0". A missing display name takes the app name, but not the other way round: "only
    // a display name" still has "App Name" as its app name.
    const Row rows[] = {
        {"empty", {}, {}, "App Name", "App Name", "1.0", "0", "© 20xx Developer Name"},
        {"full", full, {}, "Quillet", "Quillet Display", "2.1", "77", "© 2026 Us"},
        {"localised first", full, {{"CFBundleName", "Quillette"}, {"CFBundleDisplayName", 5}}, "Quillette",
         "Quillet Display", "2.1", "77", "© 2026 Us"},
        {"no display name", {{"CFBundleName", "Quillet"}, {"CFBundleVersion", 77}}, {}, "Quillet", "Quillet", "1.0",
         "0", "© 20xx Developer Name"},
        {"only a display name", {{"CFBundleDisplayName", "Shown"}}, {}, "App Name", "Shown", "1.0", "0",
         "© 20xx Developer Name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bundle bundle(row.info, row.localized);
        EXPECT_EQ(bundle.appName(), row.appName);
        EXPECT_EQ(bundle.displayName(), row.displayName);
        EXPECT_EQ(bundle.appVersion(), row.version);
        EXPECT_EQ(bundle.buildNumber(), row.build);
        EXPECT_EQ(bundle.copyright(), row.copyright);
    }
    // Even without any information the identifier is not empty, so code that builds on it needs no
    // case of its own.
    EXPECT_FALSE(Bundle({}).bundleID().isEmpty());
    // The nested dictionaries are all present but the list of files is empty. That must give no
    // file name, not an access to an entry that does not exist.
    EXPECT_FALSE(Bundle({{"CFBundleIcons", QVariantMap{{"CFBundlePrimaryIcon", QVariantMap{{"CFBundleIconFiles", QVariantList{}}}}}}})
                     .iconFileName());
    // A broken resource reads as an empty dictionary, not as a failure.
    EXPECT_EQ(Bundle::fromJson("{not json", QStringLiteral("en")).appVersion(), QStringLiteral("1.0"));
    // The entry for the requested language wins over the top level, so "de" gives "Qd" although
    // "Q" is there too.
    EXPECT_EQ(Bundle::fromJson(R"({"CFBundleName":"Q","localized":{"de":{"CFBundleName":"Qd"}}})", QStringLiteral("de"))
                  .appName(),
              QStringLiteral("Qd"));
}

TEST(CreditpaneModelTest, theIconCreditAndTheRateLinksFollowTheirSettings)
{
    struct Row {
        const char* name;
        std::optional<QString> creator;
        std::optional<QUrl> url;
        bool shown;
        bool link;
    };
    // The name decides whether the credit is shown, and the address merely turns it into a link.
    // An address without a name therefore shows nothing.
    const Row rows[] = {
        {"neither", std::nullopt, std::nullopt, false, false},
        {"only an address", std::nullopt, QUrl(QStringLiteral("https://example.org/ann")), false, false},
        {"only a name", QStringLiteral("Ann"), std::nullopt, true, false},
        {"both", QStringLiteral("Ann"), QUrl(QStringLiteral("https://example.org/ann")), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CreditpaneModel::Settings settings;
        settings.appIconCreator = row.creator;
        settings.appIconCreatorURL = row.url;
        const CreditpaneModel::IconCredit credit = CreditpaneModel(settings).iconCredit();
        EXPECT_EQ(credit.shown, row.shown);
        EXPECT_EQ(!credit.link.isEmpty(), row.link);
        if (row.shown)
            EXPECT_EQ(credit.text, QStringLiteral("The app icon has been designed by Ann."));
    }

    const QUrl store(QStringLiteral("https://store.example.org"));
    // The blank, slash, question mark and hash of the id are percent-encoded, so "12 34/?#"
    // becomes "12%2034%2F%3F%23". Left as they are, the slash would split the path and the
    // question mark would begin the query too early.
    EXPECT_EQ(CreditpaneModel::storeReviewURL(store, QStringLiteral("12 34/?#")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://store.example.org/app/id12%2034%2F%3F%23?action=write-review"));
    EXPECT_FALSE(CreditpaneModel::storeReviewURL(store, QString()).isValid()); // empty is absent
    EXPECT_FALSE(CreditpaneModel::storeReviewURL(store, std::nullopt).isValid());
    EXPECT_FALSE(CreditpaneModel::storeReviewURL(QUrl(), QStringLiteral("1")).isValid());
    // The links need the store's address as well as the switch: with the switch and the id alone
    // they stay hidden, the address brings them out, and turning the switch off hides them again.
    // The settings are passed in on construction, so a new model is made for each check.
    CreditpaneModel::Settings rated;
    rated.showAppStoreRateButton = true;
    rated.appStoreID = QStringLiteral("1");
    EXPECT_FALSE(CreditpaneModel(rated).rateLinksShown()); // no store
    rated.storePageURL = store;
    EXPECT_TRUE(CreditpaneModel(rated).rateLinksShown());
    rated.showAppStoreRateButton = false;
    EXPECT_FALSE(CreditpaneModel(rated).rateLinksShown());
}

// Gives each test a model with its own documents folder and a clock that moves by hand. That clock
// drives the delays dispatched by the program; Qt's property animations run on real time, so tests
// pause them or take them to their end.
class AboutWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the model is made, so that whatever the model schedules lands on this clock.
        Platform::Dispatch::setClock(&clock);
        settings.appIconCreator = QStringLiteral("Ann");
        settings.extraInfo = QStringLiteral("Made on a rainy day.");
        model = std::make_unique<CreditpaneModel>(settings);
        model->setDocumentsFolder(documents.path());
    }
    void writeDocument(const QString& name, const QByteArray& rtf)
    {
        // The model turns the title into a file path, so a test names a document as the window
        // does and need not know the file's name.
        QFile file(model->documentPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
    }

    void TearDown() override
    {
        // The model goes while its clock is still in place. The shared pointer is reset
        // afterwards, as it would otherwise outlast the clock that belongs to this object.
        model.reset();
        Platform::Dispatch::setClock(nullptr);
    }
    AboutWindow* shownWindow()
    {
        model->showWindow();
        AboutWindow* window = model->aboutBoxWindow();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. If the
        // window is not exposed, the test is marked as failed and still runs on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // The icon faded in and grown, as it rests.
    void iconAtRest(AboutWindow* window)
    {
        // The delayed step has to run first, since it starts the animation. Finishing before the
        // clock has moved would find no entrance to finish.
        clock.advance(CreditpaneModel::iconEntranceDelay);
        window->finishAnimations();
    }

    Platform::ManualClock clock;
    QTemporaryDir documents;
    CreditpaneModel::Settings settings;
    std::unique_ptr<CreditpaneModel> model;
};

TEST_F(AboutWindowTest, aboutTwiceShowsOneWindowAndAMissingDocumentGivesAnEmptyArea)
{
    // The first document is real RTF with a bold word, of which the text area must keep the words
    // without the markup. The second is no RTF at all and has to leave the area empty instead of
    // showing its raw text.
    writeDocument(QStringLiteral("License Agreement"), R"({\rtf1\ansi Use it {\b well}.\par})");
    writeDocument(QStringLiteral("Acknowledgments"), "not rtf at all");
    model->showWindow();
    AboutWindow* first = model->aboutBoxWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    first->close();
    model->showWindow();
    // The same pointer after closing and asking again: the window is hidden by a close and reused,
    // not built anew.
    EXPECT_EQ(model->aboutBoxWindow(), first);
    EXPECT_TRUE(first->isVisible());
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Counts visible top-level widgets by object name, which would also reveal a second window
    // that the model itself no longer knows of.
    EXPECT_EQ(std::count_if(windows.cbegin(), windows.cend(),
                            [](QWidget* w) { return w->objectName() == QLatin1String("About") && w->isVisible(); }),
              1);
    EXPECT_GE(first->width(), 750);
    EXPECT_EQ(first->licenseWindow()->textArea()->toPlainText().trimmed(), QStringLiteral("Use it well."));
    DocumentWindow* acknowledgments = first->acknowledgmentsWindow();
    EXPECT_TRUE(acknowledgments->textArea()->toPlainText().isEmpty());
    acknowledgments->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(acknowledgments));
    EXPECT_GE(acknowledgments->textArea()->width(), 600);
    EXPECT_GE(acknowledgments->textArea()->height(), 300);
    EXPECT_EQ(acknowledgments->windowTitle(), QStringLiteral("Acknowledgments"));

    // No documents folder at all: the windows still open, empty.
    CreditpaneModel bare(settings);
    bare.setDocumentsFolder(documents.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(bare.aboutBoxWindow()->licenseWindow()->textArea()->toPlainText().isEmpty());
}

TEST_F(AboutWindowTest, aClickOnTheIconTurnsToTheDeveloperAndBackAndPicturesOfBothFaces)
{
    // Not installed, the program's icon comes from its window icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillet/org.quillet.Quillet.svg")));
    AboutWindow* window = shownWindow();
    // Brought to rest before the first picture, which would otherwise catch the icon still faded
    // out.
    iconAtRest(window);
    // Remembered as text, because the same label shows the developer's name after the click.
    const QString appTitle = window->titleLabel()->text();
    EXPECT_TRUE(window->applicationButtons()->isVisible());
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("iconCredit")));
    QuilletTest::savePicture(*window, QStringLiteral("about-application"));
    QTest::mouseClick(window->iconColumn(), Qt::LeftButton);
    window->finishAnimations(); // the pictures show each face at rest
    EXPECT_TRUE(model->showAboutDeveloper());
    EXPECT_EQ(window->titleLabel()->text(), model->developerName());
    // The two names change places: the developer moves up into the title and the program's name
    // ends the second line.
    EXPECT_TRUE(window->subtitleLabel()->text().endsWith(appTitle));
    EXPECT_FALSE(window->applicationButtons()->isVisible());
    QuilletTest::savePicture(*window, QStringLiteral("about-developer"));
    window->setPalette(QuilletTest::darkPalette());
    // Lets the events that follow the new palette be handled before the picture is taken.
    QCoreApplication::processEvents();
    QuilletTest::savePicture(*window, QStringLiteral("about-developer-dark"));
    // The icon column takes the focus so that the key reaches it; Space must turn the face just as
    // a click does.
    window->iconColumn()->setFocus();
    QTest::keyClick(window->iconColumn(), Qt::Key_Space);
    window->finishAnimations();
    EXPECT_FALSE(model->showAboutDeveloper());
    EXPECT_EQ(window->titleLabel()->text(), appTitle);
    EXPECT_TRUE(window->applicationButtons()->isVisible());
    QuilletTest::savePicture(*window, QStringLiteral("about-application-dark"));
}

TEST_F(AboutWindowTest, theIconFadesInAndGrowsAQuarterSecondAfterTheWindowFirstShowsAndStays)
{
    AboutWindow* window = shownWindow();
    AboutImage* image = window->image();
    EXPECT_FALSE(model->iconVisible());
    EXPECT_EQ(image->imageOpacity(), 0.0);
    EXPECT_EQ(image->imageRect().width(), 190);
    // The two steps meet the delay from both sides: a hundredth of a second before it nothing has
    // happened, and exactly at it the icon becomes visible.
    clock.advance(CreditpaneModel::iconEntranceDelay - 0.01);
    EXPECT_FALSE(model->iconVisible());
    clock.advance(0.01);
    EXPECT_TRUE(model->iconVisible());
    QPropertyAnimation* entrance = window->iconEntrance();
    ASSERT_EQ(entrance->state(), QAbstractAnimation::Running);
    EXPECT_EQ(entrance->duration(), 1400); // the window's ease at a quarter of its speed
    // Paused so that real time cannot move it, then set to 700 of 1400 ms. The bounds around half
    // opacity and between the widths 190 and 210 leave room for the easing curve.
    entrance->pause();
    entrance->setCurrentTime(700);
    EXPECT_GT(image->imageOpacity(), 0.3);
    EXPECT_LT(image->imageOpacity(), 0.7);
    EXPECT_GT(image->imageRect().width(), 190);
    EXPECT_LT(image->imageRect().width(), 210);
    // Closed mid-way: it rests faded in; showing the window again schedules nothing more.
    window->close();
    // Closing does not freeze the icon where it was. The entrance is stopped and its end values
    // are put in place: full opacity and width 210.
    EXPECT_EQ(entrance->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(image->imageOpacity(), 1.0);
    EXPECT_EQ(image->imageRect().width(), 210);
    model->showWindow();
    // No step is waiting on the clock, so the second showing did not queue another entrance.
    EXPECT_EQ(clock.pendingSteps(), 0);
    EXPECT_EQ(image->imageOpacity(), 1.0);

    // A model gone before its step: nothing runs.
    auto gone = std::make_unique<CreditpaneModel>(settings);
    // This schedules the delayed step. The model is destroyed before the clock reaches it, and
    // advancing by 1 s runs past the delay.
    gone->iconColumnShown();
    gone.reset();
    clock.advance(1.0);
}

TEST_F(AboutWindowTest, theFaceTurnsWithTheNamesGlidingAndASecondClickOrClosingMidWayFinishesIt)
{
    AboutWindow* window = shownWindow();
    // The entrance is completed first, so that its growing icon does not mix with the turning of
    // the face.
    iconAtRest(window);
    // Measured in window coordinates before the click, because the label has another text and
    // possibly another size afterwards.
    const QRect titleLine(window->titleLabel()->mapTo(window, QPoint()), window->titleLabel()->size());
    QTest::mouseClick(window->iconColumn(), Qt::LeftButton);
    // The window beneath shows the new face at once; the change is drawn over it.
    EXPECT_EQ(window->titleLabel()->text(), model->developerName());
    // A QPointer turns null when the overlay is destroyed, so the later checks of change test that
    // it is really gone and not just hidden.
    QPointer<FaceChange> change = window->faceChange();
    ASSERT_TRUE(change);
    QPropertyAnimation* clockOfChange = change->animation();
    EXPECT_EQ(clockOfChange->duration(), CreditpaneModel::faceChangeMilliseconds);
    clockOfChange->pause();
    // Taken after the click, when the second line is already laid out for the new face. This is
    // where the program's name is heading.
    const QRect nameLine(window->subtitleLabel()->mapTo(window, QPoint()), window->subtitleLabel()->size());
    clockOfChange->setCurrentTime(0);
    // At time 0 the old name has to lie exactly on the line it had before the click, or the start
    // of the change would show as a jump.
    EXPECT_EQ(change->frame(QStringLiteral("appName")).beforeRect.toRect(), titleLine);
    const QRectF buttonsAtStart = change->frame(QStringLiteral("buttons")).beforeRect;
    clockOfChange->setCurrentTime(CreditpaneModel::faceChangeMilliseconds / 2);
    QuilletTest::savePicture(*window, QStringLiteral("about-turning-to-developer"));
    // A frame holds a part's old and new picture, each with a place and an opacity. Half-way, the
    // program's name has left the title line, has not reached the second one, and both its
    // pictures can be seen.
    const FaceChange::Frame app = change->frame(QStringLiteral("appName"));
    EXPECT_GT(app.beforeRect.top(), titleLine.top()); // on its way down to the second line
    EXPECT_LT(app.beforeRect.top(), nameLine.top());
    EXPECT_GT(app.beforeOpacity, 0.1);
    EXPECT_GT(app.afterOpacity, 0.1);
    const FaceChange::Frame developer = change->frame(QStringLiteral("developerName"));
    EXPECT_LT(developer.afterRect.top(), nameLine.top()); // and the developer's on its way up
    const FaceChange::Frame image = change->frame(QStringLiteral("image"));
    EXPECT_LT(image.beforeRect.width(), 212);
    EXPECT_LT(image.afterRect.width(), 212);
    const FaceChange::Frame description = change->frame(QStringLiteral("description"));
    EXPECT_GT(description.afterRect.left(), description.beforeRect.left()); // comes in from the trailing side
    const FaceChange::Frame buttons = change->frame(QStringLiteral("buttons"));
    EXPECT_GT(buttons.beforeRect.top(), buttonsAtStart.top()); // sinking away

    // A second click mid-way: the running change ends at once and the way back starts.
    QTest::mouseClick(window->iconColumn(), Qt::LeftButton);
    // The first overlay is already destroyed when the click returns. If it lingered, two changes
    // would be drawn over the window together.
    EXPECT_FALSE(change);
    EXPECT_FALSE(model->showAboutDeveloper());
    EXPECT_EQ(window->titleLabel()->text(), Bundle::main().displayName());
    ASSERT_TRUE(window->faceChange());
    change = window->faceChange();
    // Setting the time to the full duration brings the change to its end without waiting for it.
    change->animation()->setCurrentTime(CreditpaneModel::faceChangeMilliseconds);
    EXPECT_FALSE(window->faceChange()); // done: nothing is drawn over the window any more
    // A change that runs out is deleted later, through a posted event. Sending just those events
    // carries the deletion out here, and change becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(change);

    QTest::mouseClick(window->iconColumn(), Qt::LeftButton);
    change = window->faceChange();
    ASSERT_TRUE(change);
    // Paused, the change cannot come to its end by itself, so closing the window must be what
    // finishes it.
    change->animation()->pause();
    window->close();
    EXPECT_FALSE(change);
    // The window is closed, so isVisible() would be false for both rows of buttons. isVisibleTo
    // tells which of them would show if the window did.
    EXPECT_TRUE(window->developerButtons()->isVisibleTo(window));
    EXPECT_FALSE(window->applicationButtons()->isVisibleTo(window));
}

TEST_F(AboutWindowTest, theNamesAndTheIconCreditTakeTheAccentUnderThePointerAndAClickOnTheNamesTurnsTheFace)
{
    AboutWindow* window = shownWindow();
    auto* credit = window->findChild<QLabel*>(QStringLiteral("iconCredit"));
    ASSERT_TRUE(credit);
    // Reads the colour through the label's own foreground role, so the check holds whichever role
    // the label paints its text with.
    const auto shown = [](QLabel* label) { return label->palette().color(label->foregroundRole()); };
    // Sends the enter or leave event straight to the widget, which makes the result independent of
    // where the real pointer is.
    const auto hover = [](QWidget* widget, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
    };
    // Both palettes are tried on the same window, so the second round also shows that the colours
    // follow a palette changed while the window is open.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        window->setPalette(dark ? QuilletTest::darkPalette() : QuilletTest::lightPalette());
        const QColor accent = window->palette().color(QPalette::Highlight);
        EXPECT_EQ(shown(window->titleLabel()), window->palette().color(QPalette::WindowText));
        EXPECT_EQ(shown(credit), window->palette().color(QPalette::PlaceholderText));
        hover(window->titleBlock(), true);
        EXPECT_EQ(shown(window->titleLabel()), accent);
        // rgb() leaves the alpha out, so the second line is compared in two steps: the accent's
        // colour first, then its half opacity with a small tolerance for rounding.
        EXPECT_EQ(shown(window->subtitleLabel()).rgb(), accent.rgb());
        EXPECT_NEAR(shown(window->subtitleLabel()).alphaF(), 0.5, 0.01);
        EXPECT_EQ(shown(credit), window->palette().color(QPalette::PlaceholderText)); // each its own
        hover(window->titleBlock(), false);
        EXPECT_EQ(shown(window->titleLabel()), window->palette().color(QPalette::WindowText));
        hover(credit, true);
        EXPECT_EQ(shown(credit), accent);
        hover(credit, false);
        EXPECT_EQ(shown(credit), window->palette().color(QPalette::PlaceholderText));
    }
    // The second click comes without finishing the first change, so turning back must also work
    // while the face is still on its way.
    QTest::mouseClick(window->titleBlock(), Qt::LeftButton);
    EXPECT_TRUE(model->showAboutDeveloper());
    QTest::mouseClick(window->titleBlock(), Qt::LeftButton);
    EXPECT_FALSE(model->showAboutDeveloper());
}

} // namespace
