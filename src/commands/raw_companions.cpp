#include "commands/raw_companions.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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
    // Lower-cased name without extension → the RAW files of that name, in listing order.
    QHash<QString, QStringList> rawByBase;
};

ListingCache& cache() {
    static ListingCache value;
    return value;
}

// The cache entry of `folder`, listed again unless it was listed less than 10
// seconds ago. Only with the cache's lock held.
const ListingCache& listedLocked(ListingCache& c, const QString& folder) {
    constexpr auto validity = std::chrono::seconds(10);
    const QString key = QDir::cleanPath(folder);
    const auto now = std::chrono::steady_clock::now();
    if (c.listedAt && c.folder == key && now - *c.listedAt < validity) return c;
    const QDir dir(key);
    c.files.clear();
    c.rawByBase.clear();
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(name);
        c.files.append(path);
        const QFileInfo info(name);
        if (rawExtensions().contains(info.suffix().toLower()))
            c.rawByBase[info.completeBaseName().toLower()].append(path);
    }
    c.folder = key;
    c.listedAt = now;
    return c;
}

}  // namespace

QStringList folderListing(const QString& folder) {
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return listedLocked(c, folder).files;
}

QStringList rawCompanions(const QString& photoPath) {
    const QFileInfo photo(photoPath);
    if (rawExtensions().contains(photo.suffix().toLower())) return {};
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return listedLocked(c, photo.absolutePath()).rawByBase.value(photo.completeBaseName().toLower());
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
