#pragma once

// The vision libraries of a bench tool configured as the application's main()
// configures them: thread counts from the processors this process may use
// (MachineCapacity, the affinity mask and the control groups' CPU quotas), for
// the photos the tool analyses at once: `lanes`, or the application's own lane
// count for this machine when none is given. Once, on the main thread, before
// any network is read.

#include "library/machine_capacity.h"
#include "platform/vision/vision_libraries.h"

inline void configureBenchVisionLibraries(int lanes = 0) {
    const int processors = MachineCapacity::usableProcessors();
    configureVisionLibraries(
        processors,
        lanes > 0 ? lanes : MachineCapacity::lanes(processors, MachineCapacity::physicalMemory()));
}
