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
//
// Model files are read through read(): one read per file for the process as
// long as the file found stays the same (path, size, modification time) and
// someone keeps its bytes; the networks are built from those bytes.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ModelLocator {

// Absolute path of the first readable regular file with that name, or nothing.
std::optional<QString> locate(const QString& fileName);

// The folders searched, in order (for messages and tests).
QStringList searchPaths();

// A model file as found on disk.
struct FileStamp {
    QString path;  // absolute
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path);

// The file `fileName` resolves to now, or nothing when it is not installed.
std::optional<FileStamp> stamp(const QString& fileName);

// A model file's content, shared read-only (the file mapped into memory).
struct ModelFile {
    FileStamp stamp;
    std::shared_ptr<const QByteArray> bytes;
};

// The content of the model file `fileName`: the bytes read before while the
// file found is the same one and they are still held by someone, else read
// now (calls for the same file wait for that one read; other files are read
// side by side). Nothing when the file is not installed or cannot be read.
std::optional<ModelFile> read(const QString& fileName);
// The same for a file given by its path (a model file chosen by the caller).
std::optional<ModelFile> readFile(const QString& path);

// How many times the file `fileName` resolves to now has been read from disk
// by read() or readFile() in this process.
int readCount(const QString& fileName);

// pt-BR texts for a model file that is not installed or cannot be read.
QString missingText(const QString& fileName);
QString brokenText(const QString& fileName);

}  // namespace ModelLocator
