/*
 * Implements TaskPool's lifecycle around one QThreadPool. close() sets m_closed under the same
 * mutex that start() and tryStart() hold while handing work over, so no work slips in once closing
 * has begun. The shutdown variants first close and then wait.
 */
#include "platform/tasks/task_pool.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>

TaskPool::TaskPool(int maxThreads, QThread::Priority priority) {
    m_pool.setMaxThreadCount(std::max(1, maxThreads));
    m_pool.setThreadPriority(priority);
}

TaskPool::~TaskPool() {
    shutdown();
}

void TaskPool::close(Queued queued) {
    {
        // Work handed over before this point is in the queue or running.
        const std::lock_guard lock(m_gate);
        m_closed = true;
    }
    if (queued == Queued::drop) m_pool.clear();
}

void TaskPool::shutdown(Queued queued) {
    close(queued);
    m_pool.waitForDone();
}

// The bound is clamped to 0 through 2^30 ms (about 12 days), because waitForDone takes an int and
// treats a negative value as waiting without end.
bool TaskPool::shutdown(std::chrono::milliseconds bound, Queued queued) {
    close(queued);
    return m_pool.waitForDone(
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(bound.count(), 0, 1 << 30)));
}

void TaskPool::waitForDone() {
    m_pool.waitForDone();
}

void TaskPool::setMaxThreads(int count) {
    m_pool.setMaxThreadCount(std::max(1, count));
}

void TaskPool::logEscaped(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("TaskPool: a piece of work ended with an exception: %s", e.what());
    } catch (...) {
        qWarning("TaskPool: a piece of work ended with an exception that is no std::exception");
    }
}
