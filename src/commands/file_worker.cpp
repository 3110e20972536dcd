#include "commands/file_worker.h"

#include <vector>

namespace {

// The pools of shutdowns that stopped waiting: kept to the end of the process
// (never destroyed, since their thread may still run).
std::vector<QThreadPool*>& abandonedPools() {
    static auto* pools = new std::vector<QThreadPool*>;
    return *pools;
}

}  // namespace

FileWorker::FileWorker(QObject* parent) : QObject(parent), m_pool(new QThreadPool) {
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(5000);
}

FileWorker::~FileWorker() {
    if (shutdown()) delete m_pool;
}

bool FileWorker::shutdown(std::chrono::milliseconds bound) {
    m_closed->store(true);
    if (m_abandoned) return false;
    if (m_pool->waitForDone(static_cast<int>(bound.count()))) return true;
    // The job's thread cannot be stopped from here; the process may still end.
    m_abandoned = true;
    abandonedPools().push_back(m_pool);
    return false;
}
