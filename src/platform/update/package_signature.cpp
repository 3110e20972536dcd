/*
 * Builds the three-line statement that the release key signs, with the version trimmed and the
 * package's SHA-512 as lower-case hex from toHex().
 */
#include "platform/update/package_signature.h"

#include <QCryptographicHash>

namespace PackageSignature {

QByteArray signedBytes(const QString& version, const QByteArray& package) {
    return QByteArrayLiteral("Vantelio package\nversion ") + version.trimmed().toUtf8() +
           QByteArrayLiteral("\nsha512 ") +
           QCryptographicHash::hash(package, QCryptographicHash::Sha512).toHex() + '\n';
}

}  // namespace PackageSignature
