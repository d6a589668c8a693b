/*
 * Checks the file that keeps a copy of the clipboard. Saving and loading must give back the same
 * types and bytes, in a file that belongs to this user alone. Content marked as a password or
 * above the size limit is refused, and the older copy goes with it. A copy that is damaged or
 * readable by others loads as nothing.
 */
#include "Platform/Pasteboard/PasteboardCopyFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

const PasteboardItem kRich{
    {PasteboardType::PlainText, QByteArrayLiteral("Gr\xc3\xbc\xc3\x9f")},
    {PasteboardType::Png, QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 18)},
    {QStringLiteral("application/x-vendor-private"), QByteArray("\0\1\2", 3)},
};

// The folder comes first because the file's path is built from it. Each test gets its own, so no
// copy carries over to the next.
struct CopyFile : testing::Test {
    QTemporaryDir folder;
    PasteboardCopyFile file{QDir(folder.path()).filePath(QStringLiteral("clipboard"))};
};

} // namespace

TEST_F(CopyFile, keepsEveryTypeByteForByteForThisUserAlone)
{
    ASSERT_TRUE(file.save(kRich));
    // Qt reports the rights of the current user beside those of the owner, so mode 0600 shows up
    // as these four flags.
    EXPECT_EQ(QFile::permissions(file.path()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(file.load(), kRich);
    // An empty clipboard leaves no copy.
    ASSERT_TRUE(file.save({}));
    EXPECT_FALSE(file.exists());
}

// A refused save must also remove what was there, or the older copy could later be restored as if
// it were current.
TEST_F(CopyFile, neverWritesPasswordsOrTooMuchAndDropsTheOlderCopyThen)
{
    struct Case {
        const char* name;
        PasteboardItem item;
    };
    const Case cases[] = {
        {"the password-manager hint",
         {{PasteboardType::PlainText, "hunter2"}, {PasteboardType::PasswordManagerHint, "secret\n"}}},
        {"the concealed marker",
         {{PasteboardType::PlainText, "hunter2"}, {QStringLiteral("org.nspasteboard.ConcealedType"), {}}}},
        {"too large", {{PasteboardType::PlainText, QByteArray(PasteboardCopyFile::maximumBytes + 1, 'x')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a good copy in place first; without it the missing file below would prove nothing.
        ASSERT_TRUE(file.save(kRich));
        EXPECT_FALSE(file.save(c.item));
        EXPECT_FALSE(file.exists());
    }
    // Another hint is no password.
    EXPECT_TRUE(file.save({{PasteboardType::PlainText, "x"}, {PasteboardType::PasswordManagerHint, "none"}}));
}

TEST_F(CopyFile, aDamagedOrForeignCopyIsNotRead)
{
    ASSERT_TRUE(file.save(kRich));
    QFile raw(file.path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    raw.close();
    // Replaces the contents and then sets the permissions, so each case changes one thing against
    // the valid copy.
    const auto rewrite = [&](const QByteArray& contents, QFile::Permissions permissions) {
        QFile out(file.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
        out.close();
        QFile::setPermissions(file.path(), permissions);
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    rewrite(bytes.left(bytes.size() - 3), own);
    EXPECT_EQ(file.load(), std::nullopt) << "truncated";
    rewrite(QByteArray(64, '\xff'), own);
    EXPECT_EQ(file.load(), std::nullopt) << "garbage";
    // The bytes are whole here, so the permissions alone cause the refusal.
    rewrite(bytes, own | QFile::ReadOther);
    EXPECT_EQ(file.load(), std::nullopt) << "readable by others";
    // The same bytes with private permissions load again, which shows that rewriting the file was
    // not what made the cases above fail.
    rewrite(bytes, own);
    EXPECT_EQ(file.load(), kRich);
}
