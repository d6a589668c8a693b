/*
 * Checks that a snippet's stored archive, its texts, its images, its title and its modified date
 * stay in step when one of them is changed. The tests write through the snippet's setters, let
 * put-off work run by advancing the clock or calling waitForBackgroundWork, and then read the
 * other properties back. The image tests go in both directions: from an archive to the image list,
 * and from the image list to a rebuilt archive. The shared teardown adds a check for off-thread
 * messages to every test here.
 */
#include "LibraryFixture.h"

#include "tests/support/MessageCatcher.h"
#include "tests/support/StderrCapture.h"

#include <QFile>

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class SnippetContentTest : public LibraryFixture {
protected:
    void TearDown() override
    {
        // The base teardown runs first, so messages that it causes are covered by the check below
        // as well.
        LibraryFixture::TearDown();
        // Work handed to a worker carries a guard made where the snippet lives.
        EXPECT_EQ(messages.containing(QuilletTest::offThreadGuard()), QStringList());
    }

    QuilletTest::MessageCatcher messages;

    // Gives 24 bytes: the eight-byte PNG signature and 16 copies of seed. Different seeds give
    // different data, which is how the tests tell one image from another.
    static QByteArray png(char seed) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(16, seed); }

    // Names follow position (i1.png, i2.png and so on), so an image kept at the same place in a
    // longer list keeps both its name and its bytes.
    static QByteArray archiveOfImages(const QList<QByteArray>& images)
    {
        Platform::AttributedString text;
        int i = 0;
        for (const QByteArray& data : images)
            text.append(Platform::AttributedString::fromAttachment(
                Platform::TextAttachment::image(QStringLiteral("i%1.png").arg(++i), data, QStringLiteral("public.png"))));
        return Platform::RtfdArchive::write(text).value();
    }
};

TEST_F(SnippetContentTest, theSameEditorTextTwiceStoresNothingForFormattedButAlwaysForPlainText)
{
    JtSnippet* formatted = snippet(QStringLiteral("one"), SnippetType::formatted);
    JtSnippet* plain = snippet(QStringLiteral("one"));
    const Platform::AttributedString edited(QStringLiteral("two"));
    formatted->setAttributedStringTextWithAttachmetns(edited);
    plain->setAttributedStringTextWithAttachmetns(edited);
    // The step between two identical edits makes a second store visible: a modified date equal to
    // now() was written again, an earlier one was left alone.
    clock->advance(1);
    formatted->setAttributedStringTextWithAttachmetns(edited);
    plain->setAttributedStringTextWithAttachmetns(edited);
    EXPECT_LT(*formatted->modifiedDate(), now());
    EXPECT_EQ(plain->modifiedDate(), now());
    EXPECT_EQ(formatted->plainText(), QStringLiteral("two"));
}

TEST_F(SnippetContentTest, aChangeOfFormattingOnlyKeepsDateAndTitle)
{
    JtSnippet* s = snippet(QStringLiteral("words"), SnippetType::formatted);
    const auto before = s->modifiedDate();
    const QString title = s->title();
    // Without this step a rewritten date would equal the old one and the comparison below could
    // not fail.
    clock->advance(1);
    Platform::TextAttributes bold;
    bold.setBold(true);
    s->setTextFromAttributedString(Platform::AttributedString(QStringLiteral("words"), bold));
    clock->advance(0.2);
    EXPECT_TRUE(s->attributedStringText().attributesAt(0).bold());
    EXPECT_EQ(s->modifiedDate(), before);
    EXPECT_EQ(s->title(), title);
}

