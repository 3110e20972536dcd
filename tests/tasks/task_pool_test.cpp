// The owned pool: what each kind of shutdown does with queued and running
// work, work that throws (and what it leaves in the log), work that must
// start at once, and futures.

#include <gtest/gtest.h>
#include <QFuture>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/tasks/task_pool.h"
#include "support/logged_warnings.h"
#include "support/thread_gate.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using test_support::LoggedWarnings;
using test_support::Signal;

namespace {

// A one-thread pool whose thread is held inside a first piece of work until
// release(); work queued meanwhile records the order it ran in.
class HeldPool {
  public:
    // The first piece signals `started` and then blocks on `gate`, which has no permits yet, so
    // the pool's single thread stays busy. Waiting for `started` makes sure that thread has really
    // taken the piece, so anything a test starts afterwards waits in the queue instead of running.
    HeldPool() {
        pool.start([this] {
            started.set();
            gate.acquire();
        });
        EXPECT_TRUE(started.waitFor());
    }
    // Releasing before the shutdown lets the held piece finish, so the shutdown does not wait on a
    // thread that is still blocked on the gate.
    ~HeldPool() {
        release();
        pool.shutdown();
    }

    // Each piece appends its index under the mutex. With one thread, `ran` shows the order the
    // queue was served: queue(3) run in turn leaves {0, 1, 2}.
    void queue(int count) {
        for (int i = 0; i < count; ++i)
            pool.start([this, i] {
                const std::lock_guard lock(mutex);
                ran.push_back(i);
            });
    }
    // The exchange makes release idempotent. A test and the destructor can both call it, yet the
    // gate gets one permit only.
    void release() {
        if (!released.exchange(true)) gate.release();
    }
    // Returns a copy taken under the lock, because the worker may still be appending.
    std::vector<int> order() {
        const std::lock_guard lock(mutex);
        return ran;
    }

    // One thread, so the held piece occupies the only worker and every later piece must queue.
    TaskPool pool{1};

  private:
    Signal started;
    QSemaphore gate;
    std::atomic<bool> released{false};
    std::mutex mutex;
    std::vector<int> ran;
};

}  // namespace

