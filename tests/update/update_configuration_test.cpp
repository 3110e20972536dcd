/*
 * Checks three gates that the update path relies on. UpdateConfiguration accepts only an https
 * feed written in lowercase on a real site together with a parseable key. Ed25519 verifies only
 * the exact signed bytes under the matching key. AppVersion compares versions part by part as
 * numbers, with missing trailing parts treated as zero.
 */
#include <gtest/gtest.h>

#include "platform/update/app_version.h"
#include "platform/update/ed25519.h"
#include "platform/update/update_configuration.h"
#include "update/update_test_support.h"

namespace {

TEST(UpdateConfiguration, ConfiguredOnlyWithAnHttpsFeedAndAUsableKey) {
    const QString key = update_test::SigningKey::generate().publicKeyBase64;
    const QString feed = QStringLiteral("https://vantelio.example/appcast.xml");
    // An upper-case scheme, a placeholder host, an unexpanded build variable, and a key that is
    // not base64 or has the wrong length each leave the configuration unconfigured.
    const struct {
        const char* what;
        QString feed;
        QString key;
        bool configured;
    } cases[] = {
        {"https feed and key", feed, key, true},
        {"plain http feed", QStringLiteral("http://vantelio.example/appcast.xml"), key, false},
        {"scheme in capitals", QStringLiteral("HTTPS://vantelio.example/appcast.xml"), key, false},
        {"placeholder site", QStringLiteral("https://SEU-SITE.example/appcast.xml"), key, false},
        {"empty key", feed, QString(), false},
        {"unexpanded build variable", feed, QStringLiteral("$(UPDATE_PUBLIC_KEY)"), false},
        {"key that is not base64", feed, QStringLiteral("não é uma chave"), false},
        {"key of the wrong length", feed, QStringLiteral("AAAA"), false},
        {"no entries at all", QString(), QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((UpdateConfiguration{c.feed, c.key}.isConfigured()), c.configured) << c.what;
}

TEST(UpdateConfiguration, ABuildWithoutOptionsIsNotConfigured) {
    EXPECT_FALSE(UpdateConfiguration::fromBuild().isConfigured());
}

TEST(Ed25519, VerifiesOnlyTheSignedBytesUnderTheRightKey) {
    const update_test::SigningKey signer = update_test::SigningKey::generate();
    const update_test::SigningKey stranger = update_test::SigningKey::generate();
    const QByteArray message("pacote da versão 0.2.0");
    const QByteArray key = *Ed25519::parsePublicKey(signer.publicKeyBase64);
    const QByteArray signature = *Ed25519::parseSignature(signer.sign(message));

    EXPECT_TRUE(Ed25519::verify(key, message, signature));
    QByteArray tampered = message;
    tampered[0] = 'P';
    EXPECT_FALSE(Ed25519::verify(key, tampered, signature));
    EXPECT_FALSE(Ed25519::verify(*Ed25519::parsePublicKey(stranger.publicKeyBase64), message, signature));
    // A 63-byte signature, one byte short of an Ed25519 signature's 64, must fail verification.
    EXPECT_FALSE(Ed25519::verify(key, message, signature.left(63)));
    EXPECT_FALSE(Ed25519::parseSignature(QStringLiteral("@@@")).has_value());
}

TEST(AppVersion, ComparesPartByPartAsNumbers) {
    auto v = [](const char* text) { return *AppVersion::parse(QString::fromLatin1(text)); };
    EXPECT_GT(v("1.10"), v("1.9"));
    EXPECT_EQ(v("1.2"), v("1.2.0"));
    EXPECT_GT(v("0.2.0"), v("0.1.9"));
    EXPECT_LT(v("0.1.0"), v("0.1.0.1"));
    // Rejected inputs: empty text, an empty part, letters, a prefix, more than four parts, a sign,
    // a suffix, and 9999999.
    for (const char* bad : {"", "1..2", "1.2a", "v1.2", "1.2.3.4.5", "-1", "1.2 beta", "9999999"})
        EXPECT_FALSE(AppVersion::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

}  // namespace
