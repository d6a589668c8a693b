// The two sync engine instances of the sync tests, on their own: they talk over the loopback
// interface only, and a file written on one side arrives whole on the other, never half-written
// under its final name.
#include "tests/e2e/SyncthingPair.h"
#include "tests/support/XvfbServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using QuilletTest::SyncthingPair;
using QuilletTest::XvfbServer;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Written as the program writes its files: a hidden temporary name, then a rename.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString temporary = info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".part"));
    QFile file(temporary);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           (file.close(), QFile::rename(temporary, path));
}

class SyncthingPairTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(pair.start(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "%s\n", qPrintable(pair.output()));
    }
    // Watches for the file on the other side; every time it is there under its name, it must be
    // whole. True once it arrived.
    bool arrivesWhole(const QString& path, const QByteArray& expected)
    {
        const QByteArray hash = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
        return XvfbServer::waitFor(
            [&] {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray seen = file.readAll();
                if (QCryptographicHash::hash(seen, QCryptographicHash::Sha256) != hash) {
                    ADD_FAILURE() << path.toStdString() << " seen with " << seen.size() << " of "
                                  << expected.size() << " bytes";
                    return true;
                }
                return true;
            },
            std::chrono::seconds(60));
    }

    SyncthingPair pair;
};

TEST_F(SyncthingPairTest, talksOnlyOverTheLoopbackInterface)
{
    // A misspelt option would be left at its default, which reaches out to the Internet.
    const QList<std::pair<const char*, QJsonValue>> options{
        {"globalAnnounceEnabled", false}, {"localAnnounceEnabled", false}, {"relaysEnabled", false},
        {"natEnabled", false},           {"urAccepted", -1},              {"crashReportingEnabled", false},
        {"autoUpgradeIntervalH", 0},     {"startBrowser", false},         {"stunKeepaliveStartS", 0},
        {"announceLANAddresses", false}};
    for (int side = 0; side < 2; ++side) {
        const std::optional<QJsonObject> config = pair.get(side, QStringLiteral("/rest/config/options"));
        ASSERT_TRUE(config);
        for (const auto& [name, expected] : options)
            EXPECT_EQ(config->value(QString::fromLatin1(name)), expected) << name << " on side " << side;
        EXPECT_EQ(config->value(QStringLiteral("listenAddresses")).toArray(),
                  QJsonArray{pair.listenAddress(side)});
        const std::optional<QJsonObject> status = pair.get(side, QStringLiteral("/rest/system/status"));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->value(QStringLiteral("connectionServiceStatus")).toObject().keys(),
                  QStringList{pair.listenAddress(side)});
        const std::optional<QJsonObject> connections = pair.get(side, QStringLiteral("/rest/system/connections"));
        ASSERT_TRUE(connections);
        const QJsonObject peer =
            connections->value(QStringLiteral("connections")).toObject().value(pair.deviceId(1 - side)).toObject();
        EXPECT_TRUE(peer.value(QStringLiteral("address")).toString().startsWith(QStringLiteral("127.0.0.1:")))
            << peer.value(QStringLiteral("address")).toString().toStdString();
        EXPECT_TRUE(peer.value(QStringLiteral("type")).toString().startsWith(QStringLiteral("tcp-")));
    }
}

TEST_F(SyncthingPairTest, aFileWrittenOnOneSideArrivesWholeOnTheOtherAndBack)
{
    // Large enough that the transfer takes a while, in many blocks.
    const QByteArray large = randomBytes(24 * 1024 * 1024);
    const QByteArray small("a line\n");
    ASSERT_TRUE(writeAtomically(pair.folder(0) + QStringLiteral("/large.bin"), large));
    ASSERT_TRUE(QDir().mkpath(pair.folder(1) + QStringLiteral("/device")));
    ASSERT_TRUE(writeAtomically(pair.folder(1) + QStringLiteral("/device/small.txt"), small));
    EXPECT_TRUE(arrivesWhole(pair.folder(1) + QStringLiteral("/large.bin"), large)) << "large.bin did not arrive";
    EXPECT_TRUE(arrivesWhole(pair.folder(0) + QStringLiteral("/device/small.txt"), small))
        << "small.txt did not arrive";
    EXPECT_TRUE(XvfbServer::waitFor([&] { return pair.isInSync(); }, std::chrono::seconds(60)));
}

} // namespace
