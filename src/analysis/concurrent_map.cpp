#include "analysis/concurrent_map.h"

#include <QThread>
#include <algorithm>

namespace {

struct HelperPool : QThreadPool {
    HelperPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount())); }
};

}  // namespace

QThreadPool& concurrentMapHelpers() {
    // Destroyed at exit, after every caller has been joined: by then it holds
    // idle threads only.
    static HelperPool pool;
    return pool;
}
