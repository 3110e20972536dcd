/*
 * Support for update tests. It generates Ed25519 keys and signatures over
 * PackageSignature::signedBytes, feed XML for a version, and a self-signed EC certificate for
 * 127.0.0.1. LocalServer is a minimal HTTP or HTTPS server on a free localhost port that answers
 * from tables of bodies and redirects and records every request path. OpenSSL objects are held in
 * unique_ptr with their matching free function, and any failing OpenSSL step throws
 * std::runtime_error through require.
 */
#include "update/update_test_support.h"

#include "platform/update/package_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace update_test {

namespace {

// Binds the free function at compile time, so each unique_ptr alias needs no deleter object.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// Throws so that a failing step stops the test with its name, instead of going on with null
// OpenSSL objects.
void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// The returned pointer refers to the BIO's own memory. It is copied into the QByteArray while the
// BIO still lives.
QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Written without a cipher or passphrase, so PEM_read_bio_PrivateKey in sign can load it with no
// callback.
QByteArray privatePem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "private pem");
    return bioText(bio.get());
}

// EC keys use the named curve prime256v1 (P-256). Other types, such as Ed25519, need no parameters
// and go through a generic keygen context.
Pkey generateKey(int type) {
    EVP_PKEY* key = nullptr;
    if (type == EVP_PKEY_EC) {
        key = EVP_EC_gen("prime256v1");
    } else {
        std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
            EVP_PKEY_CTX_new_id(type, nullptr));
        require(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &key) == 1,
                "keygen");
    }
    require(key != nullptr, "key");
    return Pkey(key);
}

}  // namespace

// An Ed25519 public key is exactly 32 raw bytes, and base64 turns it into 44 characters. The
// private half is kept as PEM so sign can reload it.
SigningKey SigningKey::generate() {
    const Pkey key = generateKey(EVP_PKEY_ED25519);
    unsigned char raw[32];
    size_t length = sizeof raw;
    require(EVP_PKEY_get_raw_public_key(key.get(), raw, &length) == 1 && length == 32, "raw public key");
    return {privatePem(key.get()),
            QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), 32).toBase64())};
}

// Ed25519 signs the message in one pass with no separate digest. That is why the digest is null
// and EVP_DigestSign gets the whole message at once. The 64-byte signature becomes 88 base64
// characters.
QString SigningKey::sign(const QByteArray& message) const {
    Bio bio(BIO_new_mem_buf(privateKey.constData(), static_cast<int>(privateKey.size())));
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    MdCtx ctx(EVP_MD_CTX_new());
    require(key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1,
            "sign init");
    unsigned char signature[64];
    size_t length = sizeof signature;
    require(EVP_DigestSign(ctx.get(), signature, &length,
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<size_t>(message.size())) == 1,
            "sign");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<char*>(signature), static_cast<int>(length)).toBase64());
}

QString SigningKey::signPackage(const QString& version, const QByteArray& package) const {
    // Signs exactly the byte string PackageSignature builds from version and package, so the
    // application's check sees the same input.
    return sign(PackageSignature::signedBytes(version, package));
}

QByteArray feedXml(const QString& version, const QString& packageUrl, const QString& signature,
                   const QString& notes) {
    // An empty signature leaves the attribute out entirely, which gives a feed item without a
    // signature.
    const QString signatureAttribute =
        signature.isEmpty() ? QString() : QStringLiteral(" vantelio:signature=\"%1\"").arg(signature);
    return QStringLiteral(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:vantelio="urn:vantelio:update"><channel>
<item><title>Vantelio %1</title><vantelio:version>%1</vantelio:version><description>%4</description>
<enclosure url="%2" type="application/octet-stream"%3/></item>
</channel></rss>)")
        .arg(version, packageUrl, signatureAttribute, notes.toHtmlEscaped())
        .toUtf8();
}

TlsIdentity TlsIdentity::generate() {
    const Pkey key = generateKey(EVP_PKEY_EC);
    X509Ptr cert(X509_new());
    require(cert != nullptr, "x509");
    // Version field 2 means an X.509 v3 certificate, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from one hour ago, so small clock differences do not make it not yet valid, until 24
    // hours ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients check an IP address against the subjectAltName. CA:TRUE lets tests trust this
    // certificate directly as its own issuer.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        require(extension != nullptr, "extension");
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "x509 sign");
    Bio bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_X509(bio.get(), cert.get()) == 1, "cert pem");
    return {QSslCertificate(bioText(bio.get()), QSsl::Pem),
            QSslKey(privatePem(key.get()), QSsl::Ec, QSsl::Pem)};
}

// QSslServer derives from QTcpServer, so one pointer serves both modes. The server is a child of
// this object and is deleted with it. Port 0 lets the system pick a free port, and url reads it
// back.
LocalServer::LocalServer(const TlsIdentity* identity) : m_https(identity != nullptr) {
    if (identity) {
        auto* server = new QSslServer(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(identity->certificate);
        tls.setPrivateKey(identity->key);
        server->setSslConfiguration(tls);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // Drains every queued connection each time the signal fires.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
    });
    require(m_server->listen(QHostAddress::LocalHost, 0), "listen");
}

LocalServer::~LocalServer() = default;

void LocalServer::setBody(const QString& path, const QByteArray& body) {
    // A later call for the same path replaces the earlier one.
    m_bodies.insert(path, body);
}
void LocalServer::setRedirect(const QString& path, const QString& location) {
    m_redirects.insert(path, location);
}

QString LocalServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort())
        .arg(path);
}

void LocalServer::serve(QTcpSocket* socket) {
    // Each connection gets its own buffer, shared with the lambda, because a request can arrive
    // over several readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n")) return;
        // Only the request target is used, query string included. "GET /pkg.bin HTTP/1.1" gives
        // "/pkg.bin". Headers and any body are ignored.
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
        m_requests << path;
        QByteArray response;
        // A redirect wins over a body registered for the same path. Unknown paths get an empty
        // 404.
        if (m_redirects.contains(path)) {
            response = "HTTP/1.1 302 Found\r\nLocation: " + m_redirects.value(path).toLatin1() +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else if (m_bodies.contains(path)) {
            const QByteArray body = m_bodies.value(path);
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(response);
        // Closes once the queued response has been written. The disconnected connection above then
        // deletes the socket.
        socket->disconnectFromHost();
    });
}

}  // namespace update_test
