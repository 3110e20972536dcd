/*
 * Resolves print model files to their current stamp through the model locator, and logs each
 * refused file's path and reason under "vantelio.vision".
 */
#include "platform/vision/print_model_files.h"

#include <QLoggingCategory>

#include "platform/vision/model_locator.h"

namespace {
Q_LOGGING_CATEGORY(lcVision, "vantelio.vision")
}  // namespace

namespace PrintModelFiles {

std::optional<FileStamp> locate(const QString& fileName) {
    return ModelLocator::stamp(fileName);
}

void logRefusal(const QString& path, const char* reason) {
    qCWarning(lcVision).noquote() << "model file refused:" << path << "-" << reason;
}

}  // namespace PrintModelFiles
