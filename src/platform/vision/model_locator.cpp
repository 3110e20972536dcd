#include "platform/vision/model_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <map>
#include <mutex>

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

std::optional<FileStamp> stamp(const QString& fileName) {
    const auto path = locate(fileName);
    if (!path) return std::nullopt;
    return stampOf(*path);
}

namespace {

struct ReadEntry {
    std::mutex reading;  // held while this file is read
    FileStamp stamp;     // of the bytes below; guarded by `reading`
    std::weak_ptr<const QByteArray> bytes;
    int reads = 0;
};

struct ReadCache {
    std::mutex mutex;  // guards entries (the map, not the entries' contents)
    std::map<QString, std::unique_ptr<ReadEntry>> entries;

    ReadEntry& entry(const QString& fileName) {
        std::lock_guard lock(mutex);
        auto& slot = entries[fileName];
        if (!slot) slot = std::make_unique<ReadEntry>();
        return *slot;
    }
};

ReadCache& readCache() {
    static ReadCache cache;
    return cache;
}

// The file's content. Mapped rather than read: a model file is 10–100 MB and
// read() would copy it into fresh memory (faulted in page by page) only for the
// parser to copy it once more; a mapping hands over the page cache's pages.
// Model files are replaced by rename (scripts/setup, packages), which leaves a
// mapping on the old file intact. Falls back to reading the file when it cannot
// be mapped.
std::shared_ptr<const QByteArray> mapped(const QString& path) {
    struct Mapping {
        QFile file;
        QByteArray bytes;  // over the mapping, or the file's content
    };
    auto mapping = std::make_shared<Mapping>();
    mapping->file.setFileName(path);
    if (!mapping->file.open(QIODevice::ReadOnly)) return nullptr;
    const qint64 size = mapping->file.size();
    uchar* data = size > 0 ? mapping->file.map(0, size, QFileDevice::MapPrivateOption) : nullptr;
    if (data) {
        mapping->bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), size);
    } else {
        mapping->bytes = mapping->file.readAll();
        if (mapping->file.error() != QFileDevice::NoError) return nullptr;
        mapping->file.close();
    }
    // The file (and with it the mapping) lives as long as the bytes are held.
    const QByteArray* bytes = &mapping->bytes;
    return std::shared_ptr<const QByteArray>(std::move(mapping), bytes);
}

}  // namespace

std::optional<ModelFile> readFile(const QString& path) {
    const FileStamp found = stampOf(path);
    if (found.size < 0) return std::nullopt;
    ReadEntry& entry = readCache().entry(found.path);
    std::lock_guard reading(entry.reading);
    if (entry.stamp == found)
        if (auto bytes = entry.bytes.lock()) return ModelFile{found, std::move(bytes)};
    auto bytes = mapped(found.path);
    if (!bytes) return std::nullopt;
    ++entry.reads;
    // The stamp of what was read: the file may have changed since it was found.
    const FileStamp now = stampOf(found.path);
    entry.stamp = now;
    entry.bytes = bytes;
    return ModelFile{now, std::move(bytes)};
}

std::optional<ModelFile> read(const QString& fileName) {
    const auto path = locate(fileName);
    if (!path) return std::nullopt;
    return readFile(*path);
}

int readCount(const QString& fileName) {
    const auto path = locate(fileName);
    if (!path) return 0;
    ReadEntry& entry = readCache().entry(QFileInfo(*path).absoluteFilePath());
    std::lock_guard reading(entry.reading);
    return entry.reads;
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