TEST(TaskPoolTest, ADrainingShutdownRunsEveryQueuedPieceInOrderBeforeItReturns) {
    HeldPool held;
    held.queue(5);
    // Closed while the first piece holds the thread: the five wait in the queue.
    EXPECT_FALSE(held.pool.shutdown(0ms, TaskPool::Queued::run));
    held.release();
    // Returns only once every queued piece has run.
    held.pool.shutdown(TaskPool::Queued::run);
    EXPECT_EQ(held.order(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Closed: nothing given afterwards runs.
    bool late = false;
    // Work given to a closed pool never runs, so waitForDone has nothing to wait for and `late`
    // stays false.
    held.pool.start([&late] { late = true; });
    held.pool.waitForDone();
    EXPECT_FALSE(late);
}

TEST(TaskPoolTest, ABoundedShutdownReturnsWhileWorkRunsAndDropsOrKeepsTheQueueAsTold) {
    struct Case {
        TaskPool::Queued queued;
        std::vector<int> ranAfterRelease;
    };
    const Case cases[] = {
        {TaskPool::Queued::drop, {}},
        {TaskPool::Queued::run, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued == TaskPool::Queued::drop ? "drop" : "run");
        HeldPool held;
        held.queue(3);
        // The 10ms bound expires while the thread is still held, so the shutdown reports false
        // without running or dropping anything yet.
        EXPECT_FALSE(held.pool.shutdown(10ms, c.queued));
        EXPECT_FALSE(held.pool.shutdown(0ms, c.queued));  // waits again, as little
        // Neither choice has run a queued piece while the thread was held; the difference shows
        // only after release.
        EXPECT_TRUE(held.order().empty());
        held.release();
        // Once released, the bounded shutdown returns true. "drop" leaves {} in the order, and
        // "run" leaves {0, 1, 2}.
        EXPECT_TRUE(held.pool.shutdown(test_support::kThreadBound, c.queued));
        EXPECT_EQ(held.order(), c.ranAfterRelease);
    }
}

TEST(TaskPoolTest, WorkThatThrowsEndsNothingAndItsDeliveryCarriesNoResult) {
    TaskPool pool(2);
    QObject context;
    struct Delivery {
        std::optional<int> value;
        bool onContextThread = false;
    };
    // Each slot is empty until its delivery arrives, which is what the waitUntil below checks.
    std::vector<std::optional<Delivery>> deliveries(2);
    for (std::size_t i = 0; i < deliveries.size(); ++i)
        pool.run(
            &context,
            [i]() -> int {
                if (i == 1) throw std::runtime_error("unreadable");
                return 7;
            },
            [&deliveries, &context, i](std::optional<int> value) {
                // The delivery records whether it ran on the thread that owns `context`, which is
                // the test thread here.
                deliveries[i] = Delivery{value, QThread::currentThread() == context.thread()};
            });
    // Work with no delivery throws too; neither this nor the throwing run() may stop the pool.
    pool.start([] { throw std::runtime_error("lost"); });
    // waitUntil spins this thread's event loop so that deliveries aimed at the test thread can
    // arrive.
    ASSERT_TRUE(test_support::waitUntil([&] { return deliveries[0] && deliveries[1]; }));
    EXPECT_EQ(deliveries[0]->value, 7);
    // The throwing piece still gets a delivery, with nullopt in place of a result.
    EXPECT_EQ(deliveries[1]->value, std::nullopt);
    EXPECT_TRUE(deliveries[0]->onContextThread);
    EXPECT_TRUE(deliveries[1]->onContextThread);

    // The pool still works after the exceptions.
    std::atomic<bool> after{false};
    pool.start([&after] { after = true; });
    pool.waitForDone();
    EXPECT_TRUE(after);
}

TEST(TaskPoolTest, WorkWithoutADeliveryThatThrowsLeavesOneWarningNamingTheException) {
    struct Case {
        const char* name;
        bool tryStart;
        std::function<void()> work;
        const char* logged;  // part of the one warning
    };
    const std::vector<Case> cases{
        {"a std::exception from start()", false, [] { throw std::runtime_error("pasta sumiu"); },
         "pasta sumiu"},
        {"a std::exception from tryStart()", true, [] { throw std::length_error("grande demais"); },
         "grande demais"},
        {"anything else", false, [] { throw 42; }, "no std::exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskPool pool(1);
        // Built before the work starts so the worker's warning is captured.
        const LoggedWarnings warnings;
        if (c.tryStart)
            ASSERT_TRUE(pool.tryStart(c.work));
        else
            pool.start(c.work);
        // Waiting for the pool guarantees the throw and its warning are done before the lines are
        // taken.
        pool.waitForDone();
        const QStringList lines = warnings.taken();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << lines[0].toStdString();

        // The pool goes on taking work.
        std::atomic<bool> after{false};
        pool.start([&after] { after = true; });
        pool.waitForDone();
        EXPECT_TRUE(after);
    }
}

TEST(TaskPoolTest, TryStartRunsAtOnceOrNotAtAll) {
    HeldPool held;
    std::atomic<int> ran{0};
    // tryStart refuses when no thread is idle, and it does not queue the refused work.
    EXPECT_FALSE(held.pool.tryStart([&ran] { ++ran; }));  // the only thread is busy
    held.release();
    held.pool.waitForDone();
    EXPECT_EQ(ran, 0);  // refused work was not queued either
    EXPECT_TRUE(held.pool.tryStart([&ran] { ++ran; }));
    held.pool.waitForDone();
    EXPECT_EQ(ran, 1);
    held.pool.shutdown();
    // A closed pool refuses tryStart even when its thread is idle.
    EXPECT_FALSE(held.pool.tryStart([&ran] { ++ran; }));
}

TEST(TaskPoolTest, AFutureEndsWithTheResultOrCancelledWithoutOne) {
    TaskPool plain(1);
    QFuture<int> done = plain.future([] { return 42; });
    // A future whose work throws finishes cancelled, with no result.
    QFuture<int> threw = plain.future([]() -> int { throw std::runtime_error("unreadable"); });
    done.waitForFinished();
    threw.waitForFinished();
    ASSERT_EQ(done.resultCount(), 1);
    EXPECT_EQ(done.result(), 42);
    EXPECT_TRUE(threw.isCanceled());
    EXPECT_EQ(threw.resultCount(), 0);

    // Dropped by the shutdown, or given after it: cancelled and finished.
    HeldPool held;
    std::atomic<int> ran{0};
    QFuture<int> dropped = held.pool.future([&ran] { return ++ran; });
    // This uses the default choice for queued work. The queued future is dropped, not run, as
    // `ran` staying 0 shows below.
    EXPECT_FALSE(held.pool.shutdown(0ms));
    // Given after the shutdown, so it is refused and never runs.
    QFuture<int> refused = held.pool.future([&ran] { return ++ran; });
    held.release();
    held.pool.shutdown();
    for (const QFuture<int>& future : {dropped, refused}) {
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(future.isCanceled());
        EXPECT_EQ(future.resultCount(), 0);
    }
    EXPECT_EQ(ran, 0);
}

TEST(TaskPoolTest, CancellingAQueuedFutureSkipsItsWork) {
    HeldPool held;
    std::atomic<int> ran{0};
    QFuture<int> cancelled = held.pool.future([&ran] { return ++ran; });
    QFuture<int> kept = held.pool.future([&ran] { return ++ran + 100; });
    // Cancelled while still queued behind the held piece, so its work is skipped. `kept` then
    // makes the only increment, giving 1 + 100 = 101.
    cancelled.cancel();
    held.release();
    kept.waitForFinished();
    held.pool.waitForDone();
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(kept.resultCount(), 1);
    EXPECT_EQ(kept.result(), 101);
    EXPECT_EQ(cancelled.resultCount(), 0);
}
