/*
 * Turns the downloaded bytes into a version and a link, or into a reason for refusal. read()
 * checks size, then signature, and parses the JSON only after verifyEd25519() has accepted the
 * exact bytes of the body. compareVersions() then ranks the version found against the running one.
 */
#include "UpdateManifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>
#include <openssl/evp.h>

#include <memory>

namespace Platform {

bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // The key length passed to OpenSSL below is fixed at 32, so a shorter array would be read past
    // its end.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    // No digest is named because Ed25519 does its own hashing; it also takes the message in one
    // call, not in pieces.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 and negative values are mismatches and errors.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

UpdateManifest::Result UpdateManifest::read(const QByteArray& document, const QByteArray& publicKey)
{
    if (document.size() > maximumSize)
        return {std::nullopt, QStringLiteral("The version manifest is too large.")};
    // A 64-byte signature takes 88 base64 characters, so with a plain newline lineEnd is 88 and
    // the body starts at byte 89. White space around the signature is trimmed, but the body must
    // stay byte for byte as signed.
    const qsizetype lineEnd = document.indexOf('\n');
    if (lineEnd < 0)
        return {std::nullopt, QStringLiteral("The version manifest has no signature.")};
    const auto signature =
        QByteArray::fromBase64Encoding(document.left(lineEnd).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray body = document.mid(lineEnd + 1);
    if (!signature || !verifyEd25519(body, *signature, publicKey))
        return {std::nullopt, QStringLiteral("The version manifest's signature is not valid.")};

    // Malformed JSON gives an empty object here, and so an empty version, which the next check
    // refuses.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    UpdateManifest manifest{object.value(QLatin1String("version")).toString(),
                            QUrl(object.value(QLatin1String("link")).toString(), QUrl::StrictMode)};
    // Leading numbers are enough: "1.2beta" counts as 1.2, while "beta" is null.
    if (QVersionNumber::fromString(manifest.version).isNull())
        return {std::nullopt, QStringLiteral("The version manifest names no version.")};
    // The link is only shown; still, only web addresses are offered.
    if (!manifest.link.isValid() || manifest.link.scheme() != QLatin1String("https"))
        manifest.link = QUrl();
    return {manifest, {}};
}

// Parts compare as numbers, so 1.10 is newer than 1.9. Normalizing drops trailing zeros, which
// makes 1.2.0 equal to 1.2.
int UpdateManifest::compareVersions(const QString& available, const QString& current)
{
    const int order = QVersionNumber::compare(QVersionNumber::fromString(available).normalized(),
                                              QVersionNumber::fromString(current).normalized());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace Platform
