/*
 * Drives UpdateCheck end to end against a local TLS server: it fetches a feed, downloads the
 * offered package, verifies its signature on a TaskPool thread and keeps it in a per-version
 * download folder. run() builds the options, starts the check, waits for its finished signal and
 * then drains the pool, so neither pool nor check outlives the call. The tests show that only a
 * newer package, correctly signed and served over https, is kept. They also show that every
 * refusal or failure leaves the download folder empty and that file names taken from the feed are
 * sanitised.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include "platform/tasks/task_pool.h"
#include "platform/update/package_signature.h"
#include "platform/update/update_check.h"
#include "update/update_test_support.h"

namespace {

using Outcome = UpdateCheckResult::Outcome;
using update_test::LocalServer;
using update_test::SigningKey;
using update_test::TlsIdentity;

// Built on first use and then shared, because every server in these tests presents it and run()
// always trusts identity().certificate.
const TlsIdentity& identity() {
    static const TlsIdentity id = TlsIdentity::generate();
    return id;
}

// Each byte is computed from its index, so every run serves identical content. Index 1000, which
// the tampered case flips, lies well inside the 300 000 bytes.
QByteArray packageBytes() {
    QByteArray bytes(300'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((static_cast<quint64>(i) * 7919u) % 251u);
    return bytes;
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    // `verifierGone`: the verifier pool was shut down before the check started.
    UpdateCheckResult run(const QString& feedUrl, const QString& publicKey, bool verifierGone = false) {
        UpdateCheckOptions options;
        options.configuration = {feedUrl, publicKey};
        options.currentVersion = *AppVersion::parse(QStringLiteral("0.1.0"));
        options.downloadFolder = downloads.path();
        options.extraTrustedCertificates = {identity().certificate};
        // The pool is local to the call. Shutting it down before the check starts is how
        // verifierGone leaves the check with nowhere to verify.
        TaskPool pool(1);
        if (verifierGone) pool.shutdown();
        UpdateCheck check(options, &pool);
        std::optional<UpdateCheckResult> result;
        // The lambda also catches a finished emitted synchronously inside start(), which a later
        // spy wait would miss. The test waits only when no result has arrived yet.
        QObject::connect(&check, &UpdateCheck::finished, [&](const UpdateCheckResult& r) { result = r; });
        QSignalSpy finished(&check, &UpdateCheck::finished);
        check.start();
        if (!result) {
            EXPECT_TRUE(finished.wait(20'000));
        }
        // Lets any queued verification task end before the pool and the check go out of scope.
        pool.waitForDone();
        // If finished never arrived, a default-constructed result is returned and the caller's own
        // expectations report the failure, where value() would throw instead.
        return result.value_or(UpdateCheckResult{});
    }

    // Release 0.2.0 on the feed, its package served and signed with the test key.
    void serveSignedRelease() {
        // The feed advertises this server's URL for the package, along with a signature over
        // version 0.2.0 and exactly these bytes.
        const QString packagePath = QStringLiteral("/pkg/vantelio_0.2.0_amd64.deb");
        server.setBody(packagePath, package);
        server.setBody(QStringLiteral("/appcast.xml"),
                       update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath),
                                            signer.signPackage(QStringLiteral("0.2.0"), package)));
    }

    // Every file kept in the download folder.
    QStringList keptFiles() const {
        // Looks one level down, since each version gets its own subfolder. Files are listed as
        // version/name so that a failure message can name them.
        QStringList files;
        QDir root(downloads.path());
        for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(root.filePath(version)).entryList(QDir::Files))
                files << version + QLatin1Char('/') + file;
        return files;
    }

    QTemporaryDir downloads;
    // Serves https with the shared identity. A LocalServer built with nullptr serves plain http
    // instead, as the later tests do.
    LocalServer server{&identity()};
    SigningKey signer = SigningKey::generate();
    QByteArray package = packageBytes();
};

// The statement the release key signs, byte for byte as docs/updates.md gives it.
TEST(PackageSignatureTest, TheSignedStatementBindsTheVersionAndThePackage) {
    // The statement trims surrounding whitespace from the version, puts the package's sha512 in
    // hex, and ends with a newline. This is how one signature covers both the version in the feed
    // and the bytes that are downloaded.
    EXPECT_EQ(
        PackageSignature::signedBytes(QStringLiteral(" 0.2.0\n"), QByteArray("abc")),
        QByteArray(
            "Vantelio package\nversion 0.2.0\nsha512 "
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
            "ebbd454d4423643ce80e2a9ac94fa54ca49f\n"));
}

TEST_F(UpdateCheckTest, OffersANewerReleaseWhosePackageIsSigned) {
    serveSignedRelease();
    const UpdateCheckResult result = run(server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64);

    ASSERT_EQ(result.outcome, Outcome::updateAvailable) << result.message.toStdString();
    ASSERT_TRUE(result.offer.has_value());
    EXPECT_EQ(result.offer->version.toString(), QStringLiteral("0.2.0"));
    EXPECT_EQ(result.offer->notes, QStringLiteral("Novidades."));
    QFile kept(result.offer->packagePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), package);
    // The package is kept under the test's download folder, not wherever the feed URL pointed.
    EXPECT_TRUE(result.offer->packagePath.startsWith(downloads.path()));
    EXPECT_FALSE(QFileInfo(result.offer->packagePath).isExecutable())
        << "the package is handed over, never run";
}

// With the pool shut down before start, verification cannot run. The check fails with a message
// naming the version, and the downloaded bytes are not left on disk unverified.
TEST_F(UpdateCheckTest, APackageThatCouldNotBeVerifiedIsNotKeptAndTheCheckSaysSo) {
    serveSignedRelease();
    const UpdateCheckResult result =
        run(server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64, true);

    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.message, QStringLiteral("Não consegui guardar o pacote da versão 0.2.0."));
    EXPECT_FALSE(result.offer.has_value());
    EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(QLatin1Char(' ')).toStdString();
}

// Each case serves a feed and a package over https unless it says otherwise.
struct RefusalCase {
    const char* what;
    Outcome outcome;
    // Tells whether the check should reach the package URL at all; refusals decided from the feed
    // alone must not download anything.
    bool packageRequested;
};

TEST_F(UpdateCheckTest, RefusesWhatCannotBeTrustedAndKeepsNothing) {
    const QString packagePath = QStringLiteral("/pkg/vantelio_0.2.0_amd64.deb");
    const QString goodSignature = signer.signPackage(QStringLiteral("0.2.0"), package);
    const SigningKey stranger = SigningKey::generate();
    // A second server without TLS. It holds the package and, later, a feed, so that any request
    // made over plain http shows up in its log.
    LocalServer plain(nullptr);
    plain.setBody(packagePath, package);

    struct Case {
        RefusalCase expect;
        QByteArray served;  // the package bytes the server hands out
        QByteArray feed;    // the feed
        QString feedUrl;    // where the check looks
        QString key;        // the key the build carries
    };
    QByteArray tampered = package;
    // One bit of one byte is flipped, so the length stays the same but the hash differs; only
    // signature verification can catch this.
    tampered[1000] = static_cast<char>(tampered[1000] ^ 0x20);
    // An older release's package, genuinely signed for what it is.
    const QString olderSignature = signer.signPackage(QStringLiteral("0.1.5"), package);
    // The rows that download are refused only at verification: a genuine signature for an older
    // version, a bare signature over the bytes without the statement, a feed saying 0.2 where
    // 0.2.0 was signed, a flipped byte, and a key the build does not carry. The other rows are
    // settled before any download happens: no signature, an http package URL, no newer release, a
    // feed redirected to http, and a document that is not a feed.
    const Case cases[] = {
        {{"older signed package offered as newer", Outcome::refused, true},
         package,
         update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), olderSignature),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"signature over the package alone", Outcome::refused, true},
         package,
         update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), signer.sign(package)),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"same version written another way", Outcome::refused, true},
         package,
         update_test::feedXml(QStringLiteral("0.2"), server.url(packagePath), goodSignature),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"tampered package", Outcome::refused, true},
         tampered,
         update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), goodSignature),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"signed with another key", Outcome::refused, true},
         package,
         update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), goodSignature),
         server.url(QStringLiteral("/appcast.xml")),
         stranger.publicKeyBase64},
        {{"no signature", Outcome::refused, false},
         package,
         update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), QString()),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"package over plain http", Outcome::refused, false},
         package,
         update_test::feedXml(QStringLiteral("0.2.0"), plain.url(packagePath), goodSignature),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"only older or equal releases", Outcome::upToDate, false},
         package,
         update_test::feedXml(QStringLiteral("0.1.0"), server.url(packagePath), goodSignature),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
        {{"feed redirected to plain http", Outcome::refused, false},
         package,
         QByteArray(),
         server.url(QStringLiteral("/moved.xml")),
         signer.publicKeyBase64},
        {{"feed that is not a feed", Outcome::failed, false},
         package,
         QByteArray("<html/>"),
         server.url(QStringLiteral("/appcast.xml")),
         signer.publicKeyBase64},
    };
    // Set once outside the loop. The https server's /moved.xml redirects here, so following that
    // redirect would be recorded in plain.requests().
    plain.setBody(QStringLiteral("/appcast.xml"),
                  update_test::feedXml(QStringLiteral("0.2.0"), server.url(packagePath), goodSignature));
    server.setRedirect(QStringLiteral("/moved.xml"), plain.url(QStringLiteral("/appcast.xml")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect.what);
        // Each case overwrites both bodies on the shared server. The redirect case sets an empty
        // appcast body, which it never reads because it asks for /moved.xml.
        server.setBody(packagePath, c.served);
        server.setBody(QStringLiteral("/appcast.xml"), c.feed);
        // The servers keep their request logs across cases, so only the growth of the count during
        // this run is compared.
        const qsizetype before = server.requests().count(packagePath) + plain.requests().count(packagePath);
        const UpdateCheckResult result = run(c.feedUrl, c.key);
        EXPECT_EQ(result.outcome, c.expect.outcome) << result.message.toStdString();
        // Every case, including upToDate, must offer nothing and still explain itself in a
        // message.
        EXPECT_FALSE(result.offer.has_value());
        EXPECT_FALSE(result.message.isEmpty());
        const qsizetype after = server.requests().count(packagePath) + plain.requests().count(packagePath);
        EXPECT_EQ(after > before, c.expect.packageRequested);
        EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(QLatin1Char(' ')).toStdString();
    }
    // Checked after all cases: neither the http package URL nor the redirected feed was ever
    // fetched.
    EXPECT_TRUE(plain.requests().isEmpty()) << "nothing is ever fetched over plain http";
}

TEST_F(UpdateCheckTest, AnHttpFeedIsNeverAsked) {
    LocalServer plain(nullptr);
    plain.setBody(QStringLiteral("/appcast.xml"),
                  update_test::feedXml(QStringLiteral("0.2.0"), plain.url(QStringLiteral("/p")),
                                       signer.signPackage(QStringLiteral("0.2.0"), package)));
    // The feed URL itself is plain http. The outcome may be refused or failed, but no request may
    // reach the server.
    const UpdateCheckResult result = run(plain.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64);
    EXPECT_NE(result.outcome, Outcome::updateAvailable);
    EXPECT_TRUE(plain.requests().isEmpty());
}

// The URL's last segment percent-decodes to a leading dot, a space and a semicolon. The kept name
// drops the leading dot and turns each of the other two characters into an underscore.
TEST_F(UpdateCheckTest, PackageNamesFromTheFeedStayInsideTheDownloadFolder) {
    server.setBody(QStringLiteral("/pkg/.hidden%20name%3B.deb"), package);
    server.setBody(QStringLiteral("/appcast.xml"),
                   update_test::feedXml(QStringLiteral("0.2.0"),
                                        server.url(QStringLiteral("/pkg/.hidden%20name%3B.deb")),
                                        signer.signPackage(QStringLiteral("0.2.0"), package)));
    const UpdateCheckResult result = run(server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64);
    ASSERT_EQ(result.outcome, Outcome::updateAvailable) << result.message.toStdString();
    const QFileInfo kept(result.offer->packagePath);
    // The package is kept directly in the version's subfolder and nowhere else.
    EXPECT_EQ(kept.absoluteDir().absolutePath(), QDir(downloads.path()).filePath(QStringLiteral("0.2.0")));
    EXPECT_EQ(kept.fileName(), QStringLiteral("hidden_name_.deb"));
}

}  // namespace
