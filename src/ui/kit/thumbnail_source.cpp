/*
 * Serves each view cell an image on the main thread and loads missing thumbnails on a pool.
 * imageFor records a CellState under a fresh ticket and pushes a Request into the visible or
 * nearby deque. Drainers started by enqueue pop requests under m_lock, run the loader and post
 * each result back through a queued call to deliver. deliver accepts a result only while the cell
 * still holds that ticket. Release, eviction and re-use drop waiting requests by ticket, and close
 * empties both queues so drainers take no more.
 */
#include "ui/kit/thumbnail_source.h"

#include <QHashFunctions>
#include <QThread>
#include <algorithm>
#include <vector>

#include "ui/kit/placeholder_image.h"
#include "ui/kit/thumbnail_cache.h"

// Hashes the view's address and the slot, the same two fields Cell's operator== compares.
size_t qHash(const ThumbnailSource::Cell& cell, size_t seed) noexcept {
    return qHashMulti(seed, reinterpret_cast<quintptr>(cell.view), cell.slot);
}

int ThumbnailSource::defaultThreads() {
    // For example, 8 ideal threads give 6, 4 give 2 and are raised to 3, and 16 give 14 and are
    // capped at 6.
    return std::clamp(QThread::idealThreadCount() - 2, 3, 6);
}

ThumbnailSource::ThumbnailSource(ThumbnailCache& cache, QObject* parent)
    : ThumbnailSource(cache, Options{}, parent) {}

ThumbnailSource::ThumbnailSource(ThumbnailCache& cache, Options options, QObject* parent)
    : QObject(parent),
      m_cache(cache),
      m_threads(options.threads > 0 ? options.threads : defaultThreads()),
      m_load(options.load ? std::move(options.load)
                          : Loader([&cache](const QUrl& url) { return cache.cachedThumbnail(url); })),
      m_pool(m_threads) {}

ThumbnailSource::~ThumbnailSource() {
    shutdown();
}

QImage ThumbnailSource::imageFor(Cell cell, const QUrl& url, Priority priority) {
    auto it = m_cells.find(cell);
    // Same cell and same url: the existing state answers, and the fresh lastUse keeps the cell out
    // of the next eviction.
    if (it != m_cells.end() && it->url == url) {
        it->lastUse = ++m_clock;
        if (it->state == State::loaded) return it->image;
        // A cell that scrolled into view: its waiting request goes with the visible ones.
        if (it->state == State::queued && priority == Priority::visible && !it->visible) {
            it->visible = true;
            promote(it->ticket);
        }
        // A queued or failed cell makes no new request here, so a failed cell stays failed while
        // it keeps this url. It still shows a thumbnail the cache gained by another path.
        const QImage hit = m_cache.cached(url);
        return hit.isNull() ? PlaceholderImage::image() : hit;
    }
    // A new cell, or a cell given another photo: its earlier request goes.
    if (it != m_cells.end()) dropRequest(it->ticket);
    CellState state;
    state.url = url;
    state.ticket = ++m_nextTicket;
    state.lastUse = ++m_clock;
    const QImage hit = m_cache.cached(url);
    if (!hit.isNull()) {
        state.state = State::loaded;
        state.image = hit;
    } else if (!m_closed) {
        state.visible = priority == Priority::visible;
        enqueue(Request{cell, url, state.ticket}, priority);
    } else {
        // Once closed nothing is queued; marking the cell failed stops later draws from trying
        // again.
        state.state = State::failed;
    }
    m_cells.insert(cell, state);
    // Eviction runs after the insert, and the new cell holds the highest lastUse, so it is never
    // the one evicted.
    if (m_cells.size() > kMaxCells) evictOldCells();
    return hit.isNull() ? PlaceholderImage::image() : hit;
}

void ThumbnailSource::releaseCell(Cell cell) {
    const auto it = m_cells.find(cell);
    if (it != m_cells.end()) forget(it);
}

void ThumbnailSource::releaseView(const void* view) {
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it.key().view != view) {
            ++it;
            continue;
        }
        dropRequest(it->ticket);
        it = m_cells.erase(it);
    }
}

void ThumbnailSource::forget(QHash<Cell, CellState>::iterator it) {
    dropRequest(it->ticket);
    m_cells.erase(it);
}

void ThumbnailSource::evictOldCells() {
    // The least recently drawn quarter: cells that left the screen.
    std::vector<quint64> uses;
    uses.reserve(static_cast<std::size_t>(m_cells.size()));
    for (const CellState& state : std::as_const(m_cells)) uses.push_back(state.lastUse);
    // With 1025 cells the cut is index 256. lastUse values are distinct, each taken from
    // ++m_clock, so exactly the 256 cells below the threshold are erased.
    const auto cut = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 4);
    std::nth_element(uses.begin(), cut, uses.end());
    const quint64 threshold = *cut;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it->lastUse >= threshold) {
            ++it;
            continue;
        }
        dropRequest(it->ticket);
        it = m_cells.erase(it);
    }
}

