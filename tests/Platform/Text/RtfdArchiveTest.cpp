/*
 * Checks flat RTFD archives at two levels: parse and serialized handle the raw entries, while read
 * and write turn a whole archive into an attributed text and back. Sample files and a PNG serve as
 * known good input. Damaged archives come either from overwriting words of a sample or from
 * joining header and word by hand, so these helpers have to follow the layout that RtfdArchive
 * reads. Each test builds its own data and shares none with the others.
 */
#include "Platform/Text/RtfdArchive.h"

#include "tests/Platform/Text/TextFixtures.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Stores the lowest byte first, so 0x01020304 becomes 04 03 02 01. The four bytes must already
// exist, as the array is not lengthened here.
void putWord(QByteArray& data, qsizetype offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = char((value >> (8 * i)) & 0xff);
}

// The explicit length keeps the zero bytes; without it the array would end after "rtfd".
QByteArray header() { return QByteArray("rtfd\0\0\0\0\3\0\0\0", 12); }

QByteArray word(quint32 value)
{
    QByteArray out(4, '\0');
    putWord(out, 0, value);
    return out;
}

} // namespace

TEST(RtfdArchive, readsTheSamplesWithTheirImage)
{
    const QByteArray png = textFixture("dot.png");
    for (const char* sample : {"04-flat-rtfd-with-png.bin", "05-flat-rtfd-padded-entry.bin"}) {
        const auto text = RtfdArchive::read(textFixture(sample));
        ASSERT_TRUE(text.ok()) << sample << text.error().toStdString();
        EXPECT_EQ(text->string(), QStringLiteral("Before \uFFFC after.")) << sample;
        const auto attachments = text->attachments();
        ASSERT_EQ(attachments.size(), 1) << sample;
        EXPECT_EQ(attachments[0].attachment.fileName(), QStringLiteral("dot.png"));
        EXPECT_EQ(attachments[0].attachment.contents(), png);
        EXPECT_EQ(attachments[0].attachment.displaySize(), QSizeF(4, 4));
        EXPECT_EQ(attachments[0].attachment.fileType(), QStringLiteral("public.png"));
    }
}

TEST(RtfdArchive, roundTripsByteForByte)
{
    // The archive itself: entries, their order, the listing and its times.
    const QByteArray sample = textFixture("04-flat-rtfd-with-png.bin");
    const auto archive = RtfdArchive::parse(sample);
    ASSERT_TRUE(archive.ok());
    ASSERT_EQ(archive->entries.size(), 2);
    EXPECT_EQ(archive->entries[0].name, QStringLiteral("TXT.rtf"));
    EXPECT_EQ(archive->entries[1].modificationTime, 1700000000u);
    EXPECT_EQ(archive->entries[1].permissions, 0666u);
    EXPECT_EQ(archive->serialized(), sample);

    // A text with a PNG: written, read and written again gives the same bytes.
    const auto text = RtfdArchive::read(sample);
    const auto written = RtfdArchive::write(text.value());
    ASSERT_TRUE(written.ok());
    const auto reread = RtfdArchive::read(written.value());
    ASSERT_TRUE(reread.ok());
    EXPECT_TRUE(reread.value() == text.value());
    // Two written archives are compared here, not a written one with the sample, so the RTF text
    // may be worded differently from the sample's as long as writing is stable.
    EXPECT_EQ(RtfdArchive::write(reread.value()).value(), written.value());
    EXPECT_EQ(RtfdArchive::parse(written.value())->entry(QStringLiteral("dot.png"))->contents, textFixture("dot.png"));
}

