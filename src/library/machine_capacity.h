#pragma once

// How many photos one analysis stage works on at once.

#include <cstdint>

namespace MachineCapacity {

// 2 … 12 lanes from the online processor count and the physical memory.
// No side effect; any thread.
int probe();

// The rule itself: fewer than 4 processors give 2; otherwise the smallest of
// 12, one lane per 1.5 GiB of memory (at least 2) and the processors minus 2.
int lanes(int processors, std::uint64_t memoryBytes);

// Physical memory in bytes (0 when unknown). Any thread.
std::uint64_t physicalMemory();

}  // namespace MachineCapacity
