// The private copy of the user's clipboard, which brings it back after a crash: an X11 clipboard
// that this program serves dies with it.
#include "ExpansionFixture.h"
#include "Platform/Pasteboard/PasteboardCopyFile.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Quillet;
using namespace QuilletTest;
using Platform::PasteboardItem;
namespace Type = Platform::PasteboardType;

namespace {

PasteController::Request request(const QString& text)
{
    PasteController::Request r;
    r.text = Platform::AttributedString(text);
    return r;
}

const PasteboardItem kCopied{
    {Type::PlainText, QByteArrayLiteral("copied")},
    {Type::Html, QByteArrayLiteral("<b>copied</b>")},
    {Type::Png, QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 18)},
};

struct ClipboardCopy : testing::Test {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("clipboard"));
    Platform::PasteboardCopyFile file{path};
    // What a run that was killed now would leave on disk, read as the next start reads it.
    std::optional<PasteboardItem> copy() const { return file.load(); }
};

} // namespace

TEST_F(ClipboardCopy, isKeptWhileTheProgramServesTheUserContentsAndDroppedOnceAnotherCopies)
{
    ExpansionFixture f;
    f.pasteboard.copyFromOtherApplication(kCopied);
    f.paste.keepClipboardCopyIn(path);
    f.paste.paste(request(QStringLiteral("Alpha")));
    f.clock->advance(0.06); // the snippet is on the clipboard
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
    EXPECT_EQ(copy(), kCopied);
    f.settle(); // put back, served by this program now
    EXPECT_EQ(f.pasteboard.contents(), kCopied);
    EXPECT_EQ(copy(), kCopied);
    // The next expansion finds the same contents: they stay kept.
    f.paste.paste(request(QStringLiteral("Beta")));
    f.clock->advance(0.06);
    EXPECT_EQ(copy(), kCopied);
    f.settle();
    f.pasteboard.copyFromOtherApplication({{Type::PlainText, QByteArrayLiteral("newer")}});
    EXPECT_FALSE(file.exists());
}

TEST_F(ClipboardCopy, comesBackAtTheNextStartOnlyOnAnEmptyClipboard)
{
    ExpansionFixture f;
    ASSERT_TRUE(file.save(kCopied)); // left by a run that was killed
    f.paste.keepClipboardCopyIn(path);
    EXPECT_EQ(f.pasteboard.contents(), kCopied);
    EXPECT_EQ(f.pasteboard.readAsClipboardManager(), kCopied); // no marker: the user's own
    EXPECT_TRUE(file.exists());                                // served by this program again
    f.pasteboard.copyFromOtherApplication({{Type::PlainText, QByteArrayLiteral("newer")}});
    EXPECT_FALSE(file.exists());

    // Someone copied after the crash: the newer contents stay.
    ASSERT_TRUE(file.save(kCopied));
    PasteController next(f.document, f.pasteboard, f.notifier, *f.settings, f.interpreter, f.fillIn);
    next.keepClipboardCopyIn(path);
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("newer"));
    EXPECT_FALSE(file.exists());
}

TEST_F(ClipboardCopy, neverHoldsASnippetOrAPassword)
{
    struct Case {
        const char* name;
        std::function<void(ExpansionFixture&)> before;
    };
    const Case cases[] = {
        {"a password",
         [](ExpansionFixture& e) {
             e.pasteboard.copyFromOtherApplication(
                 {{Type::PlainText, QByteArrayLiteral("hunter2")}, {Type::PasswordManagerHint, "secret"}});
         }},
        {"a snippet that auto-paste off left on the clipboard",
         [](ExpansionFixture& e) {
             e.settings->setAutoPasteIsEnabled(false);
             e.paste.paste(request(QStringLiteral("Left")));
             e.settle();
             e.settings->setAutoPasteIsEnabled(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture e;
        e.paste.keepClipboardCopyIn(path);
        c.before(e);
        // Nor after the first expansion put it back.
        for (const char* text : {"Alpha", "Beta"}) {
            e.paste.paste(request(QString::fromLatin1(text)));
            e.clock->advance(0.06);
            EXPECT_FALSE(file.exists());
            e.settle();
            EXPECT_FALSE(file.exists());
        }
    }
}

TEST_F(ClipboardCopy, goesWhenTheSnippetStaysOnTheClipboardOrTheProgramEndsCleanly)
{
    {
        // Auto-paste off: the snippet stays on the clipboard by design.
        ExpansionFixture f;
        f.settings->setAutoPasteIsEnabled(false);
        f.pasteboard.copyFromOtherApplication(kCopied);
        f.paste.keepClipboardCopyIn(path);
        f.paste.paste(request(QStringLiteral("Alpha")));
        f.settle();
        EXPECT_FALSE(file.exists());
    }
    // Ending in the middle of an expansion puts the user's contents back first.
    ExpansionFixture e;
    e.pasteboard.copyFromOtherApplication(kCopied);
    auto paste = std::make_unique<PasteController>(e.document, e.pasteboard, e.notifier, *e.settings,
                                                   e.interpreter, e.fillIn);
    paste->keepClipboardCopyIn(path);
    paste->paste(request(QStringLiteral("Alpha")));
    e.clock->advance(0.06);
    ASSERT_EQ(e.pasteboard.contents().plainText(), QStringLiteral("Alpha"));
    paste.reset();
    EXPECT_EQ(e.pasteboard.contents(), kCopied);
    EXPECT_FALSE(file.exists());
}
