/*
 * Checks how snippet references inside a text are replaced by the snippets they name, covering
 * missing names, loops, nesting depth, formatting, literal text and the fitting of pictures. The
 * tests fill the fixture's library, then run expandSnippetMacros, which edits the text it is given
 * and returns that same object. Some tests therefore read the result through expand, while others
 * inspect their own text afterwards. Loops are also observed through captured stderr, where the
 * warning is written.
 */
#include "FakeSnippetLibrary.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LiteralText.h"
#include "tests/support/StderrCapture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace Quillet;
using Platform::AttributedString;
using QuilletTest::FakeSnippetLibrary;

namespace {

const QString kLoopWarning = QStringLiteral("WARNING: #4uNCEF - Discovered loop snippet reference - abort");

// An argument of "sig" gives "%snippet:abbreviation=sig:snippet%"; an empty one gives a
// well-formed reference with nothing after the equals sign.
QString reference(const char* abbreviation)
{
    return QStringLiteral("%snippet:abbreviation=") + QString::fromUtf8(abbreviation) +
           QStringLiteral(":snippet%");
}

class SnippetReferences : public testing::Test {
protected:
    // The text is a local that the interpreter rewrites in place, so the plain string is taken out
    // before that local goes away. The 2 passed on is the nesting limit, and it permits three
    // rounds of replacement.
    QString expand(const QString& string, bool prepareImages = false)
    {
        AttributedString text(string);
        return interpreter.expandSnippetMacros(text, {}, 2, prepareImages).string();
    }

    // Declared before the interpreter, whose environment points to it twice, so it is built first
    // and destroyed last. gtest creates a new fixture for each test, so no snippet carries over
    // from one test to the next.
    FakeSnippetLibrary library;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, &library, &library}};
};

} // namespace

TEST_F(SnippetReferences, textWithoutReferencesIsTheSameObjectUnchanged)
{
    AttributedString text(QStringLiteral("Hi %cursor%"));
    AttributedString& result = interpreter.expandSnippetMacros(text, {}, 2, false);
    // Compares addresses, not contents: callers may keep using their own text after the call
    // because the returned reference is that text. The cursor macro stays, since this step handles
    // references only.
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(result.string(), QStringLiteral("Hi %cursor%"));
}

TEST_F(SnippetReferences, referencesAreReplacedOrRemoved)
{
    library.add(QStringLiteral("sig"), QStringLiteral("Best, Ann"));
    library.add(QString(), QStringLiteral("nameless"));
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("A ") + reference("sig") + QStringLiteral(" B"), QStringLiteral("A Best, Ann B")},
        {QStringLiteral("A ") + reference("nope") + QStringLiteral(" B"), QStringLiteral("A  B")},
        // An empty abbreviation never names a snippet, not even one without abbreviation.
        {QStringLiteral("A ") + reference("") + QStringLiteral(" B"), QStringLiteral("A  B")},
        {QStringLiteral("A %snippet:x=1:snippet% B"), QStringLiteral("A %snippet:x=1:snippet% B")},
    };
    for (const auto& [text, expected] : cases) {
        QuilletTest::StderrCapture log;
        EXPECT_EQ(expand(text), expected) << text.toStdString();
        // Neither an unknown name nor a malformed reference is a loop, so no loop warning may
        // appear. An unknown name leaves nothing in its place, which is why the spaces on both
        // sides survive and "A  B" has two.
        EXPECT_FALSE(log.text().contains(QStringLiteral("#4uNCEF")));
    }
}

TEST_F(SnippetReferences, loopsAreCutWithAWarning)
{
    library.add(QStringLiteral("me"), QStringLiteral("<") + reference("me") + QStringLiteral(">"));
    library.add(QStringLiteral("x"), QStringLiteral("X"));
    {
        QuilletTest::StderrCapture log;
        // The outer reference becomes the snippet's text, "<", a reference to itself, ">". That
        // inner reference is already being expanded, so it is dropped and only "<>" remains.
        EXPECT_EQ(expand(reference("me")), QStringLiteral("<>"));
        EXPECT_TRUE(log.text().contains(kLoopWarning));
    }
    {
        // The reference nearer the end is expanded, the earlier one removed.
        QuilletTest::StderrCapture log;
        // Repeating an abbreviation side by side counts as a loop too, although neither reference
        // contains the other. Changing the order of replacement would give "X-" here.
        EXPECT_EQ(expand(reference("x") + u'-' + reference("x")), QStringLiteral("-X"));
        EXPECT_EQ(log.text().count(kLoopWarning), 1);
    }
}

TEST_F(SnippetReferences, nestedReferencesAreFollowedThreeLevelsDeep)
{
    library.add(QStringLiteral("a"), QStringLiteral("A[") + reference("b") + u']');
    library.add(QStringLiteral("b"), QStringLiteral("B[") + reference("c") + u']');
    library.add(QStringLiteral("c"), QStringLiteral("C[") + reference("d") + u']');
    library.add(QStringLiteral("d"), QStringLiteral("D[") + reference("e") + u']');
    library.add(QStringLiteral("e"), QStringLiteral("E"));
    // Starts from the text of a, not from a reference to it. With the limit of 2, b, c and d are
    // inserted in turn, and the reference to e inside d is left as written, neither removed nor
    // expanded.
    EXPECT_EQ(expand(library.find(QStringLiteral("a"))->text),
              QStringLiteral("A[B[C[D[") + reference("e") + QStringLiteral("]]]]"));
}

