#include "commands/raw_companions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <chrono>
#include <mutex>
#include <optional>

namespace LightroomHandoff {

namespace {

struct ListingCache {
    std::mutex lock;
    QString folder;
    std::optional<std::chrono::steady_clock::time_point> listedAt;
    QStringList files;
};

ListingCache& cache() {
    static ListingCache value;
    return value;
}

}  // namespace

QStringList folderListing(const QString& folder) {
    constexpr auto validity = std::chrono::seconds(10);
    const QString key = QDir::cleanPath(folder);
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const auto now = std::chrono::steady_clock::now();
    if (c.listedAt && c.folder == key && now - *c.listedAt < validity) return c.files;
    const QDir dir(key);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files.append(dir.filePath(name));
    c.folder = key;
    c.listedAt = now;
    c.files = files;
    return files;
}

QStringList rawCompanions(const QString& photoPath) {
    const QFileInfo photo(photoPath);
    if (rawExtensions().contains(photo.suffix().toLower())) return {};
    const QString base = photo.completeBaseName().toLower();
    QStringList companions;
    for (const QString& path : folderListing(photo.absolutePath())) {
        const QFileInfo candidate(path);
        if (rawExtensions().contains(candidate.suffix().toLower()) &&
            candidate.completeBaseName().toLower() == base)
            companions.append(path);
    }
    return companions;
}

QStringList uniqueFiles(const QStringList& paths) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(path);
        if (seen.contains(clean)) continue;
        seen.insert(clean);
        unique.append(clean);
    }
    return unique;
}

}  // namespace LightroomHandoff