TEST_F(SnippetContentTest, missingContentReadsAsEmptyAndForeignRtfIsDetected)
{
    // Inserted directly so that no text is ever set. The plain text then reads as empty, while
    // both attributed texts give the word "Empty".
    auto* s = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    s->setFormatted(SnippetType::formatted);
    EXPECT_EQ(s->plainText(), QString());
    EXPECT_EQ(s->attributedStringText().string(), QStringLiteral("Empty"));
    EXPECT_EQ(s->attributedStringTextWithAttachmetns().string(), QStringLiteral("Empty"));

    // An RTF archive written by another program: the RTFD read fails and detection reads it.
    QuilletTest::StderrCapture log;
    // This writes the field without going through setText, so the cached texts have to be reset by
    // hand before the next read.
    s->setPrimitiveValue(u"text", QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 from elsewhere}"));
    s->resetCachedTexts();
    EXPECT_EQ(s->attributedStringText().string(), QStringLiteral("from elsewhere"));
    // The failed first read is logged even though detection then delivers the text.
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #k47Gss - ")));
}

TEST_F(SnippetContentTest, anUnreadableArchiveIsRefusedAndTheContentStays)
{
    JtSnippet* s = snippet(QStringLiteral("keep me"), SnippetType::formatted);
    const auto archive = s->text();
    // The opening looks like RTF, but 100000 groups are opened and never closed.
    s->setText(QByteArray("{\\rtf1 ") + QByteArray(100000, '{'));
    EXPECT_EQ(s->plainText(), QStringLiteral("keep me"));
    // The stored bytes are compared too, since an unchanged plain text alone would not show that
    // the archive stayed.
    EXPECT_EQ(s->text(), archive);
}

TEST_F(SnippetContentTest, imagesComeFromTheArchiveAndGoBackIntoIt)
{
    JtSnippet* s = snippet(QString(), SnippetType::image);
    s->setText(archiveOfImages({png('a'), png('b')}));
    s->updateImagesIfNeeded();
    waitForBackgroundWork();
    ASSERT_EQ(s->images().size(), 2);
    EXPECT_EQ(s->numberOFImagesString(), QStringLiteral("2 images"));
    EXPECT_EQ(s->generatedTitle(), QStringLiteral("2 images"));
    const auto first = s->images().first();

    s->setText(archiveOfImages({png('a'), png('b'), png('c')}));
    s->updateImagesIfNeeded();
    waitForBackgroundWork();
    ASSERT_EQ(s->images().size(), 3);
    EXPECT_EQ(s->images().first(), first); // unchanged bytes keep their image

    // Here the change runs the other way: the archive is rebuilt from the list. An empty list
    // still leaves a readable archive, one without attachments.
    s->setImages({});
    waitForBackgroundWork();
    EXPECT_EQ(s->numberOFImagesString(), QStringLiteral("0 images"));
    EXPECT_TRUE(Platform::RtfdArchive::read(*s->text()).value().attachments().isEmpty());
}

TEST_F(SnippetContentTest, aLateImageRebuildDoesNotOverwriteNewerContent)
{
    JtSnippet* s = snippet(QString(), SnippetType::image);
    s->addImage(png('a'), QStringLiteral("public.png"));
    clock->advance(0.1); // the rebuild starts in the background
    // The user replaces the content before the rebuild has finished.
    const QByteArray newer = archiveOfImages({png('z')});
    s->setText(newer);
    waitForBackgroundWork();
    // Had the late rebuild won, the archive would hold the image made from 'a' instead of the one
    // from 'z'.
    EXPECT_EQ(s->text(), newer);
}

TEST_F(SnippetContentTest, addingAnImageToAnotherTypeIsLoggedAndIgnored)
{
    JtSnippet* s = snippet(QStringLiteral("words"), SnippetType::formatted);
    // Capturing starts after the snippet is made, so the log holds what addImage and its
    // background work write.
    QuilletTest::StderrCapture log;
    s->addImage(png('a'), QStringLiteral("public.png"));
    waitForBackgroundWork();
    EXPECT_TRUE(s->images().isEmpty());
    // Named by its uuid: the title is the snippet's own words.
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #jsfgsfpP - ") + s->uuid() +
                                    QStringLiteral(" is not of format type image")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("words")));
}

} // namespace
