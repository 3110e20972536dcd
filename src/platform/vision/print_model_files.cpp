#include "platform/vision/print_model_files.h"

#include "platform/vision/model_locator.h"

#include <QFileInfo>
#include <mutex>

namespace PrintModelFiles {

QString missingText(const QString& fileName) {
    return QStringLiteral("Modelo de visão ausente: %1. Execute scripts/setup para baixar os modelos.")
        .arg(fileName);
}

QString brokenText(const QString& fileName) {
    return QStringLiteral("Modelo de visão inválido: %1. Execute scripts/setup para baixá-lo de novo.")
        .arg(fileName);
}

FileStamp stampOf(const QString& path) {
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.path = info.absoluteFilePath();
    if (info.exists()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

std::optional<FileStamp> locate(const QString& fileName) {
    const auto path = ModelLocator::locate(fileName);
    if (!path) return std::nullopt;
    return stampOf(*path);
}

}  // namespace PrintModelFiles
