#include <gtest/gtest.h>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "analysis/concurrent_map.h"
#include "support/thread_gate.h"

namespace {
// How long an item waits for a second one to start: generous for a machine
// whose every core is busy, and only ever reached when the map runs serially.
constexpr std::chrono::milliseconds kStartBound{60000};
}  // namespace

TEST(ConcurrentMap, ResultsInItemOrder) {
    EXPECT_TRUE(concurrentMap(std::vector<int>{}, [](int v) { return v; }).empty());

    std::vector<int> items(500);
    for (int i = 0; i < 500; ++i) items[static_cast<std::size_t>(i)] = i;
    const auto squares = concurrentMap(items, [](int v) { return std::to_string(v * v); });
    ASSERT_EQ(squares.size(), items.size());
    for (int i = 0; i < 500; ++i) EXPECT_EQ(squares[static_cast<std::size_t>(i)], std::to_string(i * i));
}

TEST(ConcurrentMap, OneItemRunsOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    const auto ids = concurrentMap(std::vector<int>{1}, [](int) { return std::this_thread::get_id(); });
    EXPECT_EQ(ids, std::vector<std::thread::id>{caller});
}

TEST(ConcurrentMap, SeveralItemsRunInParallel) {
    // Each item waits until a second one has started: only parallel work can finish.
    test_support::Rendezvous bothStarted(2);
    const auto done = concurrentMap(std::vector<int>{1, 2},
                                    [&](int v) { return bothStarted.arriveAndWait(kStartBound) ? v : -1; });
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

TEST(ConcurrentMap, HelpersRunAtTheirCallersPriority) {
    // Each caller runs on its own thread, so lowering one leaves the test's thread alone.
    const int normal = BackgroundPriority::currentNiceness();
    const int background = std::max(normal, BackgroundPriority::kNiceness);
    for (const bool lowered : {false, true}) {
        SCOPED_TRACE(lowered ? "caller at background priority" : "caller at normal priority");
        const int expected = lowered ? background : normal;
        std::vector<std::pair<bool, int>> ran;
        int callerAfter = -1;
        std::thread caller([&] {
            if (lowered) BackgroundPriority::lowerCurrentThread();
            const auto self = std::this_thread::get_id();
            // As above, both items run at once: one of them on a helper.
            test_support::Rendezvous bothStarted(2);
            ran = concurrentMap(std::vector<int>{1, 2}, [&](int) {
                (void)bothStarted.arriveAndWait(kStartBound);
                return std::make_pair(std::this_thread::get_id() == self,
                                      BackgroundPriority::currentNiceness());
            });
            callerAfter = BackgroundPriority::currentNiceness();
        });
        caller.join();
        ASSERT_EQ(ran.size(), 2u);
        int onHelpers = 0;
        for (const auto& [onCaller, niceness] : ran) {
            EXPECT_EQ(niceness, expected) << (onCaller ? "on the caller" : "on a helper");
            onHelpers += onCaller ? 0 : 1;
        }
        EXPECT_GE(onHelpers, 1);
        EXPECT_EQ(callerAfter, expected);
    }
    EXPECT_EQ(BackgroundPriority::currentNiceness(), normal);
}

TEST(ConcurrentMap, NestedMapsOnABusyPoolFinish) {
    // Outer items occupy the pool; inner maps must not wait for threads that never come.
    std::vector<int> outer(QThread::idealThreadCount() * 2);
    const auto sums = concurrentMap(outer, [](int) {
        const auto inner = concurrentMap(std::vector<int>{1, 2, 3, 4}, [](int v) { return v * 10; });
        int total = 0;
        for (int v : inner) total += v;
        return total;
    });
    for (int s : sums) EXPECT_EQ(s, 100);
}

TEST(ConcurrentMap, FirstExceptionReachesTheCaller) {
    std::vector<int> items{1, 2, 3, 4, 5, 6};
    EXPECT_THROW(concurrentMap(items,
                               [](int v) {
                                   if (v == 4) throw std::runtime_error("bad item");
                                   return v;
                               }),
                 std::runtime_error);
}
