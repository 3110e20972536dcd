#pragma once

// Finds the model files of the vision layer. Models are data fetched by
// scripts/setup, never part of the source tree.
//
// Search order for a file name:
//   1. $VANTELIO_MODELS_DIR
//   2. a "models" folder next to the executable, then the build tree's cache
//      folders above it (…/models, …/share/vantelio/models)
//   3. the install location <prefix>/share/vantelio/models (prefix = the
//      executable's folder's parent), then /usr/local/share and /usr/share
//   4. /usr/share/dlib (Debian's libdlib-data), for dlib's own model files
//   5. the fetch cache ${VANTELIO_ASSETS_DIR:-${XDG_CACHE_HOME:-~/.cache}/vantelio-assets}/models
// Thread-safe; reads the environment and the file system on every call.

#include <QString>
#include <QStringList>
#include <optional>

namespace ModelLocator {

// Absolute path of the first readable regular file with that name, or nothing.
std::optional<QString> locate(const QString& fileName);

// The folders searched, in order (for messages and tests).
QStringList searchPaths();

// pt-BR texts for a model file that is not installed or cannot be read.
QString missingText(const QString& fileName);
QString brokenText(const QString& fileName);

}  // namespace ModelLocator
