/*
 * Drives QtPasteboard against the application's real QClipboard through one cycle: contents()
 * saves what is there, write() puts a snippet in its place and reports a number through its last
 * argument, and restore() puts the saved item back if that number still stands for what the
 * clipboard holds. The clipboard is shared by the whole process, so the fixture clears it after
 * its tests. The last two tests work directly on PasteboardItem, which decides the types a text is
 * offered under, and on FakePasteboard, which also plays the programs on the other side.
 */
#include "Platform/Pasteboard/QtPasteboard.h"

#include "Platform/Pasteboard/FakePasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Contains zero bytes and a byte above 0x7f, so a detour through text or a C string would change
// it.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// Clipboard data of another application, with the protocol targets that X11 owners offer.
QMimeData* richCopy()
{
    // Nobody deletes this here: QClipboard::setMimeData() takes ownership of the object passed to
    // it.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("TARGETS"), "x");
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the final "e" would become part of \x9f.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), "Gr\xc3\xbc\xc3\x9f"
                                                              "e");
    data->setData(QStringLiteral("text/html"), "<b>Gr\xc3\xbc\xc3\x9f"
                                               "e</b>");
    data->setData(QStringLiteral("image/png"), kPng);
    // The length is given because the first byte is zero; taken as a C string, the value would be
    // empty.
    data->setData(QStringLiteral("application/x-vendor-private"), QByteArray("\0\1\2", 3));
    data->setData(QStringLiteral("TIMESTAMP"), "1");
    data->setData(QStringLiteral("SAVE_TARGETS"), "");
    return data;
}

// The failing fixture: one format cannot be read, as when its owner does not answer.
class MimeDataFailingFor final : public QMimeData {
public:
    explicit MimeDataFailingFor(QString failing) : m_failing(std::move(failing)) {}

protected:
    // setData() has stored the failing type, so formats() still lists it; only reading it comes
    // back with nothing. That is the combination a reader of the clipboard has to cope with.
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        return type == m_failing ? QVariant() : QMimeData::retrieveData(type, preferred);
    }

private:
    QString m_failing;
};

class QtPasteboardTest : public testing::Test {
protected:
    // What a test leaves on the clipboard would otherwise be there when the next one starts.
    void TearDown() override { clipboard->clear(); }
    // Needs a running QGuiApplication. It must also stay declared above pasteboard, which is
    // initialized from it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    QtPasteboard pasteboard{clipboard};
};

TEST_F(QtPasteboardTest, savesEveryFormatButTheProtocolTargetsAndRestoresThemByteForByte)
{
    clipboard->setMimeData(richCopy());
    const PasteboardItem saved = pasteboard.contents();
    // Seven formats went in and four are expected, in their old order: TARGETS, TIMESTAMP and
    // SAVE_TARGETS are dropped.
    EXPECT_EQ(saved.types(),
              (QStringList{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/html"),
                           QStringLiteral("image/png"), QStringLiteral("application/x-vendor-private")}));
    EXPECT_EQ(saved.data(QStringLiteral("application/x-vendor-private")), QByteArray("\0\1\2", 3));

    int writtenAt = 0;
    ASSERT_TRUE(pasteboard.write({{PasteboardType::PlainText, "snippet"}}, Pasteboard::Marker::Transient,
                                 &writtenAt));
    const QMimeData* part = clipboard->mimeData();
    EXPECT_TRUE(part->hasFormat(PasteboardType::Transient));
    EXPECT_EQ(part->data(PasteboardType::PasswordManagerHint), QByteArrayLiteral("secret"));
    // The markers are on the clipboard, as the two checks above show, but contents() filters them
    // out. Otherwise a later save would take them for the user's data.
    EXPECT_EQ(pasteboard.contents().types(), QStringList{PasteboardType::PlainText}); // no markers of ours

    ASSERT_TRUE(pasteboard.restore(saved, writtenAt));
    EXPECT_EQ(pasteboard.contents(), saved);
    // Exactly the saved formats: no marker of ours comes back with them.
    EXPECT_EQ(clipboard->mimeData()->formats(), saved.types());
}

