/*
 * Finds test fixtures through environment variables, preferring VANTELIO_FIXTURES_DIR over the
 * fixtures folder under VANTELIO_ASSETS_DIR, and gives a fixture's absolute path only when the
 * file exists.
 */
#include "support/asset_paths.h"

#include <QDir>
#include <QFileInfo>

namespace test_support {

QString fixturesDir() {
    const QString direct = qEnvironmentVariable("VANTELIO_FIXTURES_DIR");
    if (!direct.isEmpty()) return direct;
    return qEnvironmentVariable("VANTELIO_ASSETS_DIR") + QStringLiteral("/fixtures");
}

std::optional<QString> fixturePath(const QString& relative) {
    const QFileInfo info(QDir(fixturesDir()).filePath(relative));
    if (!info.exists()) return std::nullopt;
    return info.absoluteFilePath();
}

}  // namespace test_support
