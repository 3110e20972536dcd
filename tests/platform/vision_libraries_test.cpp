// The process-wide settings of the vision libraries (vision_libraries.h), as
// the test programs make them at start (test_main.cpp): OpenCV's worker
// threads run at the analysis's niceness whoever runs a parallel loop first.

#include "platform/tasks/background_priority.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

namespace {

long currentThreadId() {
    return ::syscall(SYS_gettid);
}

// Runs one parallel loop from the calling thread, a thread of normal priority
// that has run none before (a fresh process: the configuration at start is
// all that ran). Each stripe notes the niceness of the thread running it; the
// stripes wait (within a bound that only a broken worker would reach) until a
// thread other than the caller has taken one. Exits 0 when that happened and
// every other thread was at least as nice as the analysis, 1 otherwise.
[[noreturn]] void firstLoopOfANormalThread() {
    const long caller = currentThreadId();
    std::mutex mutex;
    std::condition_variable joined;
    std::map<long, int> niceness;  // thread id → niceness, guarded by mutex
    const int stripes = 4 * std::max(2, cv::getNumThreads());
    cv::parallel_for_(
        cv::Range(0, stripes),
        [&](const cv::Range&) {
            std::unique_lock lock(mutex);
            niceness[currentThreadId()] = BackgroundPriority::currentNiceness();
            joined.notify_all();
            joined.wait_for(lock, std::chrono::seconds(60), [&] { return niceness.size() > 1; });
        },
        stripes);
    bool helped = false, nice = true;
    for (const auto& [thread, value] : niceness) {
        if (thread == caller) continue;
        helped = true;
        if (value < BackgroundPriority::kNiceness) nice = false;
        std::fprintf(stderr, "worker %ld: niceness %d\n", thread, value);
    }
    std::exit(helped && nice ? 0 : 1);
}

TEST(VisionLibraries, WorkersRunAtTheAnalysisNicenessWhoeverLoopsFirst) {
    if (BackgroundPriority::currentNiceness() >= BackgroundPriority::kNiceness)
        GTEST_SKIP() << "the test runs at the analysis's niceness already: nothing to tell apart";
    cpu_set_t mask;
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) < 2)
        GTEST_SKIP() << "one processor: OpenCV starts no worker";
    ASSERT_GT(cv::getNumThreads(), 1);
    // A fresh process, whose only parallel work so far is the configuration at start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstLoopOfANormalThread(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
