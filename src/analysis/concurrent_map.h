#pragma once

// concurrentMap: the parallel map of a list through a transform, results in
// list order.
//
// No item: empty result. One item: the transform runs on the calling thread.
// Two or more: the calling thread and as many idle helper threads as it can
// get take items from a shared counter until all are done. Helpers come from
// concurrentMapHelpers(), the two bounded pools this module owns (never Qt's
// global pool), and run at their caller's priority: a caller at background priority
// (background_priority.h; the analysis lanes) gets helpers of the background
// pool, any other caller (reading capture dates, organizing) helpers of
// normal priority, so work a user waits for is not slowed to the analysis's
// priority and the analysis does not borrow normal priority. The caller never
// waits on work that has not started, so calling it from inside a pool thread
// (nested maps, a full pool) cannot deadlock: at worst the caller does every
// item itself. A helper only ever runs while its
// caller is inside concurrentMap, so once the threads that call it are joined,
// no helper runs either.
//
// The transform is called concurrently and must be safe for that; each call
// writes only its own result slot. If a call throws, the remaining items are
// skipped and the first exception is rethrown on the calling thread after all
// helpers have stopped.
//
// Cancellation: when `cancelled` is given and becomes true, items not yet
// started are skipped; the call then returns an empty list once the running
// items have finished. Helpers also take over the caller's analysis cancel
// flag (analysis_cancel.h) for the items they run, so a checkpoint in the
// transform stops the map like any other exception.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/analysis_cancel.h"
#include "platform/tasks/background_priority.h"
#include "platform/tasks/task_pool.h"

// The helper threads of concurrentMap for a caller at background priority or
// not: each pool holds at most the machine's ideal thread count. Created on
// first use and owned by this module until the process ends; any thread.
TaskPool& concurrentMapHelpers(bool background);

template <class T, class F>
auto concurrentMap(const std::vector<T>& items, F&& transform, const std::atomic<bool>* cancelled = nullptr)
    -> std::vector<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
    std::vector<R> results;
    const std::size_t n = items.size();
    auto isCancelled = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    if (n == 0 || isCancelled()) return results;
    results.reserve(n);
    if (n == 1) {
        results.push_back(std::invoke(transform, items.front()));
        return results;
    }

    struct Shared {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;  // guards running and error
        std::condition_variable done;
        int running = 0;
        std::exception_ptr error;
    } shared;
    std::vector<std::optional<R>> slots(n);

    auto work = [&]() {
        for (;;) {
            if (shared.failed.load(std::memory_order_relaxed) || isCancelled()) return;
            const std::size_t i = shared.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) return;
            try {
                slots[i].emplace(std::invoke(transform, items[i]));
            } catch (...) {
                std::lock_guard lock(shared.mutex);
                if (!shared.error) shared.error = std::current_exception();
                shared.failed.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };

    const bool background = BackgroundPriority::currentNiceness() >= BackgroundPriority::kNiceness;
    const std::atomic<bool>* const cancelFlag = AnalysisCancel::current();
    TaskPool& pool = concurrentMapHelpers(background);
    const std::size_t wanted = n - 1;
    for (std::size_t h = 0; h < wanted; ++h) {
        {
            std::lock_guard lock(shared.mutex);
            ++shared.running;
        }
        const bool started = pool.tryStart([&]() {
            if (background) BackgroundPriority::lowerCurrentThread();
            {
                const AnalysisCancel::Scope scope(cancelFlag);
                work();
            }
            std::lock_guard lock(shared.mutex);
            if (--shared.running == 0) shared.done.notify_all();
        });
        if (!started) {
            std::lock_guard lock(shared.mutex);
            --shared.running;
            break;
        }
    }
    work();
    {
        std::unique_lock lock(shared.mutex);
        shared.done.wait(lock, [&] { return shared.running == 0; });
    }
    if (shared.error) std::rethrow_exception(shared.error);
    for (const std::optional<R>& slot : slots)
        if (!slot) return {};  // cancelled before every item ran
    for (std::optional<R>& slot : slots) results.push_back(std::move(*slot));
    return results;
}