// An item without types is a valid thing to restore: it means that the snippet has to go and
// nothing takes its place.
TEST_F(QtPasteboardTest, givesAnEmptyClipboardBackEmpty)
{
    clipboard->clear();
    const PasteboardItem saved = pasteboard.contents();
    ASSERT_TRUE(saved.isEmpty());
    PasteboardItem part;
    part.setText(QStringLiteral("snippet"));
    int writtenAt = 0;
    ASSERT_TRUE(pasteboard.write(part, Pasteboard::Marker::Transient, &writtenAt));
    // Qt makes the X11 names of text itself; they are not set as MIME types.
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("text/plain")), QByteArrayLiteral("snippet"));
    // setText() did add Utf8String to the item, so it is write() that leaves the name out on the
    // way to the clipboard.
    EXPECT_FALSE(clipboard->mimeData()->hasFormat(PasteboardType::Utf8String));
    ASSERT_TRUE(pasteboard.restore(saved, writtenAt));
    EXPECT_TRUE(pasteboard.contents().isEmpty());
    EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST_F(QtPasteboardTest, restoresOnlyWhileTheClipboardStillHoldsItsOwnWrite)
{
    const PasteboardItem saved{{PasteboardType::PlainText, "the user's"}};
    int writtenAt = 0;
    ASSERT_TRUE(
        pasteboard.write({{PasteboardType::PlainText, "part"}}, Pasteboard::Marker::Transient, &writtenAt));
    EXPECT_TRUE(pasteboard.holdsOwnWrite(writtenAt));

    auto* newCopy = new QMimeData; // the user copies something while the expansion runs
    newCopy->setText(QStringLiteral("copied meanwhile"));
    clipboard->setMimeData(newCopy);
    // The number belongs to one write. Any later change of the clipboard, here by another owner,
    // makes it stale.
    EXPECT_FALSE(pasteboard.holdsOwnWrite(writtenAt));
    // A refused restore reports an error and touches nothing; writing anyway would destroy the
    // newer copy.
    const Status status = pasteboard.restore(saved, writtenAt);
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.error.isEmpty());
    EXPECT_EQ(clipboard->text(), QStringLiteral("copied meanwhile"));

    // A second write gets a number of its own, and only that one allows the restore further down.
    int laterWrite = 0;
    ASSERT_TRUE(
        pasteboard.write({{PasteboardType::PlainText, "part"}}, Pasteboard::Marker::Transient, &laterWrite));
    EXPECT_FALSE(pasteboard.holdsOwnWrite(writtenAt)); // an older write is not ours any more
    EXPECT_TRUE(pasteboard.restore(saved, laterWrite));
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's"));
}

TEST_F(QtPasteboardTest, keepsTheReadableFormatsWhenOneCannotBeRead)
{
    // The unreadable format is added between two good ones, so a reader that gave up at the first
    // failure would lose the image.
    auto* data = new MimeDataFailingFor(QStringLiteral("text/html"));
    data->setData(QStringLiteral("text/plain"), "plain");
    data->setData(QStringLiteral("text/html"), "<i>lost</i>");
    data->setData(QStringLiteral("image/png"), kPng);
    clipboard->setMimeData(data);
    const PasteboardItem saved = pasteboard.contents();
    EXPECT_EQ(saved.data(QStringLiteral("text/plain")), QByteArrayLiteral("plain"));
    EXPECT_EQ(saved.data(QStringLiteral("image/png")), kPng);
    EXPECT_EQ(saved.plainText(), QStringLiteral("plain"));
}

TEST(PasteboardItem, offersTextUnderEveryStandardTarget)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray latin1;
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("Best regards"), "Best regards"},
        {"latin-1", QStringLiteral("Grüße"),
         "Gr\xfc\xdf"
         "e"},
        {"beyond latin-1", QStringLiteral("a😀€"), "a??"},
        {"empty", QString(), ""},
    };
    for (const Case& c : cases) {
        PasteboardItem item;
        item.setText(c.text);
        // The list is the same for the empty text: the types are offered although there are no
        // bytes behind them.
        EXPECT_EQ(item.types(),
                  (QStringList{PasteboardType::Utf8String, PasteboardType::PlainText,
                               PasteboardType::TextPlain, PasteboardType::String, PasteboardType::Text}))
            << c.name;
        for (const QString& utf8 : {PasteboardType::Utf8String, PasteboardType::PlainText,
                                    PasteboardType::TextPlain, PasteboardType::Text})
            EXPECT_EQ(item.data(utf8), c.text.toUtf8()) << c.name << " " << utf8.toStdString();
        EXPECT_EQ(item.data(PasteboardType::String), c.latin1) << c.name;
        EXPECT_EQ(item.plainText(), c.text) << c.name;
    }
    // An owner that offers Latin-1 only is read as Latin-1.
    EXPECT_EQ(PasteboardItem({{PasteboardType::String, "Gr\xfc\xdf"
                                                       "e"}})
                  .plainText(),
              QStringLiteral("Grüße"));
}

TEST(FakePasteboard, playsAnotherApplication)
{
    FakePasteboard pasteboard;
    pasteboard.copyFromOtherApplication({{PasteboardType::Html, "<b>x</b>"}});
    int writtenAt = 0;
    ASSERT_TRUE(
        pasteboard.write({{PasteboardType::PlainText, "part"}}, Pasteboard::Marker::Transient, &writtenAt));
    // Created after the write, so it counts only the two reads that follow.
    QSignalSpy reads(&pasteboard, &Pasteboard::readByTarget);
    EXPECT_TRUE(pasteboard.readAsClipboardManager().hasType(PasteboardType::Transient));
    EXPECT_EQ(reads.size(), 0); // a clipboard manager is not the target
    EXPECT_TRUE(pasteboard.readFromOtherApplication().hasType(PasteboardType::Transient));
    EXPECT_EQ(reads.size(), 1);
    pasteboard.copyFromOtherApplication({{PasteboardType::PlainText, "new"}});
    // The copy made in between has outdated writtenAt, so the fake refuses just as the real
    // pasteboard does.
    EXPECT_FALSE(pasteboard.restore({{PasteboardType::Html, "<b>x</b>"}}, writtenAt).ok);
    EXPECT_EQ(pasteboard.contents().plainText(), QStringLiteral("new"));
}

} // namespace