void ThumbnailSource::enqueue(const Request& request, Priority priority) {
    bool startDrainer = false;
    std::vector<quint64> dropped;
    {
        std::lock_guard lock(m_lock);
        (priority == Priority::visible ? m_visible : m_nearby).push_back(request);
        // The nearby front, its oldest request, leaves first. Visible requests are dropped only
        // when no nearby request remains.
        while (m_visible.size() + m_nearby.size() > kMaxQueued) {
            std::deque<Request>& oldest = m_nearby.empty() ? m_visible : m_nearby;
            dropped.push_back(oldest.front().ticket);
            oldest.pop_front();
        }
        // Each drainer runs until the queues are empty, so a new one starts only while fewer than
        // m_threads run.
        if (m_drainers < m_threads) {
            ++m_drainers;
            startDrainer = true;
        }
    }
    // A request pushed out of the queue is asked for again when its cell is
    // drawn next: its cell forgets it.
    for (const quint64 ticket : dropped)
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
            if (it->ticket == ticket) {
                // Erasing the cell's state, rather than marking it failed, lets its next imageFor
                // queue a fresh request. This happens outside the lock because m_cells is used
                // only on the main thread.
                m_cells.erase(it);
                break;
            }
    if (startDrainer) m_pool.start([this] { drain(); });
}

void ThumbnailSource::dropRequest(quint64 ticket) {
    std::lock_guard lock(m_lock);
    // A ticket sits in at most one queue, so the first match ends the search. A ticket a drainer
    // already took is in neither queue, and nothing happens.
    for (std::deque<Request>* queue : {&m_visible, &m_nearby}) {
        const auto it = std::find_if(queue->begin(), queue->end(),
                                     [ticket](const Request& r) { return r.ticket == ticket; });
        if (it != queue->end()) {
            queue->erase(it);
            return;
        }
    }
}

void ThumbnailSource::promote(quint64 ticket) {
    std::lock_guard lock(m_lock);
    const auto it = std::find_if(m_nearby.begin(), m_nearby.end(),
                                 [ticket](const Request& r) { return r.ticket == ticket; });
    if (it == m_nearby.end()) return;  // already loading
    // drain takes from the back, so the promoted request is the next visible one loaded.
    m_visible.push_back(std::move(*it));
    m_nearby.erase(it);
}

void ThumbnailSource::drain() {
    for (;;) {
        Request next;
        {
            std::lock_guard lock(m_lock);
            std::deque<Request>& queue = m_visible.empty() ? m_nearby : m_visible;
            if (queue.empty() || m_closed) {
                // The decrement happens under the same lock as enqueue's count check, so a request
                // pushed just after this starts a new drainer.
                --m_drainers;
                return;
            }
            next = std::move(queue.back());  // the newest first: the cells now on screen
            queue.pop_back();
        }
        // Counts every request taken, including those whose load fails or throws.
        ++m_loads;
        QImage image;
        try {
            image = m_load(next.url);
        } catch (...) {
            image = QImage();  // an unreadable file gives no thumbnail
        }
        // The image is captured by value and deliver runs on this object's thread, the main
        // thread, where m_cells may be touched.
        QMetaObject::invokeMethod(
            this, [this, cell = next.cell, ticket = next.ticket, image] { deliver(cell, ticket, image); },
            Qt::QueuedConnection);
    }
}

void ThumbnailSource::deliver(Cell cell, quint64 ticket, const QImage& image) {
    const auto it = m_cells.find(cell);
    // The cell was re-used for another photo or released: the result is
    // dropped (it stays in the cache for whoever asks for it next).
    if (it == m_cells.end() || it->ticket != ticket || m_closed) return;
    // A failure emits nothing and, as noted in imageFor, is not queued again for the same url.
    if (image.isNull()) {
        it->state = State::failed;
        return;
    }
    it->state = State::loaded;
    it->image = image;
    Q_EMIT thumbnailReady(cell, it->url);
}

void ThumbnailSource::shutdown() {
    close();
    m_pool.shutdown();
}

bool ThumbnailSource::shutdown(std::chrono::milliseconds bound) {
    close();
    return m_pool.shutdown(bound);
}

void ThumbnailSource::close() {
    // Drainers check m_closed under m_lock before taking a request, so after this only loads
    // already taken finish, and deliver discards their results.
    m_closed = true;
    std::lock_guard lock(m_lock);
    m_visible.clear();
    m_nearby.clear();
}

void ThumbnailSource::waitForDone() {
    m_pool.waitForDone();
}
