#include "commands/file_worker.h"

#include <vector>

namespace {

// The pools of shutdowns that stopped waiting: kept to the end of the process
// (never destroyed, since their thread may still run).
std::vector<TaskPool*>& abandonedPools() {
    static auto* pools = new std::vector<TaskPool*>;
    return *pools;
}

}  // namespace

FileWorker::FileWorker(QObject* parent) : QObject(parent), m_pool(new TaskPool(1)) {
    m_pool->setIdleExpiry(5000);
}

FileWorker::~FileWorker() {
    if (shutdown()) delete m_pool;
}

bool FileWorker::shutdown(std::chrono::milliseconds bound) {
    m_closed->store(true);
    m_closed->notify_all();  // jobs blocked in cancelled()->wait(false)
    if (m_abandoned) return false;
    if (m_pool->shutdown(bound, TaskPool::Queued::run)) return true;
    // The job's thread cannot be stopped from here; the process may still end.
    m_abandoned = true;
    abandonedPools().push_back(m_pool);
    return false;
}
