#include "analysis/concurrent_map.h"

#include <QThread>
#include <algorithm>

namespace {

struct HelperPool : QThreadPool {
    HelperPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount())); }
};

}  // namespace

QThreadPool& concurrentMapHelpers(bool background) {
    // Destroyed at exit, after every caller has been joined: by then they hold
    // idle threads only. A thread lowered to background priority cannot be
    // raised again, hence two pools.
    static HelperPool normalPool;
    static HelperPool backgroundPool;
    return background ? backgroundPool : normalPool;
}
