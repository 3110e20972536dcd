#pragma once

// One update check: fetch the feed, take the newest release above ours,
// download its package and keep it only when its Ed25519 signature over the
// downloaded bytes and the version the feed announces (PackageSignature)
// verifies under the build's key. Everything travels over
// https only: the feed, the package and every redirect on the way.
//
// Main thread: the network work runs on the main event loop; verifying and
// writing the package run on the pool given by the owner. A cancelled check
// reports `cancelled` at once and starts no further download or write; a
// package whose verification had already finished may still be kept (it is
// verified).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

#include "platform/update/app_version.h"
#include "platform/update/appcast.h"
#include "platform/update/update_configuration.h"

class QNetworkAccessManager;
class QNetworkReply;
class TaskPool;

// A verified release, ready to be handed to the system.
struct UpdateOffer {
    AppVersion version;
    QString title;
    QString notes;
    QUrl packageUrl;
    QString packagePath;  // the verified package on disk
};

struct UpdateCheckResult {
    enum class Outcome {
        updateAvailable,  // `offer` holds the verified package
        upToDate,         // no release above ours
        refused,          // a newer release failed a safety test; nothing was kept
        failed,           // the feed or the package could not be had
        cancelled,
    };
    Outcome outcome = Outcome::failed;
    std::optional<UpdateOffer> offer;
    QString message;  // pt-BR, for the user
};

struct UpdateCheckOptions {
    UpdateConfiguration configuration;
    AppVersion currentVersion;
    QString downloadFolder;                           // where verified packages are kept
    QList<QSslCertificate> extraTrustedCertificates;  // beside the system's (local test servers)
    qint64 maximumFeedBytes = 2 * 1024 * 1024;
    qint64 maximumPackageBytes = qint64(512) * 1024 * 1024;
};

class UpdateCheck : public QObject {
    Q_OBJECT
  public:
    UpdateCheck(UpdateCheckOptions options, TaskPool* verifier, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Starts the check; finished() follows exactly once.
    void start();
    // Stops the check; finished() reports `cancelled` at once.
    void cancel();

  Q_SIGNALS:
    void finished(const UpdateCheckResult& result);

  private:
    void fetchFeed();
    void feedArrived(const QByteArray& body);
    void packageArrived(const QByteArray& body);
    // GETs `url` over https, at most `limit` bytes; `then` gets the body.
    void get(const QUrl& url, qint64 limit, void (UpdateCheck::*then)(const QByteArray&));
    void finish(UpdateCheckResult::Outcome outcome, const QString& message,
                std::optional<UpdateOffer> offer = std::nullopt);

    UpdateCheckOptions m_options;
    TaskPool* m_verifier;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_key;
    std::optional<AppcastItem> m_candidate;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    bool m_finished = false;
};
