/*
 * Decodes previews and thumbnails on two fixed pools and keeps the results in two process-wide,
 * cost-bounded memory caches. load and thumbnail answer from the cache at once or queue a decode
 * on the load pool. prefetch queues previews that nobody waits for on a lower-priority pool, and
 * uses an in-flight set so each key is queued only once. cachedPreview and cachedThumbnail look in
 * the cache again on the worker, decode on a miss and store only non-null images, so a failed
 * decode is tried again next time. shutdown sets a flag that stops new work, drops queued work and
 * waits for running decodes.
 */
#include "library/thumbnail_cache.h"

#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>

#include "library/file_url.h"
#include "library/lightroom_handoff.h"
#include "library/machine_capacity.h"
#include "platform/imaging/image_decoder.h"
#include "platform/imaging/qimage_conversion.h"
#include "settings/analysis_store.h"

namespace ThumbnailCache {

namespace {

// Counts every decodePreview call across threads, whether it succeeds or fails; thumbnails are not
// counted.
std::atomic<int> g_decodes{0};

std::mutex& inFlightLock() {
    static std::mutex m;
    return m;
}
// Guarded by inFlightLock; it holds the preview keys that prefetch has queued and not yet
// finished.
QSet<QString>& inFlight() {
    static QSet<QString> set;
    return set;
}

struct DecodePool : QThreadPool {
    DecodePool(int threads, QThread::Priority priority) {
        setMaxThreadCount(threads);
        setThreadPriority(priority);
    }
};

// Previews and thumbnails a view waits for.
QThreadPool& loadPool() {
    static DecodePool pool(2, QThread::NormalPriority);
    return pool;
}

// Neighbour previews nobody waits for.
QThreadPool& prefetchPool() {
    static DecodePool pool(2, QThread::LowPriority);
    return pool;
}

std::atomic<bool> g_shutDown{false};

int clampedSide(double value) {
    // !(value > 0) also catches NaN. Zero, negative or NaN sides become 1, larger values are cut
    // to 16384 and fractions are truncated: 20000.0 gives 16384, 1.9 gives 1.
    if (!(value > 0)) return 1;
    return static_cast<int>(std::min(value, 16384.0));
}

}  // namespace

// A limit of zero or less still gives a cache with a maximum cost of 1.
MemoryCache::MemoryCache(std::int64_t limit)
    : m_cache(static_cast<qsizetype>(std::max<std::int64_t>(limit, 1))) {}

QImage MemoryCache::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const QImage* image = m_cache.object(key);
    // Returns a copy, so the pointer owned by the cache, which another insert may evict, never
    // leaves the lock.
    return image ? *image : QImage();
}

bool MemoryCache::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_cache.contains(key);
}

void MemoryCache::insert(const QString& key, const QImage& image, std::int64_t cost) {
    std::lock_guard lock(m_mutex);
    // QCache takes ownership of the new image; an image whose cost is above the whole limit is not
    // kept.
    m_cache.insert(key, new QImage(image), static_cast<qsizetype>(std::max<std::int64_t>(cost, 1)));
}

std::int64_t MemoryCache::costLimit() const {
    std::lock_guard lock(m_mutex);
    return m_cache.maxCost();
}

std::int64_t MemoryCache::totalCost() const {
    std::lock_guard lock(m_mutex);
    return m_cache.totalCost();
}

void MemoryCache::clear() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
}

std::int64_t costLimitFor(std::uint64_t physicalMemory) {
    // A sixteenth of physical memory, at most 1 GiB: 8 GiB gives 512 MiB, while 32 GiB hits the 1
    // GiB cap.
    constexpr std::uint64_t kMax = 1073741824ULL;
    return static_cast<std::int64_t>(std::min(physicalMemory / 16, kMax));
}

std::int64_t costLimit() {
    const std::uint64_t memory = MachineCapacity::physicalMemory();
    // Unknown memory: a modest 256 MiB budget.
    return memory == 0 ? 268435456 : costLimitFor(memory);
}

MemoryCache& previewCache() {
    // Allocated and never deleted, so the cache is not destroyed at exit.
    static MemoryCache* const cache = new MemoryCache(costLimit());
    return *cache;
}

MemoryCache& thumbnailCache() {
    static MemoryCache* const cache = new MemoryCache(costLimit());
    return *cache;
}

QString previewKey(const QUrl& url, std::int64_t pixelSize) {
    // 1024 and /a.jpg give "1024|/a.jpg", so each size of one file is a separate entry.
    return QString::number(pixelSize) + QLatin1Char('|') + FileUrl::path(url);
}

