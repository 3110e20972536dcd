#include "platform/vision/print_model_files.h"

#include "platform/vision/model_locator.h"

#include <QFileInfo>
#include <mutex>

namespace PrintModelFiles {

std::optional<FileStamp> locate(const QString& fileName) {
    return ModelLocator::stamp(fileName);
}

}  // namespace PrintModelFiles
