/*
 * Shows snippet files in the real preview window and renders thumbnails from the same kind of
 * file. Each window test writes a file, shows it, waits until the window is exposed and then asks
 * the widgets for their text, visibility and focus. The clock and the application palette are
 * shared by the whole process, so the fixture sets both before a test and puts the light palette
 * back after it. Some tests also save pictures for a person to look at; what those pictures show
 * is not compared here.
 */
#include "Glancer/PreviewThumbnail.h"
#include "Glancer/PreviewViewController.h"
#include "GlancerSamples.h"

#include "Platform/ManualClock.h"
#include "Platform/Symbols/Contrast.h"
#include "Quillet/Macros/MacroType.h"
#include "tests/support/WidgetPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Quillet;
using namespace QuilletTest;

namespace {

// Draws in memory and returns the encoded PNG, so the picture in the snippet needs no file on
// disk.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    // The ellipse is inset by a quarter on each side: a 48 by 32 picture gets insets of 12 and 8,
    // which leaves about 24 by 16 in the middle.
    painter.drawEllipse(image.rect().adjusted(size.width() / 4, size.height() / 4, -size.width() / 4, -size.height() / 4));
    // The painter has to let go of the image before the image is encoded.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A formatted snippet with every kind of token, a picture and a highlight.
QByteArray richText()
{
    // The text field comes first on purpose: the tool tip test takes the first token of this text
    // and expects the help of a text field. Adding or removing a macro here also changes the count
    // of 8 placeholders that the light and dark test expects.
    Platform::AttributedString text(QStringLiteral("Dear %textfield:name=Customer:default=:textfield%,\n"));
    Platform::TextAttributes bold;
    bold.setBold(true);
    text.append(QStringLiteral("thanks"), bold);
    text.append(QStringLiteral(" for the order of %date:dateLength=long:timeLength=none:date%. "
                               "%options:name=Delivery:default=0:name0=post:name1=van:options% "
                               "%snippet:abbreviation=sig;:snippet%\n"),
                {});
    Platform::TextAttributes red;
    red.setForegroundColor(QColor(200, 30, 30));
    text.append(QStringLiteral("Press %specialKey:value=return:specialKey% then paste %clipboard%\n"), red);
    text.append(Platform::AttributedString::fromAttachment(
        Platform::TextAttachment::image(QStringLiteral("dot.png"), pngOf({48, 32}, QColor(40, 120, 200)))));
    // The black is set explicitly, unlike the runs above that carry no colour. The dark palette
    // test reads the colour of this last run, so it has to stay at the end of the text.
    Platform::TextAttributes black;
    black.setForegroundColor(Qt::black);
    text.append(QStringLiteral("\nBest, %cursor%\nWritten in black, which a dark window lightens"), black);
    return Platform::RtfdArchive::write(text).value();
}

class PreviewWindowTest : public testing::Test {
protected:
    PreviewWindowTest()
    {
        // A fixed time keeps the label of the date token, and so the saved pictures, the same from
        // run to run.
        clock->setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
        QApplication::setPalette(lightPalette());
    }
    // The palette belongs to the application and not to the window, so a test that turned it dark
    // would otherwise pass that on to the next one.
    ~PreviewWindowTest() override { QApplication::setPalette(lightPalette()); }

