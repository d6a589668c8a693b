// The update check: a signed manifest over HTTPS, checked 3.0 s after the start.
#include "Platform/ManualClock.h"
#include "Platform/Updates/HttpsUpdater.h"
#include "Platform/Updates/UpdateManifest.h"
#include "Quillet/App/Commands/CheckForUpdatesViewModel.h"
#include "tests/support/LocalHttpsServer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

using namespace Platform;

namespace {

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    // The context is needed only while the key is made and goes at the end of the constructor; the
    // key itself stays with the object until its destructor.
    SigningKey()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(context.get());
        EVP_PKEY_keygen(context.get(), &m_key);
        // Goes in as the room in the buffer and comes back as the bytes written. A raw Ed25519
        // public key has 32 bytes, so the array must have that size before the call.
        size_t length = 32;
        m_public.resize(32);
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(m_public.data()), &length);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    const QByteArray& publicKey() const { return m_public; }
    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here. For
        // the same reason the message is signed in a single call rather than piece by piece.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key);
        // An Ed25519 signature has 64 bytes whatever the message, so no first call is needed to
        // ask for the size.
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return signature;
    }
    // The manifest document as the server hands it out.
    QByteArray manifest(const QString& version) const
    {
        const QByteArray body = QStringLiteral(R"({"version": "%1", "link": "https://example.org/quillet"})")
                                    .arg(version)
                                    .toUtf8();
        // The signature covers exactly the bytes after the line break. Base64 text from Qt
        // contains no line break, so the first one in the document separates the two parts.
        return sign(body).toBase64() + '\n' + body;
    }

private:
    // Has to start as null: key generation then allocates the key instead of filling an existing
    // one.
    EVP_PKEY* m_key = nullptr;
    QByteArray m_public;
};

