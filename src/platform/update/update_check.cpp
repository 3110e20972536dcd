/*
 * Runs one update check as a chain of asynchronous steps on the owner's thread. start() checks the
 * configuration and the key, then fetchFeed() and get() download the feed over https.
 * feedArrived() picks the newest release and vets its signature, address and size, and get() then
 * downloads the package. packageArrived() hands the package to the verifier pool, where
 * verifyAndKeep() checks the signature and saves the file. Every outcome ends in finish(), which
 * reports only once; m_finished then silences late callbacks, and the shared m_cancelled flag
 * tells the pool work not to write.
 */
#include "platform/update/update_check.h"

#include <QDir>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>

#include "platform/tasks/task_pool.h"
#include "platform/update/ed25519.h"
#include "platform/update/package_signature.h"

namespace {

// Qt aborts a reply when no bytes move for this long; the reply then finishes with an error, and
// the check reports failed.
constexpr int kTransferTimeoutMs = 60'000;

bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A file name from the package address that cannot leave the download
// folder: letters, digits, dots, dashes and underscores only, no leading dot.
QString safeFileName(const QUrl& url, const QString& version) {
    // fileName() is the last path segment, and every character outside the class becomes an
    // underscore; for example, "vantelio 0.2.deb" becomes "vantelio_0.2.deb".
    QString name = url.fileName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._+-]")), QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    // A name made only of dots, or an address with no file name, ends up empty here; for version
    // 0.2.0 it then becomes "Vantelio-0.2.0".
    if (name.isEmpty()) name = QStringLiteral("Vantelio-") + version;
    return name;
}

// Both members stay at their defaults on every early return; path is set only after a successful
// commit, so a set path implies a valid signature.
struct VerifiedPackage {
    bool signatureValid = false;
    std::optional<QString> path;  // set when written
};

// Runs on the verifier pool: checks the signature over the package and the
// version it is offered as, then writes the package whole and atomically,
// unless the check was cancelled meanwhile.
VerifiedPackage verifyAndKeep(const QByteArray& key, const QByteArray& signature, const QString& version,
                              const QByteArray& package, const QString& folder, const QString& fileName,
                              const std::shared_ptr<std::atomic_bool>& cancelled) {
    VerifiedPackage result;
    // The signed statement includes the version, so a package signed as 0.2.0 fails here when the
    // feed offers it as 0.3.0.
    result.signatureValid = Ed25519::verify(key, PackageSignature::signedBytes(version, package), signature);
    // The cancel flag is read after the costly hash and check, so a cancel that arrives during
    // verification still prevents the write.
    if (!result.signatureValid || *cancelled) return result;
    if (!QDir().mkpath(folder)) return result;
    // QSaveFile writes to a temporary file and renames it only on commit; each early return drops
    // the temporary file, so no partial package appears under the final name.
    QSaveFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || *cancelled)
        return result;
    if (file.commit()) result.path = file.fileName();
    return result;
}

}  // namespace

