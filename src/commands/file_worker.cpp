#include "commands/file_worker.h"

FileWorker::FileWorker(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

FileWorker::~FileWorker() {
    shutdown();
}

void FileWorker::shutdown() {
    m_closed->store(true);
    m_pool.waitForDone();
}
