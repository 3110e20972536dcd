// The file commands' worker at quit: the wait for a job is bounded, and the
// jobs already given still run, cancelled.

#include <QSemaphore>

#include <atomic>
#include <chrono>

#include "commands/file_worker.h"
#include "commands_test_support.h"

using namespace commands_test;

TEST(FileWorkerTest, QuitStopsWaitingForAJobThatDoesNotEndAndDeliversNothing) {
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<QSemaphore>();
    bool delivered = false;
    {
        FileWorker worker;
        // A job stuck in the file system (a pipe, a mount that does not answer).
        worker.run(
            [started, release, finished] {
                started->release();
                release->acquire();
                finished->release();
                return 1;
            },
            [&delivered](std::optional<int>) { delivered = true; });
        started->acquire();
        EXPECT_FALSE(worker.shutdown(std::chrono::milliseconds(50)));
        EXPECT_FALSE(worker.shutdown());  // at once: the job was already left behind
        worker.run([] { return 2; }, [&delivered](std::optional<int>) { delivered = true; });
    }  // the destructor does not wait either
    release->release();
    finished->acquire();  // the job ends on its own later
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);

    FileWorker idle;
    idle.run([] { return 3; }, [](std::optional<int>) {});
    EXPECT_TRUE(idle.shutdown());
}

TEST(FileWorkerTest, QuitLetsTheJobsAlreadyGivenRunCancelledAndDeliversNone) {
    FileWorker worker;
    const std::atomic<bool>* cancelled = worker.cancelled();
    bool delivered = false;
    // A long job that runs until the quit raises the flag.
    worker.run(
        [cancelled] {
            cancelled->wait(false);
            return 1;
        },
        [&delivered](std::optional<int>) { delivered = true; });
    // Queued behind it, as a report asked for during an export.
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> queuedSawCancel{false};
    worker.run(
        [cancelled, &queuedRan, &queuedSawCancel] {
            queuedSawCancel = cancelled->load();
            queuedRan = true;
            return 2;
        },
        [&delivered](std::optional<int>) { delivered = true; });
    EXPECT_TRUE(worker.shutdown());
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(queuedSawCancel);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}