// The network manager is a child of the check, so it and its replies go with it;
// NoLessSafeRedirectPolicy makes Qt refuse redirects from https to http.
UpdateCheck::UpdateCheck(UpdateCheckOptions options, TaskPool* verifier, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_verifier(verifier),
      m_network(new QNetworkAccessManager(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateCheck::~UpdateCheck() {
    // This is set before the abort, because abort() emits finished synchronously, and that handler
    // must find the check over and report nothing.
    m_finished = true;  // an aborted transfer reports nothing any more
    *m_cancelled = true;
    if (m_reply) m_reply->abort();
}

void UpdateCheck::start() {
    // Both tests run on every call, and either failing reports failed; the raw key is kept in
    // m_key for the package verification later.
    const auto key = Ed25519::parsePublicKey(m_options.configuration.publicKey);
    if (!m_options.configuration.isConfigured() || !key) {
        finish(UpdateCheckResult::Outcome::failed,
               QStringLiteral("As atualizações não estão configuradas nesta cópia do Vantelio."));
        return;
    }
    m_key = *key;
    fetchFeed();
}

void UpdateCheck::cancel() {
    // A second cancel, or a cancel after any outcome, does nothing; otherwise the flag also
    // reaches verification work already on the pool.
    if (m_finished) return;
    *m_cancelled = true;
    // Reported before the transfer is stopped, so that the aborted reply finds the check over.
    finish(UpdateCheckResult::Outcome::cancelled,
           QStringLiteral("A procura por atualizações foi cancelada."));
    if (m_reply) m_reply->abort();
}

void UpdateCheck::fetchFeed() {
    get(QUrl(m_options.configuration.feedUrl, QUrl::StrictMode), m_options.maximumFeedBytes,
        &UpdateCheck::feedArrived);
}

// `then` is the member function that receives the body on success; each outcome other than success
// calls finish() instead.
void UpdateCheck::get(const QUrl& url, qint64 limit, void (UpdateCheck::*then)(const QByteArray&)) {
    if (!isHttps(url)) {
        finish(UpdateCheckResult::Outcome::refused,
               QStringLiteral("O endereço das atualizações não é seguro (https) e foi recusado."));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Vantelio/") + m_options.currentVersion.toString());
    // The extra certificates are added to the default CA set for this request only, so ordinary
    // public certificates stay trusted.
    if (!m_options.extraTrustedCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_options.extraTrustedCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // The flag is shared by both handlers, so the finished handler can tell its own size abort
    // apart from a network error.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [reply, limit, tooLarge](qint64 received, qint64 total) {
                // total is the announced size, or -1 when unknown; with a 10 MB limit, an
                // announced 12 MB aborts at the first progress signal, and an unannounced body is
                // aborted once more than 10 MB have arrived.
                if (received > limit || total > limit) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, then, tooLarge] {
        // The reply is freed even when the check is already over, because an aborted reply still
        // emits finished.
        reply->deleteLater();
        if (m_finished) return;
        if (*tooLarge) {
            finish(
                UpdateCheckResult::Outcome::refused,
                QStringLiteral("O site de atualizações mandou um arquivo grande demais; nada foi guardado."));
            return;
        }
        // Redirects may only lead to https addresses.
        if (reply->error() == QNetworkReply::InsecureRedirectError || !isHttps(reply->url())) {
            finish(UpdateCheckResult::Outcome::refused,
                   QStringLiteral("O endereço das atualizações não é seguro (https) e foi recusado."));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            finish(UpdateCheckResult::Outcome::failed,
                   QStringLiteral(
                       "Não consegui falar com o site de atualizações. Verifique a conexão e tente de "
                       "novo."));
            return;
        }
        (this->*then)(reply->readAll());
    });
}

void UpdateCheck::feedArrived(const QByteArray& body) {
    const auto items = Appcast::parse(body);
    if (!items) {
        finish(UpdateCheckResult::Outcome::failed,
               QStringLiteral("A lista de versões do site de atualizações não pôde ser lida."));
        return;
    }
    // The candidate is kept in a member because packageArrived() needs it after the download;
    // newestAbove() returns only items whose version parsed, so the dereference below holds.
    m_candidate = Appcast::newestAbove(*items, m_options.currentVersion);
    if (!m_candidate) {
        finish(UpdateCheckResult::Outcome::upToDate,
               QStringLiteral("Você já tem a versão mais recente do Vantelio (") +
                   m_options.currentVersion.toString() + QStringLiteral(")."));
        return;
    }
    const QString version = m_candidate->version->toString();
    // Only the form is checked here (base64 of 64 bytes), so a malformed signature is refused
    // before any download starts.
    if (!Ed25519::parseSignature(m_candidate->signature)) {
        finish(UpdateCheckResult::Outcome::refused,
               QStringLiteral("A versão ") + version +
                   QStringLiteral(" não tem uma assinatura válida e foi recusada."));
        return;
    }
    if (!isHttps(m_candidate->packageUrl)) {
        finish(UpdateCheckResult::Outcome::refused,
               QStringLiteral("A versão ") + version +
                   QStringLiteral(" não vem de um endereço seguro (https) e foi recusada."));
        return;
    }
    // With a 200 MB maximum, an announced 50 MB gives a limit of 50 MB, and an announced size of 0
    // or -1 gives 200 MB; an announced 300 MB is refused by the next test.
    const qint64 limit = m_candidate->packageLength > 0
                             ? std::min(m_candidate->packageLength, m_options.maximumPackageBytes)
                             : m_options.maximumPackageBytes;
    if (m_candidate->packageLength > m_options.maximumPackageBytes) {
        finish(UpdateCheckResult::Outcome::refused, QStringLiteral("O pacote da versão ") + version +
                                                        QStringLiteral(" é grande demais e foi recusado."));
        return;
    }
    get(m_candidate->packageUrl, limit, &UpdateCheck::packageArrived);
}

void UpdateCheck::packageArrived(const QByteArray& body) {
    // The item is copied because the finished handler below captures it, and the dereferences are
    // backed by the checks already made in feedArrived().
    const AppcastItem item = *m_candidate;
    const QString version = item.version->toString();
    const QByteArray signature = *Ed25519::parseSignature(item.signature);
    // Each version gets its own subfolder of the download folder, so packages of different
    // versions never share a path.
    const QString folder = QDir(m_options.downloadFolder).filePath(version);
    const QString fileName = safeFileName(item.packageUrl, version);
    // The watcher is a child of the check, so it goes with the check and delivers nothing
    // afterwards; its finished signal arrives on this thread.
    auto* watcher = new QFutureWatcher<VerifiedPackage>(this);
    connect(watcher, &QFutureWatcher<VerifiedPackage>::finished, this, [this, watcher, item, version] {
        watcher->deleteLater();
        if (m_finished) return;
        const auto notKept = [this, &version] {
            finish(
                UpdateCheckResult::Outcome::failed,
                QStringLiteral("Não consegui guardar o pacote da versão ") + version + QStringLiteral("."));
        };
        // No result: the verification ended in an exception or the pool had
        // shut down; nothing was kept.
        const QFuture<VerifiedPackage> future = watcher->future();
        // An empty future means verifyAndKeep threw, or the pool refused or dropped the work, and
        // so no file was written.
        if (future.resultCount() == 0) {
            notKept();
            return;
        }
        const VerifiedPackage verified = future.result();
        if (!verified.signatureValid) {
            finish(UpdateCheckResult::Outcome::refused,
                   QStringLiteral("O pacote da versão ") + version +
                       QStringLiteral(" não passou na verificação de assinatura e foi descartado."));
            return;
        }
        if (!verified.path) {
            notKept();
            return;
        }
        finish(UpdateCheckResult::Outcome::updateAvailable,
               QStringLiteral("O Vantelio ") + version + QStringLiteral(" está disponível."),
               UpdateOffer{*item.version, item.title, item.description, item.packageUrl, *verified.path});
    });
    // The work captures copies of the key, signature, body and paths, and shares only the cancel
    // flag, so it never touches the check object itself.
    watcher->setFuture(m_verifier->future([key = m_key, signature, versionText = item.versionText, body,
                                           folder, fileName, cancelled = m_cancelled] {
        return verifyAndKeep(key, signature, versionText, body, folder, fileName, cancelled);
    }));
}

void UpdateCheck::finish(UpdateCheckResult::Outcome outcome, const QString& message,
                         std::optional<UpdateOffer> offer) {
    // This guard makes the check report exactly once, whatever order cancel, aborted replies and
    // the verifier's result arrive in.
    if (m_finished) return;
    m_finished = true;
    Q_EMIT finished(UpdateCheckResult{outcome, std::move(offer), message});
}
