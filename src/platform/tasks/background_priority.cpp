#include "platform/tasks/background_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace BackgroundPriority {
namespace {

id_t currentThreadId() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}

}  // namespace

void lowerCurrentThread() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // On Linux PRIO_PROCESS with a thread id sets that thread's niceness only.
    if (currentNiceness() < kNiceness) ::setpriority(PRIO_PROCESS, currentThreadId(), kNiceness);
}

int currentNiceness() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

}  // namespace BackgroundPriority
