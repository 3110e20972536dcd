#pragma once

// Ed25519 signatures, checked with OpenSSL. Keys and signatures travel as
// base64 text; a key is the raw 32-byte public key. Any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace Ed25519 {

constexpr int kPublicKeySize = 32;
constexpr int kSignatureSize = 64;

// The raw public key from its base64 text (surrounding white space allowed);
// nothing when the text is not base64 of exactly 32 bytes or OpenSSL refuses
// the key.
std::optional<QByteArray> parsePublicKey(const QString& base64);

// The raw signature from its base64 text; nothing unless it is 64 bytes.
std::optional<QByteArray> parseSignature(const QString& base64);

// Whether `signature` is a valid signature of `message` under `publicKey`.
// False for a malformed key or signature.
bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

}  // namespace Ed25519
