#include "platform/vision/model_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ModelLocator {

namespace {

QString executableDir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QString();
}

void appendUnique(QStringList& list, const QString& dir) {
    if (dir.isEmpty()) return;
    const QString clean = QDir::cleanPath(dir);
    if (!list.contains(clean)) list.append(clean);
}

}  // namespace

QStringList searchPaths() {
    QStringList dirs;
    const QString env = qEnvironmentVariable("VANTELIO_MODELS_DIR");
    if (!env.isEmpty()) appendUnique(dirs, env);

    const QString exeDir = executableDir();
    if (!exeDir.isEmpty()) {
        appendUnique(dirs, exeDir + QStringLiteral("/models"));
        // Build tree: the executable sits a few levels below the build folder.
        QDir up(exeDir);
        for (int level = 0; level < 3 && up.cdUp(); ++level) {
            appendUnique(dirs, up.absolutePath() + QStringLiteral("/models"));
            appendUnique(dirs, up.absolutePath() + QStringLiteral("/share/vantelio/models"));
        }
        appendUnique(dirs, exeDir + QStringLiteral("/../share/vantelio/models"));
    }
    appendUnique(dirs, QStringLiteral("/usr/local/share/vantelio/models"));
    appendUnique(dirs, QStringLiteral("/usr/share/vantelio/models"));
    appendUnique(dirs, QStringLiteral("/usr/share/dlib"));

    QString cache = qEnvironmentVariable("VANTELIO_ASSETS_DIR");
    if (cache.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_CACHE_HOME");
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
        cache = base + QStringLiteral("/vantelio-assets");
    }
    appendUnique(dirs, cache + QStringLiteral("/models"));
    return dirs;
}

std::optional<QString> locate(const QString& fileName) {
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) return std::nullopt;
    for (const QString& dir : searchPaths()) {
        const QFileInfo info(dir + QLatin1Char('/') + fileName);
        if (info.isFile() && info.isReadable()) return info.absoluteFilePath();
    }
    return std::nullopt;
}

QString missingText(const QString& fileName) {
    return QStringLiteral("Modelo de visão ausente: %1. Execute scripts/setup para baixar os modelos.")
        .arg(fileName);
}

QString brokenText(const QString& fileName) {
    return QStringLiteral("Modelo de visão inválido: %1. Execute scripts/setup para baixá-lo de novo.")
        .arg(fileName);
}

}  // namespace ModelLocator