std::int64_t imageCost(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return 1;
    // Four bytes per pixel: a 200×100 image costs 80000, and a null or empty image costs 1.
    return static_cast<std::int64_t>(image.width()) * image.height() * 4;
}

QImage decodePreview(const QUrl& url, std::int64_t pixelSize) {
    ++g_decodes;
    const QString path = FileUrl::path(url);
    const int side = clampedSide(static_cast<double>(pixelSize));
    const imaging::ImageResult result = imaging::thumbnail(path, side, LightroomHandoff::isRawFile(path));
    if (!result) return QImage();
    return imaging::toQImage(result.image);
}

QImage cachedPreview(const QUrl& url, std::int64_t pixelSize) {
    const QString key = previewKey(url, pixelSize);
    QImage image = previewCache().object(key);
    // Looked up again because another task may have filled the entry after the caller checked.
    if (!image.isNull()) return image;
    image = decodePreview(url, pixelSize);
    if (!image.isNull()) previewCache().insert(key, image, imageCost(image));
    return image;
}

QFuture<QImage> load(const QUrl& url, std::optional<std::int64_t> pixelSize) {
    // When no size is given, the configured preview size is read at call time.
    const std::int64_t size = pixelSize.value_or(
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.previewMaxPixel; }));
    const QImage hit = previewCache().object(previewKey(url, size));
    if (!hit.isNull()) return QtFuture::makeReadyFuture(hit);
    // Checked after the cache lookup, so cached images are still returned after shutdown.
    if (g_shutDown) return QtFuture::makeReadyFuture(QImage());
    return QtConcurrent::run(&loadPool(), [url, size](QPromise<QImage>& promise) {
        // A cancelled future gets no result and no decode.
        if (promise.isCanceled()) return;
        promise.addResult(cachedPreview(url, size));
    });
}

void prefetch(const std::vector<QUrl>& urls) {
    if (urls.empty() || g_shutDown) return;
    const std::int64_t size =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.previewMaxPixel; });
    for (const QUrl& url : urls) {
        const QString key = previewKey(url, size);
        if (previewCache().contains(key)) continue;
        bool inserted = false;
        {
            std::lock_guard lock(inFlightLock());
            if (!inFlight().contains(key)) {
                inFlight().insert(key);
                inserted = true;
            }
        }
        if (!inserted) continue;
        prefetchPool().start([url, size, key] {
            (void)cachedPreview(url, size);
            // The key is released after the decode whether it succeeded or not, so a failed
            // preview can be prefetched again.
            std::lock_guard lock(inFlightLock());
            inFlight().remove(key);
        });
    }
}

void makeThumbnail(const std::function<void(QImage)>& done, const QUrl& url) {
    const double points =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.thumbnailPointSize; });
    const double scale =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.thumbnailScale; });
    const QString path = FileUrl::path(url);
    // The side is the point size times the scale: 128 points at scale 2 gives 256. done gets a
    // null image when decoding fails.
    const imaging::ImageResult result =
        imaging::thumbnail(path, clampedSide(points * scale), LightroomHandoff::isRawFile(path));
    done(result ? imaging::toQImage(result.image) : QImage());
}

QImage cachedThumbnail(const QUrl& url) {
    // The key is the path alone, so thumbnails of one file share one entry whatever size is
    // configured.
    const QString key = FileUrl::path(url);
    QImage image = thumbnailCache().object(key);
    if (!image.isNull()) return image;
    // done runs before makeThumbnail returns, so capturing image by reference is enough.
    makeThumbnail([&image](QImage made) { image = std::move(made); }, url);
    if (!image.isNull()) thumbnailCache().insert(key, image, imageCost(image));
    return image;
}

QFuture<QImage> thumbnail(const QUrl& url) {
    const QImage hit = thumbnailCache().object(FileUrl::path(url));
    if (!hit.isNull()) return QtFuture::makeReadyFuture(hit);
    if (g_shutDown) return QtFuture::makeReadyFuture(QImage());
    // Unlike load, there is no cancel check: once started, the decode runs to the end.
    return QtConcurrent::run(&loadPool(), [url] { return cachedThumbnail(url); });
}

void shutdown() {
    // The flag is set first so new requests return without queuing. Both pools are cleared before
    // either wait, so neither can start queued tasks during the waits.
    g_shutDown = true;
    prefetchPool().clear();
    loadPool().clear();
    prefetchPool().waitForDone();
    loadPool().waitForDone();
}

int decodeCount() {
    return g_decodes.load();
}

}  // namespace ThumbnailCache
