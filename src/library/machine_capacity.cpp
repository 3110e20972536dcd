#include "library/machine_capacity.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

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

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool contains(std::string_view list, std::string_view item) {
    const std::vector<std::string_view> items = split(list, ',');
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool parseWhole(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Processors for a quota of CPU time per period, rounded up; nothing unless both are positive.
std::optional<int> processorsFor(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    const long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(processors, kMaxProcessors));
}

// A path field of /proc/self/mountinfo, whose blanks and backslashes are written as octal escapes.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(
                    static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// One control-group hierarchy as this process sees it: where it is mounted, which of its
// groups the mount shows as its top, and the process's group in it.
struct Hierarchy {
    std::string mountPoint;  // under the root of the files read
    std::string mountRoot;   // the group shown at the mount point ("/" for the whole hierarchy)
    std::string group;       // the process's group, from the hierarchy's top
};

// The folder of each group from the process's own up to the top of the mount, lowest first;
// none when the group lies outside what the mount shows.
std::vector<std::string> groupFolders(const Hierarchy& h) {
    std::string relative;
    if (h.mountRoot == "/") {
        relative = h.group == "/" ? std::string() : h.group;
    } else if (h.group == h.mountRoot) {
        relative.clear();
    } else if (h.group.rfind(h.mountRoot + "/", 0) == 0) {
        relative = h.group.substr(h.mountRoot.size());
    } else if (h.group == "/") {
        relative.clear();  // a group namespace: the mount shows the process's own group at its top
    } else {
        return {};
    }
    std::vector<std::string> folders;
    for (;;) {
        folders.push_back(h.mountPoint + relative);
        if (relative.empty()) return folders;
        relative.resize(relative.rfind('/'));
    }
}

// The smallest quota among `folders`, read by `quotaOf`.
template <class QuotaOf>
std::optional<int> smallestQuota(const std::vector<std::string>& folders, const QuotaOf& quotaOf) {
    std::optional<int> smallest;
    for (const std::string& folder : folders)
        if (const std::optional<int> quota = quotaOf(folder))
            smallest = smallest ? std::min(*smallest, *quota) : *quota;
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
    long long quota = 0, period = 0;
    if (!parseWhole(cpuMax.substr(0, space), quota) || !parseWhole(trimmed(cpuMax.substr(space + 1)), period))
        return std::nullopt;
    return processorsFor(quota, period);
}

std::optional<int> cgroupProcessors(const std::string& root) {
    // The process's group in the unified (v2) hierarchy and in the v1 hierarchy of the cpu
    // controller ("<id>:<controllers>:<path>"; "0::<path>" for v2).
    std::optional<std::string> unifiedGroup, cpuGroup;
    {
        std::ifstream membership(root + "/proc/self/cgroup");
        std::string line;
        while (std::getline(membership, line)) {
            const std::vector<std::string_view> fields = split(line, ':');
            if (fields.size() < 3 || fields[0].empty()) continue;
            const std::size_t pathStart = fields[0].size() + fields[1].size() + 2;
            const std::string path(trimmed(std::string_view(line).substr(pathStart)));
            if (path.empty() || path.front() != '/') continue;
            if (fields[0] == "0" && fields[1].empty())
                unifiedGroup = path;
            else if (contains(fields[1], "cpu"))
                cpuGroup = path;
        }
    }
    if (!unifiedGroup && !cpuGroup) return std::nullopt;

    // Their mounts: "<id> <parent> <dev> <root> <mount point> <options> [optional…] - <type>
    // <source> <super options>".
    std::optional<Hierarchy> unified, cpu;
    {
        std::ifstream mounts(root + "/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            const std::vector<std::string_view> fields = split(trimmed(line), ' ');
            const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
            if (fields.size() < 5 || dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
            const std::string_view type = dash[1];
            const std::string_view superOptions = dash[3];
            Hierarchy h{root + unescaped(fields[4]), unescaped(fields[3]), {}};
            if (type == "cgroup2" && unifiedGroup && !unified) {
                h.group = *unifiedGroup;
                unified = std::move(h);
            } else if (type == "cgroup" && cpuGroup && !cpu && contains(superOptions, "cpu")) {
                h.group = *cpuGroup;
                cpu = std::move(h);
            }
        }
    }

    std::optional<int> smallest;
    const auto keep = [&smallest](std::optional<int> quota) {
        if (quota) smallest = smallest ? std::min(*smallest, *quota) : *quota;
    };
    if (unified)
        keep(smallestQuota(groupFolders(*unified), [](const std::string& folder) {
            return quotaProcessors(firstLine(folder + "/cpu.max"));
        }));
    if (cpu)
        keep(smallestQuota(groupFolders(*cpu), [](const std::string& folder) -> std::optional<int> {
            long long quota = 0, period = 0;  // a quota of -1: none
            if (!parseWhole(trimmed(firstLine(folder + "/cpu.cfs_quota_us")), quota) ||
                !parseWhole(trimmed(firstLine(folder + "/cpu.cfs_period_us")), period))
                return std::nullopt;
            return processorsFor(quota, period);
        }));
    return smallest;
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
