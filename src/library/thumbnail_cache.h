#pragma once

// Process-wide memory caches of decoded previews and thumbnails.
//
// Both caches are cost-limited (bytes: width × height × 4), each to the
// physical memory / 16 but at most 1 GiB, and evict least recently used
// entries beyond it. Previews are keyed "<pixel size>|<path>", thumbnails by
// the file URL's path. Images are decoded off the main thread through the
// oriented, bounded decoding of the image services. Every function is
// thread-safe; returned images are shared read-only copies.

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace ThumbnailCache {

// A thread-safe, cost-limited image cache.
class MemoryCache {
  public:
    explicit MemoryCache(std::int64_t costLimit);
    QImage object(const QString& key) const;  // null when absent
    bool contains(const QString& key) const;
    void insert(const QString& key, const QImage& image, std::int64_t cost);
    std::int64_t costLimit() const;
    std::int64_t totalCost() const;
    void clear();

  private:
    mutable std::mutex m_mutex;
    mutable QCache<QString, QImage> m_cache;
};

// Physical memory / 16, at most 1 GiB (for a given memory size, and for this machine).
std::int64_t costLimitFor(std::uint64_t physicalMemory);
std::int64_t costLimit();

MemoryCache& previewCache();
MemoryCache& thumbnailCache();

QString previewKey(const QUrl& url, std::int64_t pixelSize);
// width × height × 4 of the bitmap, at least 1.
std::int64_t imageCost(const QImage& image);

// The preview at `pixelSize` (default `processing.previewMaxPixel`): from the
// cache, else decoded on the global pool and cached. A cancelled future that
// has not started gives no image; a started decode still caches its result.
QFuture<QImage> load(const QUrl& url, std::optional<std::int64_t> pixelSize = std::nullopt);
// Starts low-priority decodes of the previews that are neither cached nor
// already being prefetched; returns at once.
void prefetch(const std::vector<QUrl>& urls);
// Synchronous: cached preview, else decode and cache. Null when unreadable.
QImage cachedPreview(const QUrl& url, std::int64_t pixelSize);
QImage decodePreview(const QUrl& url, std::int64_t pixelSize);

// The thumbnail (fits `processing.thumbnailPointSize` × `processing.thumbnailScale`
// pixels): from the cache, else made off the caller's thread and cached.
QFuture<QImage> thumbnail(const QUrl& url);
// Synchronous form of thumbnail(): cache, else make and cache. Not on the main thread.
QImage cachedThumbnail(const QUrl& url);
// Makes a thumbnail without the cache and signals `done` once (null image on failure).
void makeThumbnail(const std::function<void(QImage)>& done, const QUrl& url);

// Drops the decodes not started yet, waits for the running ones and starts no
// more (loads then give no image). Call before the application object goes.
void shutdown();

// Number of preview decodes started so far (prefetch, load and cachedPreview).
int decodeCount();

}  // namespace ThumbnailCache
