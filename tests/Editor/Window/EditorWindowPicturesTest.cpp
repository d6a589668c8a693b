// The whole editor window, put together as the program does, over a small library: pictures in
// the light and the dark palette, and what they must show.
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "tests/Editor/EditorSamples.h"
#include "tests/Editor/List/SnippetsListFixture.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTest>

using namespace Quillet;

namespace {

QByteArray pngOf(const QColor& color, const QColor& stripe)
{
    QImage image(240, 160, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the whole area is filled before the stripe is painted
    // over rows 60 to 99.
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 60, 240, 40), stripe);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the library and the selection first and the window after them, so the window opens on
// data that is already there. The panel, the window and its parts share the base fixture's models,
// which therefore have to outlive them.
class EditorWindowPictures : public QuilletTest::SnippetsListFixture {
protected:
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        // Sets the default locale of the whole process so that the pictures do not depend on the
        // machine's settings; TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The letter's macros show as tokens, as in the program.
        macros = std::make_unique<LibraryMacroSupport>(*controller, JtSnippetMacroInterpreter::shared());
        macros->install();
        fixedEntries();
        work = folder(QStringLiteral("Work"));
        work->setSort(0);
        folder(QStringLiteral("Recipes"))->setSort(1);
        folder(QStringLiteral("Letters"))->setSort(2);

        JtSnippet* greeting =
            titled(QStringLiteral("Greeting"), QStringLiteral("Hello, and welcome aboard!"), work);
        greeting->setAbbreviation(QStringLiteral("hi;"));
        letter = snippet(QString(), SnippetType::formatted);
        letter->setAttributedStringTextWithAttachmetns(QuilletTest::formattedSample());
        letter->setTitleIsCustom(true);
        letter->setTitle(QStringLiteral("Order letter"));
        letter->setAbbreviation(QStringLiteral("ord;"));
        letter->setCategory(work);
        JtSnippet* pictures = snippet(QString(), SnippetType::image);
        pictures->setTitleIsCustom(true);
        pictures->setTitle(QStringLiteral("Logos"));
        pictures->addImage(pngOf(QColor(40, 120, 200), QColor(250, 200, 40)), QStringLiteral("public.png"));
        pictures->addImage(pngOf(QColor(60, 160, 90), Qt::white), QStringLiteral("public.png"));
        pictures->setCategory(work);
        ASSERT_TRUE(controller->save());
        clock->advance(0.3);

        // The folder is selected before the snippet in it, and both before the window exists, so
        // the first picture needs no clicks.
        navigation->setSelectedCategory(work);
        navigation->setSelectedSnippets({letter});

        panel = std::make_unique<JtSnippetEditorTextPanel>(*new JtSnippetEditorTextView);
        // The window gets the panel and the models by reference, which is why TearDown destroys it
        // before the panel.
        window = std::make_unique<SnippetEditorMainView>(SnippetEditorMainView::Services{
            *navigation, sheets, *settings, *controller, *panel, [](const Platform::AttributedString&) {}});
        parts = new SnippetEditorWindowParts(
            {*controller, *navigation, sheets, snippetList, *settings, files.standard(),
             [this]() -> SnippetSearchIndex& { return searchIndex(); }, pasteboard, [] {}},
            *window);
        window->show();
        // The grabs need a window that is on screen. A failed ASSERT in SetUp makes GoogleTest
        // skip the test body, so no test runs with a half-made window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void TearDown() override
    {
        // The palette belongs to the application, not to the window, so a dark one left here would
        // colour the tests that follow.
        QApplication::setPalette(QPalette());
        window.reset();
        panel.reset();
        // The interpreter is shared by the whole process, so what install() set up is taken back
        // before the base fixture is torn down.
        LibraryMacroSupport::uninstall();
        QLocale::setDefault(QLocale::c());
        SnippetsListFixture::TearDown();
    }
    void settle()
    {
        // Each round fires the timers due, waits for work they gave to the thread pool, and then
        // delivers the events posted by it. Those events can start new timers, hence five rounds,
        // which move the clock by 0.5 s in all.
        for (int i = 0; i < 5; ++i) {
            clock->advance(0.1);
            QThreadPool::globalInstance()->waitForDone();
            QApplication::processEvents();
        }
    }

    Platform::FakePasteboard pasteboard;
    std::unique_ptr<LibraryMacroSupport> macros;
    JtCategory* work = nullptr;
    JtSnippet* letter = nullptr;
    std::unique_ptr<JtSnippetEditorTextPanel> panel;
    std::unique_ptr<SnippetEditorMainView> window;
    // Built on the window, so it must not be used once TearDown has reset that window.
    SnippetEditorWindowParts* parts = nullptr;
};

} // namespace

TEST_F(EditorWindowPictures, showsTheSelectedFolderItsSnippetsAndTheSelectedTextInBothPalettes)
{
    SnippetsListView* list = parts->list();
    ASSERT_TRUE(list);
    EXPECT_EQ(titles(list->model()).size(), 3);
    const QModelIndexList selected = list->listView().selectionModel()->selectedIndexes();
    // Stops the test here if the count is wrong, since first() must not be called on an empty
    // list.
    ASSERT_EQ(selected.size(), 1);
    // The view knows only rows, so the row is turned back into a snippet through the list's model.
    EXPECT_EQ(list->model().snippetAt(selected.first().row()), letter);
    EXPECT_TRUE(panel->view().toPlainText().startsWith(QStringLiteral("Dear ")));
    QuilletTest::savePicture(*window, QStringLiteral("editor-window-library"));

    // The selected row in the list and the text of the detail follow the palette.
    QApplication::setPalette(QuilletTest::darkPalette());
    settle();
    const QImage dark = window->grab().toImage();
    // Despite its name this point is near the bottom left corner of the list: 20 in from the left
    // and 10 up from the lowest row of pixels, in the window's coordinates.
    const QPoint listCentre = list->listView().viewport()->mapTo(
        window.get(), list->listView().viewport()->rect().bottomLeft() + QPoint(20, -10));
    // The grabbed image is in device pixels, so the point is scaled: at a ratio of 2, (30, 400)
    // becomes (60, 800). qGray runs from 0 for black to 255 for white, so below 100 counts as
    // dark.
    EXPECT_LT(qGray(dark.pixel(listCentre * dark.devicePixelRatio())), 100) << "the list stayed light";
    QuilletTest::savePicture(*window, QStringLiteral("editor-window-library-dark"));
}
