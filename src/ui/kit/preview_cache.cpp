/*
 * Keeps previews in a memory cache under "<size>|<path>". load() checks the cache on the caller's
 * thread and otherwise runs cachedPreview() on the load pool. prefetch() queues requests in a
 * bounded deque under m_queueLock, records their keys in m_inFlight, and starts up to
 * kPrefetchThreads drainer tasks that pop from the queue until it is empty. close() sets m_closed
 * and empties the queue, so no pending work starts; shutdown() then waits on both pools.
 */
#include "ui/kit/preview_cache.h"

#include <QDeadlineTimer>
#include <algorithm>

#include "library/file_url.h"
#include "library/lightroom_handoff.h"
#include "platform/imaging/image_decoder.h"
#include "platform/imaging/qimage_conversion.h"
#include "settings/analysis_store.h"

namespace {

constexpr int kPrefetchThreads = 2;

int clampedSide(double value) {
    // The negated test also catches NaN, so NaN, zero and negatives all give 1.
    if (!(value > 0)) return 1;
    // Capped at 16384: 1e6 gives 16384.
    return static_cast<int>(std::min(value, 16384.0));
}

}  // namespace

PreviewCache::PreviewCache()
    : m_memory(ImageMemoryCache::machineCostLimit()),
      m_loads(2),
      m_prefetches(kPrefetchThreads, QThread::LowPriority) {}

PreviewCache::~PreviewCache() {
    shutdown();
}

QString PreviewCache::key(const QUrl& url, std::int64_t pixelSize) {
    // Example: size 2048 and path /a/b.jpg give "2048|/a/b.jpg".
    return QString::number(pixelSize) + QLatin1Char('|') + FileUrl::path(url);
}

std::int64_t PreviewCache::configuredSize() {
    return AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.previewMaxPixel; });
}

QImage PreviewCache::cached(const QUrl& url, std::int64_t pixelSize) const {
    return m_memory.object(key(url, pixelSize));
}

QImage PreviewCache::decodePreview(const QUrl& url, std::int64_t pixelSize) {
    const QString path = FileUrl::path(url);
    const imaging::ImageResult result = imaging::thumbnail(path, clampedSide(static_cast<double>(pixelSize)),
                                                           LightroomHandoff::isRawFile(path));
    // A failed decode gives a null image.
    if (!result) return QImage();
    return imaging::toQImage(result.image);
}

QImage PreviewCache::cachedPreview(const QUrl& url, std::int64_t pixelSize) {
    const QString k = key(url, pixelSize);
    QImage image = m_memory.object(k);
    // A hit returns without counting a decode.
    if (!image.isNull()) return image;
    // Counted before decoding, so failed decodes count too.
    ++m_decodes;
    image = decodePreview(url, pixelSize);
    // Only non-null images are cached, so an unreadable file is tried again on the next request.
    if (!image.isNull()) m_memory.insert(k, image, ImageMemoryCache::imageCost(image));
    return image;
}

QFuture<QImage> PreviewCache::load(const QUrl& url, std::optional<std::int64_t> pixelSize) {
    // The configured size is read at call time, so a settings change applies to the next request.
    const std::int64_t size = pixelSize.value_or(configuredSize());
    const QImage hit = cached(url, size);
    // After close(), a miss also returns a ready future holding a null image.
    if (!hit.isNull() || m_closed) return QtFuture::makeReadyFuture(hit);
    return m_loads.future([this, url, size] {
        try {
            return cachedPreview(url, size);
        } catch (...) {
            return QImage();  // an unreadable preview is no preview
        }
    });
}

void PreviewCache::prefetch(const std::vector<QUrl>& urls) {
    if (urls.empty() || m_closed) return;
    const std::int64_t size = configuredSize();
    bool startDrainer = false;
    {
        std::lock_guard lock(m_queueLock);
        for (const QUrl& url : urls) {
            const QString k = key(url, size);
            // Skips keys that are already cached, queued or decoding.
            if (m_memory.contains(k) || m_inFlight.contains(k)) continue;
            m_inFlight.insert(k);
            m_queue.push_back(Prefetch{url, size, k});
            // Pushes first, then evicts: the 13th waiting request drops the oldest, and that key
            // leaves m_inFlight so it can be requested again.
            if (m_queue.size() > kMaxQueuedPrefetches) {
                m_inFlight.remove(m_queue.front().key);
                m_queue.pop_front();
            }
        }
        // The drainer count is raised under the same lock, so concurrent calls never start more
        // than kPrefetchThreads drainers.
        if (!m_queue.empty() && m_drainers < kPrefetchThreads) {
            ++m_drainers;
            startDrainer = true;
        }
    }
    // Started outside the lock.
    if (startDrainer) m_prefetches.start([this] { drainPrefetches(); });
}

void PreviewCache::drainPrefetches() {
    for (;;) {
        Prefetch next;
        {
            std::lock_guard lock(m_queueLock);
            // A drainer lowers its count under the same lock in which it saw the empty queue, so a
            // prefetch() that queues right after starts a new drainer.
            if (m_queue.empty() || m_closed) {
                --m_drainers;
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            (void)cachedPreview(next.url, next.size);
        } catch (...) {
        }
        std::lock_guard lock(m_queueLock);
        // The key stays in flight while decoding, so duplicate requests are skipped; afterwards
        // the memory cache holds it, or a failed key can be queued again.
        m_inFlight.remove(next.key);
    }
}

void PreviewCache::shutdown() {
    close();
    m_loads.shutdown();
    m_prefetches.shutdown();
}

bool PreviewCache::shutdown(std::chrono::milliseconds bound) {
    close();
    // One deadline spans both waits, so `bound` covers the whole shutdown.
    const QDeadlineTimer deadline(bound);
    const auto left = [&deadline] {
        return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    };
    // Both pools are closed whatever the first answers: nothing queued starts.
    const bool loads = m_loads.shutdown(left());
    const bool prefetches = m_prefetches.shutdown(left());
    return loads && prefetches;
}

void PreviewCache::close() {
    // Set before the queue is emptied; from then on prefetch() and load() add no work, and
    // drainers stop at their next pop.
    m_closed = true;
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
        m_inFlight.clear();
    }
}

void PreviewCache::waitForPrefetches() {
    m_prefetches.waitForDone();
}

void PreviewCache::waitForLoads() {
    m_loads.waitForDone();
}
