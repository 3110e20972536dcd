#pragma once

// Thumbnails for item delegates (filmstrip, grid, people): the best image a
// cell can show at each moment, and a ticketed background loader behind it.
//
// A cell is one place of one view (the view and a slot, such as a row). It
// shows one photo at a time; asking a cell for another photo re-uses it: the
// request it had waiting is dropped, and a result still on its way for the
// earlier photo is never handed to it. Requests of cells on screen (visible)
// go before those of cells about to scroll in (nearby), the newest first; a
// nearby cell asked for again as visible moves to the visible ones. At
// most kMaxQueued wait, the oldest nearby ones leaving first. Loads run on a
// bounded pool this object owns and go through the thumbnail cache.
//
// A cell keeps the thumbnail loaded for it until it is given another photo or
// released, also when the cache drops the entry; the least recently drawn
// cells are released beyond kMaxCells. A file that cannot be thumbnailed
// leaves the placeholder and is not asked for again until the cell is
// released or re-used.
//
// Ownership and threads: owned by the application, which calls shutdown()
// before the application object goes; every member is used on the main
// thread.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/tasks/task_pool.h"

class ThumbnailCache;

class ThumbnailSource final : public QObject {
    Q_OBJECT
  public:
    struct Cell {
        const void* view = nullptr;
        qint64 slot = 0;
        bool operator==(const Cell&) const = default;
    };
    enum class Priority { visible, nearby };

    static constexpr std::size_t kMaxQueued = 256;
    static constexpr int kMaxCells = 1024;

    // Loads that run at once unless told: the processors but two (the main
    // thread and one more), 3 to 6. The analysis runs at background priority
    // (platform/tasks/background_priority.h), so a screen of cells waiting for
    // these gets the processors first. Any thread.
    static int defaultThreads();

    // Makes one thumbnail on a pool thread (null when none can be made).
    using Loader = std::function<QImage(const QUrl&)>;
    struct Options {
        int threads = 0;  // 0: defaultThreads()
        Loader load;      // empty: the thumbnail cache's cachedThumbnail
    };

    explicit ThumbnailSource(ThumbnailCache& cache, QObject* parent = nullptr);
    ThumbnailSource(ThumbnailCache& cache, Options options, QObject* parent = nullptr);
    ~ThumbnailSource() override;  // shutdown()

    // The image `cell` shows now for the photo at `url`: the thumbnail loaded
    // for this cell and url, else the cache's, else the placeholder. When
    // neither is there, a load is queued for the cell; thumbnailReady tells
    // when it arrived.
    QImage imageFor(Cell cell, const QUrl& url, Priority priority = Priority::visible);
    // The cell left the screen: its thumbnail and its waiting request go.
    void releaseCell(Cell cell);
    // Every cell of the view (the view went away or was reset).
    void releaseView(const void* view);

    // Drops the waiting requests, waits for the running loads and loads
    // nothing more. Idempotent.
    void shutdown();
    // The same, waiting at most `bound` (0: not at all); returns whether no
    // load runs any more. A load still running then only reads its file: this
    // object and the thumbnail cache must outlive it, or the process end first.
    // May be called again to wait more.
    bool shutdown(std::chrono::milliseconds bound);
    // Waits until nothing is queued or loading (tests).
    void waitForDone();
    // Loads started so far (tests).
    int loadCount() const { return m_loads.load(); }

  Q_SIGNALS:
    // The thumbnail of `url` arrived for `cell`, which still shows `url`.
    void thumbnailReady(ThumbnailSource::Cell cell, const QUrl& url);

  private:
    enum class State { queued, loaded, failed };
    struct CellState {
        QUrl url;
        quint64 ticket = 0;
        State state = State::queued;
        bool visible = false;  // its request waits with the visible ones
        QImage image;
        quint64 lastUse = 0;
    };
    struct Request {
        Cell cell;
        QUrl url;
        quint64 ticket = 0;
    };

    void enqueue(const Request& request, Priority priority);
    void dropRequest(quint64 ticket);
    void promote(quint64 ticket);
    void forget(QHash<Cell, CellState>::iterator it);
    void evictOldCells();
    void drain();
    void close();
    void deliver(Cell cell, quint64 ticket, const QImage& image);

    ThumbnailCache& m_cache;
    const int m_threads;
    const Loader m_load;
    QHash<Cell, CellState> m_cells;  // main thread
    quint64 m_nextTicket = 0;
    quint64 m_clock = 0;

    std::mutex m_lock;  // guards the two queues and m_drainers only
    std::deque<Request> m_visible;
    std::deque<Request> m_nearby;
    int m_drainers = 0;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_loads{0};
    TaskPool m_pool;  // runs the drainers, at most m_threads
};

size_t qHash(const ThumbnailSource::Cell& cell, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(ThumbnailSource::Cell)
