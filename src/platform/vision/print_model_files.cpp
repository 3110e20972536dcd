#include "platform/vision/print_model_files.h"

#include "platform/vision/model_locator.h"

#include <QFileInfo>
#include <mutex>

namespace PrintModelFiles {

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