    QString file(const QString& name, const QByteArray& bytes) { return writeFile(folder, name, bytes); }
    QString richFile()
    {
        return file(QStringLiteral("Order reply.quillet"),
                    snippetRecord(QStringLiteral("Order reply"), QStringLiteral("ordr;"), richText()).toXml());
    }
    QString plainFile()
    {
        return file(QStringLiteral("Address.quillet"),
                    snippetRecord(QStringLiteral("Address"), QStringLiteral("addr;"),
                                  rtfdOf(QStringLiteral("Quillet Ltd.\n12 Harbour Road\nPort Wyn")))
                        .toBinary());
    }
    // May be called again in one test to replace the file in the same window. A failed ASSERT
    // leaves only this helper, and it needs a function that returns void.
    void show(const QString& path)
    {
        window.showSnippetFile(path);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Where the first token of the text stands, in viewport coordinates.
    QPoint firstTokenCentre() const
    {
        // A token takes up one object replacement character, U+FFFC, in the plain text. Pictures
        // use the same character, so the text must have a token before its first picture.
        QTextDocument* document = window.snippetTextView()->document();
        const int position = int(document->toPlainText().indexOf(QChar(0xFFFC)));
        // Text lines count from the start of their block, so the block's position is taken off the
        // document position.
        const QTextBlock block = document->findBlock(position);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        // The middle between the left and right edge of the character: edges at 40 and 100 give
        // 70.
        const qreal x = (line.cursorToX(position - block.position()) + line.cursorToX(position - block.position() + 1)) / 2;
        // These are document coordinates. They match the viewport only while the text is not
        // scrolled.
        return (block.layout()->position() + QPointF(x, line.y() + line.height() / 2)).toPoint();
    }

    // Stands first so that the manual clock is in place before the reader and the window are
    // built, and until both are gone.
    Platform::ScopedManualClock clock;
    QTemporaryDir folder;
    SnippetFilePreviewReader reader{displayOnlyInterpreter()};
    PreviewViewController window{reader};
};

} // namespace

TEST_F(PreviewWindowTest, showsTheSnippetWithTokensInLightAndDark)
{
    show(plainFile());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Address.quillet"));
    EXPECT_TRUE(window.stackView()->isVisible());
    EXPECT_FALSE(window.failureView()->isVisible());
    EXPECT_EQ(window.titleTextField()->text(), QStringLiteral("Address"));
    EXPECT_EQ(window.abbreviationButton()->text(), QStringLiteral("addr;"));
    EXPECT_TRUE(window.snippetTextView()->hasFocus());
    savePicture(window, QStringLiteral("glancer-preview-plain"));

    show(richFile());
    EXPECT_EQ(window.snippetTextView()->document()->toPlainText().count(QChar(0xFFFC)), 8); // 7 tokens, 1 picture
    savePicture(window, QStringLiteral("glancer-preview-tokens"));
    QApplication::setPalette(darkPalette());
    QApplication::processEvents(); // the palette reaches the widgets through posted events
    EXPECT_EQ(window.snippetTextView()->palette().color(QPalette::Base), darkPalette().color(QPalette::Base));
    // Black text is shown readable on the dark text background.
    QTextCursor last(window.snippetTextView()->document());
    // A cursor's character format is that of the character before it, so at the end it belongs to
    // the last, explicitly black line.
    last.movePosition(QTextCursor::End);
    // Asks only for enough contrast and not for one exact colour, so the way the text is lightened
    // may change.
    EXPECT_GE(Platform::Contrast::ratio(last.charFormat().foreground().color(), darkPalette().color(QPalette::Base)),
              Platform::Contrast::textMinimum);
    savePicture(window, QStringLiteral("glancer-preview-tokens-dark"));
}

TEST_F(PreviewWindowTest, tokensTellWhatTheyDoAsToolTips)
{
    show(richFile());
    // The point is worked out from the layout, so it stays on the token when fonts differ between
    // machines.
    EXPECT_EQ(window.tokenToolTip(firstTokenCentre()), helpText(MacroType::textField));
    EXPECT_EQ(window.tokenToolTip(QPoint(2, 2)), QString()); // on "Dear"
    EXPECT_EQ(window.snippetTextView()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(PreviewWindowTest, aMissingAbbreviationHidesTheButtonAndAnEmptyOneShowsIt)
{
    // An empty string means the entry is there but blank; in the second file nullopt leaves the
    // entry out. The order matters, since the button has to be visible before the second file can
    // be seen to hide it.
    show(file(QStringLiteral("a.quillet"), snippetRecord(QStringLiteral("A"), QString(), rtfdOf(QStringLiteral("x"))).toXml()));
    EXPECT_TRUE(window.abbreviationButton()->isVisible());
    EXPECT_EQ(window.abbreviationButton()->text(), QString());
    show(file(QStringLiteral("b.quillet"), snippetRecord(std::nullopt, std::nullopt, rtfdOf(QStringLiteral("x"))).toXml()));
    EXPECT_FALSE(window.abbreviationButton()->isVisible());
    EXPECT_EQ(window.titleTextField()->text(), QString());
}

TEST_F(PreviewWindowTest, aFileThatCannotBeShownSaysWhyAndAGoodOneShowsAgain)
{
    // The text ends right after a key, with no value and three elements still open, so the XML
    // reader itself fails.
    show(file(QStringLiteral("Broken.quillet"), QByteArray("<?xml version=\"1.0\"?><plist><dict><key>title</key>")));
    EXPECT_FALSE(window.stackView()->isVisible());
    EXPECT_TRUE(window.failureView()->isVisible());
    EXPECT_EQ(window.failureReason()->text(), QStringLiteral("This is not a snippet file: The property list cannot be read."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Broken.quillet"));
    savePicture(window, QStringLiteral("glancer-preview-error"));

    // The same window must come back from the failure view, so both views are checked in both
    // directions.
    show(plainFile());
    EXPECT_TRUE(window.stackView()->isVisible());
    EXPECT_FALSE(window.failureView()->isVisible());
}

TEST_F(PreviewWindowTest, escapeClosesTheWindow)
{
    show(plainFile());
    // The window is made active first, so that the key press arrives under the same conditions as
    // a user's.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The key goes to the text view, which holds the focus after showing. This proves that the
    // view does not swallow Escape before the window can act on it.
    QTest::keyClick(window.snippetTextView(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PreviewWindowTest, thumbnailsOfAPlainAndARichSnippet)
{
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    for (const auto& [name, path] : {std::pair{QStringLiteral("glancer-thumbnail-plain"), plainFile()},
                                     std::pair{QStringLiteral("glancer-thumbnail-rich"), richFile()}}) {
        // Thumbnails are rendered from the parsed preview, so the window plays no part in this
        // test.
        const auto preview = reader.read(path);
        ASSERT_TRUE(preview.ok());
        for (const int size : {128, 256}) {
            const QImage image = PreviewThumbnail::render(*preview, size);
            EXPECT_EQ(image.size(), QSize(size, size));
            // The page is drawn: its centre is no longer transparent.
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
            // Both sizes are checked, but only the larger is saved, which gives one picture for
            // each snippet.
            if (size == 256) {
                EXPECT_TRUE(image.save(QDir(QStringLiteral(QUILLET_PICTURES_DIR)).filePath(name + QStringLiteral(".png"))));
            }
        }
    }
}
