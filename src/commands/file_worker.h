#pragma once

// The one background thread of the file commands (export, XMP sidecars, the
// report, preparing a Lightroom hand-off). Work runs there one job at a time,
// in the order given; each job's result is handed to its callback on the
// thread that owns this object (the main thread), as a std::optional that is
// empty when an exception escaped the job.
//
// shutdown() (also run by the destructor) raises the cancel flag, takes no
// more jobs, lets the jobs already given run in order and drops every result
// not delivered yet. A job looks at cancelled() between its files to stop
// early, or blocks in cancelled()->wait(false), which the raise wakes; files
// already done stay done. The wait is bounded: jobs still running or waiting
// after `bound` (a file system that does not answer) are left to
// finish on their own, and shutdown() returns false. Their thread then lives
// until the process ends, and so must everything the jobs refer to: an owner
// that sees false does not destroy those objects.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/tasks/task_pool.h"

class FileWorker final : public QObject {
    Q_OBJECT

  public:
    explicit FileWorker(QObject* parent = nullptr);
    ~FileWorker() override;

    template <class Work, class Done>
    void run(Work work, Done done) {
        if (m_closed->load()) return;
        using Result = std::invoke_result_t<Work>;
        QPointer<FileWorker> self(this);
        m_pool->start([self, closed = m_closed, work = std::move(work), done = std::move(done)]() mutable {
            std::optional<Result> result;
            try {
                result = work();
            } catch (...) {
                result.reset();
            }
            if (closed->load()) return;
            QMetaObject::invokeMethod(
                self.data(),
                [closed, result = std::move(result), done = std::move(done)]() mutable {
                    if (!closed->load()) done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    static constexpr std::chrono::milliseconds kShutdownBound{10000};

    const std::atomic<bool>* cancelled() const { return m_closed.get(); }
    // True when no job runs any more; false when one was still running after `bound`.
    bool shutdown(std::chrono::milliseconds bound = kShutdownBound);

  private:
    // Owned, except after a shutdown that timed out: the pool and its thread
    // are then left to the end of the process.
    TaskPool* m_pool;
    bool m_abandoned = false;
    std::shared_ptr<std::atomic<bool>> m_closed = std::make_shared<std::atomic<bool>>(false);
};