// A manifest is handed out only if the signature fits the given key; otherwise the result carries
// an error text. The test asks that there is such a text, not which one.
TEST(UpdateManifestTest, isReadOnlyWithTheKeysSignatureAndComparesVersions)
{
    const SigningKey key;
    const SigningKey other;
    const QByteArray good = key.manifest(QStringLiteral("1.2.0"));
    const auto read = UpdateManifest::read(good, key.publicKey());
    ASSERT_TRUE(read.manifest);
    EXPECT_EQ(read.manifest->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(read.manifest->link, QUrl(QStringLiteral("https://example.org/quillet")));

    // Base64 has no dots, so the replacement changes the body alone and leaves the signature line
    // as it was.
    QByteArray tampered = good;
    tampered.replace("1.2.0", "9.9.9");
    struct Refused {
        const char* name;
        QByteArray document;
        QByteArray publicKey;
    };
    // Each row spoils a good document or its key in one way. Adding maximumSize spaces to a
    // document that is not empty passes the limit whatever its value, and left(31) makes the key
    // one byte short.
    const Refused refused[] = {
        {"another key's signature", other.manifest(QStringLiteral("1.2.0")), key.publicKey()},
        {"a changed body", tampered, key.publicKey()},
        {"no signature line", QByteArray(R"({"version": "1.2.0"})"), key.publicKey()},
        {"a signature that is no base64", "!!!\n" + good.mid(good.indexOf('\n') + 1), key.publicKey()},
        {"too large", good + QByteArray(UpdateManifest::maximumSize, ' '), key.publicKey()},
        {"a key of the wrong size", good, key.publicKey().left(31)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const auto result = UpdateManifest::read(r.document, r.publicKey);
        EXPECT_FALSE(result.manifest);
        EXPECT_FALSE(result.error.isEmpty());
    }

    // The parts are compared as numbers, so 1.10.0 is newer than 1.9.0 although it sorts lower as
    // text. A missing part counts as zero, which makes 1.2 equal to 1.2.0.
    EXPECT_EQ(UpdateManifest::compareVersions(QStringLiteral("1.2.0"), QStringLiteral("1.1.9")), 1);
    EXPECT_EQ(UpdateManifest::compareVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0")), 0);
    EXPECT_EQ(UpdateManifest::compareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.0")), 1);
    EXPECT_EQ(UpdateManifest::compareVersions(QStringLiteral("0.9.0"), QStringLiteral("1.0.0")), -1);
}

class HttpsUpdaterTest : public ::testing::Test {
protected:
    // With 1.0.0 as the running version, 1.1.0 is newer and 0.9.5 older. The caller owns the
    // updater, so a test can end it early.
    std::unique_ptr<HttpsUpdater> updater(const QString& currentVersion = QStringLiteral("1.0.0"))
    {
        return std::make_unique<HttpsUpdater>(
            HttpsUpdater::Configuration{server.url(), key.publicKey(), currentVersion});
    }

    // The clock is in place before a test makes its updater, and all three members outlive that
    // updater, which is a local of the test.
    ScopedManualClock clock;
    SigningKey key;
    QuilletTest::LocalHttpsServer server;
};

TEST_F(HttpsUpdaterTest, theBackgroundCheckAsksOnce3SecondsAfterTheStartAndTellsOfANewerVersion)
{
    server.serve(key.manifest(QStringLiteral("1.1.0")));
    const auto checker = updater();
    QSignalSpy available(checker.get(), &Updater::updateAvailable);
    Quillet::CheckForUpdatesViewModel model(checker.get());
    EXPECT_TRUE(model.canCheckForUpdates());
    // The manual clock drives only the delay: nothing has started at 2.9 s, one request has at 3.1
    // s. The answer itself comes over a real connection, hence the wait in real milliseconds
    // below.
    clock->advance(2.9);
    EXPECT_EQ(checker->requestsStarted(), 0);
    clock->advance(0.2);
    EXPECT_EQ(checker->requestsStarted(), 1);
    EXPECT_FALSE(model.canCheckForUpdates());
    ASSERT_TRUE(available.wait(10'000));
    EXPECT_EQ(available.first().at(0).toString(), QStringLiteral("1.1.0"));
    EXPECT_EQ(available.first().at(1).toUrl(), QUrl(QStringLiteral("https://example.org/quillet")));
    EXPECT_FALSE(available.first().at(2).toBool());
    EXPECT_TRUE(model.canCheckForUpdates());
    // Another 10 s bring no second request, so the background check does not repeat in that time.
    clock->advance(10);
    EXPECT_EQ(server.requests(), 1);
}

// The clock is not advanced here, so the results come from checkForUpdates and not from the
// delayed check. A newer version under a foreign signature has to end as a failure, never as an
// available update.
TEST_F(HttpsUpdaterTest, aCheckTheUserAskedForTellsEqualOlderAndRefusedManifests)
{
    struct Case {
        const char* name;
        QByteArray document;
        bool upToDate;
    };
    const SigningKey stranger;
    const Case cases[] = {
        {"the same version", key.manifest(QStringLiteral("1.0.0")), true},
        {"an older version", key.manifest(QStringLiteral("0.9.5")), true},
        {"a newer version signed by another key", stranger.manifest(QStringLiteral("2.0.0")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(c.document);
        const auto checker = updater();
        QSignalSpy available(checker.get(), &Updater::updateAvailable);
        QSignalSpy upToDate(checker.get(), &Updater::upToDate);
        QSignalSpy failed(checker.get(), &Updater::checkFailed);
        checker->checkForUpdates();
        // Waiting for any of the three signals lets a wrong one fail at the counts below at once,
        // not after ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return upToDate.count() + failed.count() + available.count() > 0; }, 10'000));
        EXPECT_EQ(available.count(), 0);
        EXPECT_EQ(upToDate.count(), c.upToDate ? 1 : 0);
        EXPECT_EQ(failed.count(), c.upToDate ? 0 : 1);
    }
}

// A check still under way when the program quits ends silently: no failure alert while quitting.
TEST_F(HttpsUpdaterTest, aCheckUnderWayWhenTheUpdaterGoesTellsNothing)
{
    server.serve(key.manifest(QStringLiteral("1.1.0")));
    auto checker = updater();
    QSignalSpy failed(checker.get(), &Updater::checkFailed);
    QSignalSpy canCheck(checker.get(), &Updater::canCheckForUpdatesChanged);
    checker->checkForUpdates();
    ASSERT_EQ(checker->requestsStarted(), 1);
    // Forgets the change announced when the check began, so that only signals sent during
    // destruction are counted.
    canCheck.clear();
    // No event loop has run since the request started, so its answer cannot have been handled yet
    // and the check is still open.
    checker.reset();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(canCheck.count(), 0);
}

// Each refused configuration differs from the accepted one in a single point: no address, plain
// HTTP, or no key.
TEST(UpdaterConfigurationTest, checksOnlyHttpsAddressesWithAKey)
{
    const QByteArray key(32, 'k');
    EXPECT_FALSE(HttpsUpdater::isUsable({QUrl(), key, QStringLiteral("1.0")}));
    EXPECT_FALSE(HttpsUpdater::isUsable({QUrl(QStringLiteral("http://example.org/m")), key, QStringLiteral("1.0")}));
    EXPECT_FALSE(HttpsUpdater::isUsable({QUrl(QStringLiteral("https://example.org/m")), {}, QStringLiteral("1.0")}));
    EXPECT_TRUE(HttpsUpdater::isUsable({QUrl(QStringLiteral("https://example.org/m")), key, QStringLiteral("1.0")}));
    // Without an updater the command stays disabled and nothing is scheduled.
    Quillet::CheckForUpdatesViewModel none(nullptr);
    EXPECT_FALSE(none.canCheckForUpdates());
}

} // namespace
