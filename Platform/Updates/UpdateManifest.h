#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace Platform {

// The version manifest: the first line is the Ed25519 signature (base64) of everything after
// it; the rest is a JSON object {"version": "1.2.0", "link": "https://…"}. Nothing of it is
// read before the signature has been checked.
struct UpdateManifest {
    QString version;
    QUrl link;

    static constexpr qsizetype maximumSize = 64 * 1024;

    struct Result;
    // The manifest, or the reason it was refused. `publicKey` is the raw 32-byte key.
    static Result read(const QByteArray& document, const QByteArray& publicKey);
    // -1, 0 or 1 as `available` is older than, equal to or newer than `current`.
    static int compareVersions(const QString& available, const QString& current);
};

struct UpdateManifest::Result {
    std::optional<UpdateManifest> manifest;
    QString error;
};

// Ed25519 through OpenSSL: whether `signature` is the key's signature of `message`.
bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

} // namespace Platform
