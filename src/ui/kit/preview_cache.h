#pragma once

// The previews of the loupe, the lights-out view and the compare cards:
// decoded at a bounded pixel size with the orientation applied, kept in a
// cost-limited memory cache under the key "<pixel size>|<path>".
//
// Work runs on two pools this object owns: loads a view waits for, and
// low-priority prefetches of the photos beside the current one. The prefetch
// queue is bounded (the oldest request waiting goes first), and a preview that
// is cached or already being prefetched is not decoded again.
//
// Ownership and threads: one instance, owned by the application, which calls
// shutdown() before the application object goes. cached(), load() and
// prefetch() may be called from any thread; the memory cache is thread-safe.

#include <QFuture>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/tasks/task_pool.h"
#include "ui/kit/image_memory_cache.h"

class PreviewCache {
  public:
    // At most this many prefetches wait; a newer request pushes out the oldest.
    static constexpr std::size_t kMaxQueuedPrefetches = 12;

    PreviewCache();
    ~PreviewCache();  // shutdown()
    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    // "<pixel size>|<path as the URL gives it>".
    static QString key(const QUrl& url, std::int64_t pixelSize);
    // `processing.previewMaxPixel` of the settings in effect.
    static std::int64_t configuredSize();

    ImageMemoryCache& memory() { return m_memory; }
    // The cached preview, or a null image; never decodes.
    QImage cached(const QUrl& url, std::int64_t pixelSize) const;

    // The preview at `pixelSize` (default configuredSize()): a ready future
    // on a cache hit, else decoded on the load pool and cached. Cancelling the
    // future before its decode began gives no image; a decode that began
    // finishes and is cached. After shutdown() the future holds a null image.
    QFuture<QImage> load(const QUrl& url, std::optional<std::int64_t> pixelSize = std::nullopt);
    // Queues low-priority decodes of the previews (at configuredSize()) that
    // are neither cached nor already queued or decoding; returns at once.
    void prefetch(const std::vector<QUrl>& urls);

    // Synchronous: the cached preview, else decoded and cached. Null when the
    // file cannot be read. Not on the main thread.
    QImage cachedPreview(const QUrl& url, std::int64_t pixelSize);
    // Decodes without the cache.
    static QImage decodePreview(const QUrl& url, std::int64_t pixelSize);

    // Drops the work not started, waits for the running decodes and starts no
    // more. Idempotent; owner's thread.
    void shutdown();
    // The same, waiting at most `bound` (0: not at all); returns whether no
    // decode runs any more. A decode still running then only reads its file
    // and fills the memory cache: this object must outlive it, or the process
    // end first. May be called again to wait more.
    bool shutdown(std::chrono::milliseconds bound);
    // Waits until no prefetch is queued or running (tests).
    void waitForPrefetches();
    // Waits until no load is queued or running (tests).
    void waitForLoads();
    // Decodes run by this cache so far (load, prefetch and cachedPreview).
    int decodeCount() const { return m_decodes.load(); }

  private:
    struct Prefetch {
        QUrl url;
        std::int64_t size = 0;
        QString key;
    };
    void drainPrefetches();
    void close();

    ImageMemoryCache m_memory;
    std::mutex m_queueLock;  // guards m_queue, m_inFlight and m_drainers only
    std::deque<Prefetch> m_queue;
    QSet<QString> m_inFlight;  // keys queued or decoding
    int m_drainers = 0;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_decodes{0};
    TaskPool m_loads;
    TaskPool m_prefetches;  // runs the prefetch drainers, at low priority
};
