#pragma once

// A bounded thread pool owned by one object, whose results come back to that
// object's thread.
//
// Ownership: the owner keeps the pool as a member and calls shutdown() before
// it goes (the destructor does too): shutdown() drops the queued work, waits
// for the running work and refuses new work, so no worker outlives the owner
// and no delivery is queued to it afterwards.
//
// Errors: an exception that escapes a work function is caught on the worker;
// the delivery then carries no result. Nothing that runs on the pool can end
// the process.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class TaskPool {
  public:
    explicit TaskPool(int maxThreads, QThread::Priority priority = QThread::InheritPriority);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Owner's thread. Runs work() on the pool, then done(std::optional<R>) on
    // `context`'s thread; the optional is empty when work() threw. Does
    // nothing after shutdown(). `context` must live until shutdown() returns.
    template <class Work, class Done>
    void run(QObject* context, Work work, Done done) {
        using Result = std::decay_t<std::invoke_result_t<Work&>>;
        static_assert(!std::is_void_v<Result>, "use start() for work without a result");
        if (m_closed) return;
        m_pool.start([context, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<std::optional<Result>>();
            try {
                result->emplace(work());
            } catch (...) {
                result->reset();
            }
            QMetaObject::invokeMethod(
                context, [done = std::move(done), result]() mutable { done(std::move(*result)); },
                Qt::QueuedConnection);
        });
    }

    // Owner's thread. Runs work() on the pool; an exception it throws is
    // swallowed. Does nothing after shutdown().
    template <class Work>
    void start(Work work) {
        if (m_closed) return;
        m_pool.start([work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
            }
        });
    }

    // Owner's thread. Drops the work not started yet, waits for the running
    // work and refuses new work. Idempotent.
    void shutdown();
    // The same, waiting at most `bound` for the running work; returns whether
    // it has finished. When it has not, the work still runs: the owner must
    // then outlive it (or the process end first), since the destructor waits.
    bool shutdown(std::chrono::milliseconds bound);
    bool isShutDown() const { return m_closed; }

    // Waits until the pool is idle without closing it (tests, tools).
    void waitForDone();
    // No work is running (work may be queued).
    bool isIdle() const { return m_pool.activeThreadCount() == 0; }
    // How many threads run work now.
    int activeCount() const { return m_pool.activeThreadCount(); }

    // Owner's thread. The most threads that run work at once (at least 1);
    // work beyond it waits in the queue.
    void setMaxThreads(int count);
    // Owner's thread. How long an idle thread is kept, in milliseconds.
    void setIdleExpiry(int ms) { m_pool.setExpiryTimeout(ms); }

  private:
    QThreadPool m_pool;
    bool m_closed = false;
};
