#pragma once

// How many photos one analysis stage works on at once.

#include <cstdint>
#include <optional>
#include <string>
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
// control groups allow less CPU time than that (cgroupProcessors()). At least
// 1. Any thread.
int usableProcessors();

// The processors the CPU quotas of this process's control groups allow,
// rounded up: the smallest quota of its group and of every group above it up
// to the top its mount shows, in the unified (v2) hierarchy ("cpu.max") and in
// the v1 hierarchy that holds the cpu controller ("cpu.cfs_quota_us" over
// "cpu.cfs_period_us"; a quota of -1 is none). The groups come from
// /proc/self/cgroup, their folders from the cgroup mounts in
// /proc/self/mountinfo. Nothing when no quota limits the process. Every file
// is read under `root` (empty: the system's own), so that a folder tree can
// stand in for them. Any thread.
std::optional<int> cgroupProcessors(const std::string& root = {});

// The processors a cgroup v2 "cpu.max" text allows ("<quota> <period>",
// microseconds), rounded up; nothing for "max", for text that is not in that
// form or for a quota that is not positive.
std::optional<int> quotaProcessors(std::string_view cpuMax);

// Physical memory in bytes (0 when unknown). Any thread.
std::uint64_t physicalMemory();

}  // namespace MachineCapacity
