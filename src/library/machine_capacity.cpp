#include "library/machine_capacity.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace MachineCapacity {

int lanes(int processors, std::uint64_t memoryBytes) {
    if (processors < 4) return 2;
    const double gib = static_cast<double>(memoryBytes) / 1073741824.0 / 1.5;
    // Clamp before converting: a huge value must not overflow the integer.
    const double truncated = std::trunc(std::clamp(gib, 0.0, 1000.0));
    const int byMemory = std::max(2, static_cast<int>(truncated));
    return std::min({12, byMemory, processors - 2});
}

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int probe() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    const int processors = online > 0 ? static_cast<int>(std::min(online, 4096L)) : 1;
    return lanes(processors, physicalMemory());
}

}  // namespace MachineCapacity
