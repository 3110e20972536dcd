#pragma once

// A bounded thread pool owned by one object, whose results come back to that
// object's thread. Every owner of background work keeps its work on pools of
// this kind, as members; nothing long runs on Qt's global pool.
//
// Ownership: the owner calls shutdown() before it goes (the destructor does
// too). From the moment shutdown begins, no work is taken any more, from any
// thread. shutdown() drops the work not started yet and waits for the running
// work; shutdown(Queued::run) first runs every queued piece of work, started
// in the order it was queued (for work that must not be lost, such as a write
// of the user's marks). The bounded shutdown waits at most a given time and
// says whether the pool has gone idle; when it has not, the work still runs:
// the owner (and whatever the work uses) must then outlive it, or the process
// end first, since the destructor waits.
//
// Errors: an exception that escapes a work function is caught on the worker;
// a delivery then carries no result, and work without a delivery (start(),
// tryStart()) leaves one warning in the log, with the exception's what().
// Nothing that runs on the pool can end the process.

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class TaskPool {
  public:
    // What shutdown does with the work queued but not started.
    enum class Queued { drop, run };

    explicit TaskPool(int maxThreads, QThread::Priority priority = QThread::InheritPriority);
    ~TaskPool();  // shutdown()
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Any thread. Runs work() on the pool, then done(std::optional<R>) on
    // `context`'s thread; the optional is empty when work() threw. Does
    // nothing after shutdown(). `context` must live until shutdown() returns.
    template <class Work, class Done>
    void run(QObject* context, Work work, Done done) {
        using Result = std::decay_t<std::invoke_result_t<Work&>>;
        static_assert(!std::is_void_v<Result>, "use start() for work without a result");
        start([context, work = std::move(work), done = std::move(done)]() mutable {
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

    // Any thread. Runs work() on the pool; an exception it throws is logged
    // (see Errors) and goes no further. Does nothing after shutdown().
    template <class Work>
    void start(Work work) {
        const std::lock_guard lock(m_gate);
        if (m_closed) return;
        m_pool.start(guarded(std::move(work)));
    }

    // Any thread. Runs work() at once if a thread is free (an idle one, or a
    // new one within the bound); otherwise, or after shutdown(), does not run
    // it and returns false. Work is never queued.
    template <class Work>
    bool tryStart(Work work) {
        const std::lock_guard lock(m_gate);
        if (m_closed) return false;
        return m_pool.tryStart(guarded(std::move(work)));
    }

    // Any thread. Runs work() on the pool and hands its result over through
    // the future, for an owner that watches it (QFutureWatcher delivers on the
    // watcher's thread and nothing once the watcher is gone). The future ends
    // cancelled, without a result, when work() threw, when shutdown() dropped
    // it or came first. Work whose future was cancelled before it started
    // does not run.
    template <class Work>
    auto future(Work work) -> QFuture<std::decay_t<std::invoke_result_t<Work&>>> {
        using Result = std::decay_t<std::invoke_result_t<Work&>>;
        static_assert(!std::is_void_v<Result>, "use start() for work without a result");
        // A promise destroyed unfinished (work dropped or refused) cancels and finishes its future.
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> result = promise->future();
        promise->start();
        start([promise, work = std::move(work)]() mutable {
            if (promise->isCanceled()) return;
            try {
                promise->addResult(work());
            } catch (...) {
                promise->future().cancel();
            }
            promise->finish();
        });
        return result;
    }

    // Owner's thread. Takes no more work, drops or runs the queued work as
    // told, and waits until no work runs. Idempotent.
    void shutdown(Queued queued = Queued::drop);
    // The same, waiting at most `bound`; returns whether no work runs or
    // waits any more. May be called again to wait more.
    bool shutdown(std::chrono::milliseconds bound, Queued queued = Queued::drop);
    bool isShutDown() const { return m_closed; }

    // Waits until the pool is idle without closing it (tests, tools, an owner
    // that waits for its queued work before going on).
    void waitForDone();
    // No work is running (work may be queued).
    bool isIdle() const { return m_pool.activeThreadCount() == 0; }
    // How many threads run work now.
    int activeCount() const { return m_pool.activeThreadCount(); }

    // Owner's thread. The most threads that run work at once (at least 1);
    // work beyond it waits in the queue.
    void setMaxThreads(int count);
    // Owner's thread. How long an idle thread is kept, in milliseconds (a
    // negative time: until the pool goes).
    void setIdleExpiry(int ms) { m_pool.setExpiryTimeout(ms); }

  private:
    template <class Work>
    static auto guarded(Work work) {
        return [work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                logEscaped(std::current_exception());
            }
        };
    }
    // One warning naming the exception that ended a piece of work.
    static void logEscaped(std::exception_ptr error) noexcept;
    // Closes the pool to new work and drops the queued work when told.
    void close(Queued queued);

    QThreadPool m_pool;
    std::mutex m_gate;  // held while work is handed to m_pool and while m_closed is set, nothing else
    std::atomic<bool> m_closed{false};
};
