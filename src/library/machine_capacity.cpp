#include "library/machine_capacity.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

namespace MachineCapacity {

namespace {

constexpr int kMaxProcessors = 4096;

// The processors of the calling thread's affinity mask; nothing when it cannot be read.
std::optional<int> affinityProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
    const int count = CPU_COUNT(&set);
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

// The cpu.max quota of this process's cgroup v2 group and of each group above
// it (the smallest counts); nothing when no group limits it.
std::optional<int> cgroupProcessors() {
    std::ifstream membership("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(membership, line))
        if (line.rfind("0::", 0) == 0) group = line.substr(3);
    if (group.empty() || group.front() != '/') return std::nullopt;
    std::optional<int> smallest;
    for (;;) {
        const std::string folder = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
        if (const auto quota = quotaProcessors(firstLine(folder + "/cpu.max")))
            smallest = smallest ? std::min(*smallest, *quota) : *quota;
        if (group == "/") break;
        const std::size_t slash = group.rfind('/');
        group = slash == 0 ? std::string("/") : group.substr(0, slash);
    }
    return smallest;
}

}  // namespace

int lanes(int processors, std::uint64_t memoryBytes) {
    if (processors < 4) return 2;
    const double gib = static_cast<double>(memoryBytes) / 1073741824.0 / 1.5;
    // Clamp before converting: a huge value must not overflow the integer.
    const double truncated = std::trunc(std::clamp(gib, 0.0, 1000.0));
    const int byMemory = std::max(2, static_cast<int>(truncated));
    return std::min({12, byMemory, processors - 2});
}

std::optional<int> quotaProcessors(std::string_view cpuMax) {
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    long long quota = 0, period = 0;
    const auto parse = [](std::string_view text, long long& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (!parse(quotaText, quota) || !parse(periodText, period) || quota <= 0 || period <= 0)
        return std::nullopt;
    const long long processors = (quota + period - 1) / period;
    return static_cast<int>(std::min<long long>(processors, kMaxProcessors));
}

int usableProcessors() {
    int processors = 0;
    if (const auto affinity = affinityProcessors()) {
        processors = *affinity;
    } else {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        processors = online > 0 ? static_cast<int>(std::min<long>(online, kMaxProcessors)) : 1;
    }
    if (const auto quota = cgroupProcessors()) processors = std::min(processors, *quota);
    return std::max(1, processors);
}

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int probe() {
    return lanes(usableProcessors(), physicalMemory());
}

}  // namespace MachineCapacity
