#pragma once

// How many photos one analysis stage works on at once.

#include <cstdint>
#include <optional>
#include <string_view>

namespace MachineCapacity {

// 2 … 12 lanes from the processors this process may use (usableProcessors)
// and the physical memory. No side effect; any thread.
int probe();

// The rule itself: fewer than 4 processors give 2; otherwise the smallest of
// 12, one lane per 1.5 GiB of memory (at least 2) and the processors minus 2.
int lanes(int processors, std::uint64_t memoryBytes);

// The processors the calling thread may run on (its CPU affinity mask; every
// online processor when the mask cannot be read), fewer when the process's
// control group allows less CPU time than that (its cpu.max quota, rounded
// up). At least 1. Any thread.
int usableProcessors();

// The processors a cgroup v2 "cpu.max" text allows ("<quota> <period>",
// microseconds), rounded up; nothing for "max", for text that is not in that
// form or for a quota that is not positive.
std::optional<int> quotaProcessors(std::string_view cpuMax);

// Physical memory in bytes (0 when unknown). Any thread.
std::uint64_t physicalMemory();

}  // namespace MachineCapacity
