#include "analysis/concurrent_map.h"

#include <QThread>

TaskPool& concurrentMapHelpers(bool background) {
    // Destroyed at exit, after every caller has been joined: by then they hold
    // idle threads only. A thread lowered to background priority cannot be
    // raised again, hence two pools.
    static TaskPool normalPool(QThread::idealThreadCount());
    static TaskPool backgroundPool(QThread::idealThreadCount());
    return background ? backgroundPool : normalPool;
}
