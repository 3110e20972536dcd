#pragma once

// The one background thread of the file commands (export, XMP sidecars, the
// report, preparing a Lightroom hand-off). Work runs there one job at a time,
// in the order given; each job's result is handed to its callback on the
// thread that owns this object (the main thread), as a std::optional that is
// empty when an exception escaped the job.
//
// shutdown() (also run by the destructor) raises the cancel flag, waits for the
// job in progress and drops every result not delivered yet. A job looks at
// cancelled() between its files to stop early; files already done stay done.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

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
        m_pool.start([self, closed = m_closed, work = std::move(work), done = std::move(done)]() mutable {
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

    const std::atomic<bool>* cancelled() const { return m_closed.get(); }
    void shutdown();

  private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_closed = std::make_shared<std::atomic<bool>>(false);
};
