#pragma once

// What the release key signs for one package: a short statement that binds
// the package's bytes to the version the feed announces it as, so a package
// signed for one version cannot be offered as another.
//
//   Vantelio package\n
//   version <the feed's vantelio:version, surrounding white space removed>\n
//   sha512 <lower-case hex SHA-512 of the package>\n
//
// UTF-8, each line ending in one LF. Pure; any thread.

#include <QByteArray>
#include <QString>

namespace PackageSignature {

QByteArray signedBytes(const QString& version, const QByteArray& package);

}  // namespace PackageSignature
