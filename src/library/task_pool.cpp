/*
 * Configures and closes the wrapped QThreadPool. Both shutdown forms set m_closed first so that
 * run and start refuse new work, then they drop queued work and wait.
 */
#include "library/task_pool.h"

#include <algorithm>

TaskPool::TaskPool(int maxThreads, QThread::Priority priority) {
    // At least one thread, so a request for 0 still runs work.
    m_pool.setMaxThreadCount(std::max(1, maxThreads));
    m_pool.setThreadPriority(priority);
}

TaskPool::~TaskPool() {
    shutdown();
}

void TaskPool::shutdown() {
    m_closed = true;
    m_pool.clear();
    m_pool.waitForDone();
}

bool TaskPool::shutdown(std::chrono::milliseconds bound) {
    m_closed = true;
    m_pool.clear();
    // The bound is clamped to 0..2^30 ms to fit the int that waitForDone takes.
    return m_pool.waitForDone(
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(bound.count(), 0, 1 << 30)));
}

void TaskPool::waitForDone() {
    m_pool.waitForDone();
}

void TaskPool::setMaxThreads(int count) {
    m_pool.setMaxThreadCount(std::max(1, count));
}