TEST_F(SnippetReferences, insertedContentKeepsItsAttributes)
{
    Platform::TextAttributes bold;
    bold.setBold(true);
    auto& formatted = library.add(QStringLiteral("b"), QStringLiteral("bold"), SnippetType::formatted);
    formatted.richText = AttributedString(QStringLiteral("bold"), bold);
    AttributedString text(QStringLiteral("x ") + reference("b"));
    interpreter.expandSnippetMacros(text, {}, 2, false);
    EXPECT_EQ(text.string(), QStringLiteral("x bold"));
    // In "x bold" the inserted word covers positions 2 to 5, so 3 lies inside it and 0 is the
    // surrounding text, which must not pick up the bold.
    EXPECT_TRUE(text.attributesAt(3).bold());
    EXPECT_FALSE(text.attributesAt(0).bold());
}

TEST_F(SnippetReferences, literalTextIsNeverExpanded)
{
    library.add(QStringLiteral("sig"), QStringLiteral("Best"));
    AttributedString text(reference("sig") + reference("sig"));
    // Marks only the first of two identical references. It stays in the text, whereas a reference
    // dropped as a repeat would have vanished, so the mark is what decides here.
    LiteralText::mark(text, {0, reference("sig").size()});
    interpreter.expandSnippetMacros(text, {}, 2, false);
    EXPECT_EQ(text.string(), reference("sig") + QStringLiteral("Best"));

    // Nor is an outside abbreviation inside a reference.
    AttributedString inside(QStringLiteral("%snippet:abbreviation="));
    // The finished characters equal a valid reference to an existing snippet; only the literal
    // mark on "sig" keeps it from being expanded.
    LiteralText::append(inside, QStringLiteral("sig"));
    inside.append(QStringLiteral(":snippet%"), {});
    interpreter.expandSnippetMacros(inside, {}, 2, false);
    EXPECT_EQ(inside.string(), reference("sig"));
}

namespace {

// Encodes a plain red picture in memory. The buffer has to be open for writing before save, and
// the array it fills is then returned.
QByteArray imageBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt writes no GIF: a 1 by 1 picture, byte by byte.
const QByteArray kTinyGif =
    QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000000100010000020244"
                        "01003b");

} // namespace

TEST_F(SnippetReferences, imagesOfImageSnippetsAreFittedWhenAsked)
{
    struct Case {
        Platform::TextAttachment attachment;
        QSizeF fitted;
    };
    // Pictures are scaled to fit a 128 by 128 box with their proportions kept: 256 by 128 is
    // halved to 128 by 64, and a shown size of 64 by 32 is doubled to the same. The .tiff entry
    // holds PNG bytes, so it is the name that sets its type apart.
    const QList<Case> cases{
        {Platform::TextAttachment::image(QStringLiteral("wide.png"), imageBytes(256, 128, "PNG")), {128, 64}},
        // A smaller image is enlarged.
        {Platform::TextAttachment::image(QStringLiteral("small.gif"), kTinyGif), {128, 128}},
        // A type outside JPEG, PNG and GIF counts as 128 by 128.
        {Platform::TextAttachment::image(QStringLiteral("wide.tiff"), imageBytes(256, 128, "PNG")),
         {128, 128}},
        // The shown size counts over the pixels.
        {Platform::TextAttachment::image(QStringLiteral("shown.png"), imageBytes(10, 10, "PNG"), {},
                                         {64, 32}),
         {128, 64}},
    };
    for (const Case& c : cases) {
        auto& snippet = library.add(QStringLiteral("img"), {}, SnippetType::image);
        snippet.richText = AttributedString::fromAttachment(c.attachment);
        AttributedString text(reference("img"));
        interpreter.expandSnippetMacros(text, {}, 2, true);
        // Stops the test if the picture is missing, because first() must not be called on an empty
        // list.
        ASSERT_EQ(text.attachments().size(), 1) << c.attachment.fileName().toStdString();
        EXPECT_EQ(text.attachments().first().attachment.displaySize(), c.fitted)
            << c.attachment.fileName().toStdString();

        AttributedString unprepared(reference("img"));
        interpreter.expandSnippetMacros(unprepared, {}, 2, false);
        EXPECT_EQ(unprepared.attachments().first().attachment.displaySize(), c.attachment.displaySize());
        // Empties the library so that the next case's "img" is the only one; the snippet reference
        // above must not be used after this.
        library.snippets.clear();
    }
}

TEST_F(SnippetReferences, unreadableImagesKeepTheirSize)
{
    auto& snippet = library.add(QStringLiteral("img"), {}, SnippetType::image);
    snippet.richText = AttributedString::fromAttachment(
        Platform::TextAttachment::image(QStringLiteral("broken.png"), "not an image", {}, {300, 20}));
    AttributedString text(reference("img"));
    interpreter.expandSnippetMacros(text, {}, 2, true);
    // Fitting needs readable pixels even when a shown size is given. Otherwise 300 by 20 would
    // have been shrunk to a width of 128.
    EXPECT_EQ(text.attachments().first().attachment.displaySize(), QSizeF(300, 20));
}