// Only the last part of a path survives, so "../../x" is stored as "x", and ".." leaves no name
// and becomes "Attachment". Names must differ by more than case: "DOT.png" after "dot.png" becomes
// "DOT 2.png", and "txt.rtf" gives way to the text's own "TXT.rtf", which comes first.
TEST(RtfdArchive, storesAttachmentNamesAsNamesOnly)
{
    const QByteArray png = textFixture("dot.png");
    AttributedString text(QStringLiteral("x"));
    for (const char* name : {"../../x", "/etc/passwd", "dot.png", "DOT.png", "txt.rtf", "..", ""})
        text.append(AttributedString::fromAttachment(TextAttachment::image(QString::fromUtf8(name), png)));
    const auto written = RtfdArchive::write(text);
    ASSERT_TRUE(written.ok());
    const auto archive = RtfdArchive::parse(written.value());
    ASSERT_TRUE(archive.ok());
    QStringList names;
    for (const auto& entry : archive->entries)
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("TXT.rtf"), QStringLiteral("x"), QStringLiteral("passwd"),
                                  QStringLiteral("dot.png"), QStringLiteral("DOT 2.png"), QStringLiteral("txt 2.rtf"),
                                  QStringLiteral("Attachment"), QStringLiteral("Attachment 2")}));
    const auto read = RtfdArchive::read(written.value());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->attachments().size(), 7);
    for (const auto& found : read->attachments())
        EXPECT_EQ(found.attachment.contents(), png);
}

TEST(RtfdArchive, failsCleanlyOnDamagedArchives)
{
    const QByteArray sample = textFixture("04-flat-rtfd-with-png.bin");
    // Every shorter beginning of the sample has to be refused, from no bytes at all to the sample
    // without its last byte.
    for (qsizetype length = 0; length < sample.size(); ++length)
        EXPECT_FALSE(RtfdArchive::read(sample.left(length)).ok()) << length;

    struct Case {
        const char* name;
        QByteArray data;
        QString error;
    };
    // The offsets 12, 0x2B and 0x37 hold the count, a size and a kind in this very sample. A
    // sample with other names or entries would move the last two.
    QByteArray hugeCount = sample;
    putWord(hugeCount, 12, 0xFFFFFFFF);
    QByteArray oversize = sample;
    putWord(oversize, 0x2B, 0x7FFFFFFF);
    QByteArray unknownKind = sample;
    putWord(unknownKind, 0x37, 7);
    // Built from the inside out: an empty folder is wrapped 40 times in a folder with the single
    // entry "d". Each size counts the 4-byte kind, here 3 for a folder, plus the folder's content.
    QByteArray nested = word(0);
    for (int i = 0; i < 40; ++i)
        nested = word(1) + word(1) + "d" + word(nested.size() + 4) + word(3) + nested;
    // Count, names, sizes, then contents. Size 9 is the kind (4), the length (4) and one byte of
    // data, so the repeated "a" is the only thing wrong.
    const QByteArray duplicate = header() + word(2) + word(1) + "a" + word(1) + "a" + word(9) + word(9) + word(1)
                                 + word(1) + "x" + word(1) + word(1) + "y";
    const QByteArray badName = header() + word(1) + word(4) + "a/b" + QByteArray(1, 'c') + word(9) + word(1) + word(1)
                               + "x";
    const QByteArray noText = header() + word(1) + word(1) + "a" + word(9) + word(1) + word(1) + "x";
    const Case cases[] = {
        {"count beyond the data", hugeCount, QStringLiteral("The RTFD archive names more entries than it holds.")},
        {"size beyond the data", oversize, QStringLiteral("The RTFD archive has an entry that does not fit its size.")},
        {"unknown kind", unknownKind, QStringLiteral("The RTFD archive has an entry of an unknown kind.")},
        {"folders nested too deeply", header() + nested,
         QStringLiteral("The RTFD archive nests folders too deeply.")},
        {"duplicate names", duplicate, QStringLiteral("The RTFD archive names an entry twice.")},
        {"a path as a name", badName, QStringLiteral("The RTFD archive has an entry with an invalid name.")},
        {"no TXT.rtf", noText, QStringLiteral("The RTFD archive has no \"TXT.rtf\".")},
        {"not an archive", QByteArray("{\\rtf1 x}"), QStringLiteral("The data is not a flat RTFD archive.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtfdArchive::read(c.data).error(), c.error) << c.name;
}
