/*
 * Wraps OpenSSL's EVP interface for Ed25519. Keys and contexts live in unique_ptrs with the
 * matching free functions, and base64 text is decoded strictly. verify() builds a key from the raw
 * bytes and runs a one-shot verification.
 */
#include "platform/update/ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

Pkey publicKeyOf(const QByteArray& raw) {
    // Input of the wrong length gives no key and never reaches OpenSSL.
    if (raw.size() != Ed25519::kPublicKeySize) return nullptr;
    return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(raw.constData()),
                                            static_cast<size_t>(raw.size())));
}

// Strict base64: the standard alphabet with padding, nothing else.
std::optional<QByteArray> decodeBase64(const QString& text) {
    // Characters outside Latin-1 become '?', which strict decoding then rejects.
    const QByteArray trimmed = text.trimmed().toLatin1();
    if (trimmed.isEmpty()) return std::nullopt;
    // In this mode, any character outside the base64 alphabet fails the decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace

namespace Ed25519 {

std::optional<QByteArray> parsePublicKey(const QString& base64) {
    const std::optional<QByteArray> raw = decodeBase64(base64);
    // Building the key in OpenSSL is the final test, so only bytes it accepts as a key are
    // returned.
    if (!raw || raw->size() != kPublicKeySize || !publicKeyOf(*raw)) return std::nullopt;
    return raw;
}

std::optional<QByteArray> parseSignature(const QString& base64) {
    const std::optional<QByteArray> raw = decodeBase64(base64);
    if (!raw || raw->size() != kSignatureSize) return std::nullopt;
    return raw;
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    // The signature length is checked before any OpenSSL object is made; a key of the wrong length
    // fails inside publicKeyOf.
    if (signature.size() != kSignatureSize) return false;
    const Pkey key = publicKeyOf(publicKey);
    const MdCtx context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    // Ed25519 signs the message itself: no digest is named, and the check is one call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // EVP_DigestVerify returns 1 only for a valid signature, so errors and mismatches both give
    // false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

}  // namespace Ed25519
