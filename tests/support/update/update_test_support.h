#pragma once

// For the update tests: Ed25519 keys made in the test, and a small https
// server on 127.0.0.1 with a self-signed certificate, answering fixed bodies
// by path.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/update/update_settings_store.h"

class QSslServer;
class QTcpServer;
class QTcpSocket;

namespace update_test {

// An Ed25519 key pair.
struct SigningKey {
    QByteArray privateKey;  // PEM
    QString publicKeyBase64;

    static SigningKey generate();
    // The base64 signature of `message`.
    QString sign(const QByteArray& message) const;
    // The base64 signature of `package` offered as `version`, as a release is signed.
    QString signPackage(const QString& version, const QByteArray& package) const;
};

// The update switch and date kept in memory.
struct MemorySettings : UpdateSettingsStore {
    bool automatic = false;
    std::optional<QDateTime> last;
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool value) override { automatic = value; }
    std::optional<QDateTime> lastCheckDate() const override { return last; }
    void setLastCheckDate(const QDateTime& date) override { last = date; }
};

// A feed announcing one release; no signature attribute when `signature` is empty.
QByteArray feedXml(const QString& version, const QString& packageUrl, const QString& signature,
                   const QString& notes = QStringLiteral("Novidades."));

// A self-signed certificate for 127.0.0.1 and its key.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
    static TlsIdentity generate();
};

// Answers GET requests with the bodies set by path; 404 for any other path.
// A redirect answers 302 with a Location. Plain http when no identity is given.
class LocalServer : public QObject {
    Q_OBJECT
  public:
    explicit LocalServer(const TlsIdentity* identity);
    ~LocalServer() override;

    void setBody(const QString& path, const QByteArray& body);
    void setRedirect(const QString& path, const QString& location);
    // The address of a path on this server.
    QString url(const QString& path) const;
    // Paths requested so far, in order.
    QStringList requests() const { return m_requests; }

  private:
    void serve(QTcpSocket* socket);

    QTcpServer* m_server;
    bool m_https;
    QHash<QString, QByteArray> m_bodies;
    QHash<QString, QString> m_redirects;
    QStringList m_requests;
};

}  // namespace update_test
