// How many lanes the machine gives: processors and memory, the affinity mask, and the CPU
// quotas of the control groups (cgroup v1 and v2) read from a folder tree standing in for
// /proc and /sys.

#include <sched.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/machine_capacity.h"

namespace {

// Creates any missing parent folders, then writes the bytes. A failed open ends this helper
// through ASSERT_TRUE, and the calling test is marked as failed. The result of write is not
// checked.
void writeTreeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

// Mounts as /proc/self/mountinfo lists them.
constexpr const char* kCpuV1 =
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:10 - cgroup cgroup "
    "rw,cpu,cpuacct\n";
// A v1 hierarchy whose controller list, after the " - " separator, names only cpuset. A cpu quota
// file under it must not be read.
constexpr const char* kCpusetV1 =
    "34 31 0:31 / /sys/fs/cgroup/cpuset rw,nosuid,nodev,noexec,relatime shared:12 - cgroup cgroup "
    "rw,cpuset\n";
// cgroup2 mounted at /sys/fs/cgroup/unified beside the v1 mounts. In the hybrid layout the v2
// groups are found under this mount point.
constexpr const char* kUnifiedHybrid =
    "41 31 0:38 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:5 - cgroup2 cgroup2 "
    "rw,nsdelegate\n";
// cgroup2 mounted at /sys/fs/cgroup itself, with no v1 hierarchy beside it.
constexpr const char* kUnifiedOnly =
    "30 25 0:27 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// Mounts that are not cgroups and must be skipped: the ext4 root, and a tmpfs at /sys/fs/cgroup
// whose path is the parent of the v1 mount points.
constexpr const char* kOtherMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "31 22 0:28 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n";

}  // namespace

// Each case fixes the lane count for one processor count and one memory size. Every expected value
// in the table lies between 2 and 12, the same bounds the probe of the real machine is held to
// below.
TEST(MachineCapacityTest, LanesFollowProcessorsAndMemory) {
    // 2^30 bytes.
    constexpr std::uint64_t GiB = 1073741824ULL;
    struct Case {
        int processors;
        std::uint64_t memory;
        int lanes;
    };
    // The last case gives 64 processors but zero memory and still expects 2 lanes.
    for (const Case& c : {Case{8, 16 * GiB, 6}, Case{4, 64 * GiB, 2}, Case{3, 64 * GiB, 2},
                          Case{16, 64 * GiB, 12}, Case{10, 4 * GiB, 2}, Case{64, 0, 2}}) {
        EXPECT_EQ(MachineCapacity::lanes(c.processors, c.memory), c.lanes) << c.processors << " cpus";
    }
    // probe() reads the machine the test runs on, so only the range of its result can be checked.
    const int probed = MachineCapacity::probe();
    EXPECT_GE(probed, 2);
    EXPECT_LE(probed, 12);
}

// quotaProcessors parses a v2 cpu.max text, "quota period", and rounds the quotient up. For
// example, 400000/100000 gives 4, 150000/100000 = 1.5 gives 2, and 50000/100000 gives 1. A
// trailing newline is accepted. "max", a quota of zero or below, a missing period, text that is
// not a number and a zero period all give no limit.
TEST(MachineCapacityTest, AControlGroupQuotaLimitsTheProcessors) {
    struct Case {
        const char* cpuMax;
        std::optional<int> processors;
    };
    for (const Case& c :
         {Case{"max 100000", std::nullopt}, Case{"400000 100000", 4}, Case{"400000 100000\n", 4},
          Case{"150000 100000", 2}, Case{"50000 100000", 1}, Case{"0 100000", std::nullopt},
          Case{"-1 100000", std::nullopt}, Case{"400000", std::nullopt}, Case{"", std::nullopt},
          Case{"4x 100000", std::nullopt}, Case{"400000 0", std::nullopt}}) {
        EXPECT_EQ(MachineCapacity::quotaProcessors(c.cpuMax), c.processors) << c.cpuMax;
    }
}

// Lanes come from the processors the process may run on, not from every
// processor of the machine: under an affinity mask of 1, 4 or all of them.
TEST(MachineCapacityTest, LanesFollowTheAffinityMask) {
    // The starting mask is kept so that it can be put back after each narrowed case.
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
    // Lists the processor indices the process may use now, so that the narrowed masks only hold
    // processors the kernel will accept.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
    ASSERT_FALSE(allowed.empty());
    const std::uint64_t memory = MachineCapacity::physicalMemory();
    // Takes 1, 4 and all the allowed processors. A count of 4 is skipped when fewer are allowed.
    for (const int count : {1, 4, int(allowed.size())}) {
        if (count > int(allowed.size())) continue;
        SCOPED_TRACE(count);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < count; ++i) CPU_SET(allowed[std::size_t(i)], &some);
        // Pins the process to the first count allowed processors.
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        const int usable = MachineCapacity::usableProcessors();
        const int probed = MachineCapacity::probe();
        // The mask is restored before any expectation is checked, so the following cases and tests
        // run with the full set again.
        ASSERT_EQ(::sched_setaffinity(0, sizeof original, &original), 0);
        EXPECT_GE(usable, 1);
        EXPECT_LE(usable, count);  // a control group's quota may allow fewer
        // usableProcessors() may be fewer than count, so probe() can be below lanes(count). It
        // must equal lanes of what usableProcessors() reports.
        EXPECT_LE(probed, MachineCapacity::lanes(count, memory));
        EXPECT_EQ(probed, MachineCapacity::lanes(usable, memory));
    }
}

// The quotas of the control groups, from a tree of the files the kernel shows: the process's
// groups (/proc/self/cgroup), the cgroup mounts (/proc/self/mountinfo) and the groups' quota
// files under those mounts.
TEST(MachineCapacityTest, ControlGroupQuotasOfV1AndV2AreReadUpToTheTopOfTheirMount) {
    using Files = std::vector<std::pair<const char*, const char*>>;
    // A case is the text of the two /proc files and the quota files, all written under a temporary
    // root. processors is the limit the reader should find, or none.
    struct Case {
        const char* name;
        std::string cgroup;     // /proc/self/cgroup
        std::string mountinfo;  // /proc/self/mountinfo
        Files files;            // under the root
        std::optional<int> processors;
    };
    // Every hybrid case sees the non-cgroup mounts, the cpu,cpuacct and cpuset v1 hierarchies and
    // the unified v2 mount together.
    const std::string hybrid = std::string(kOtherMounts) + kCpuV1 + kCpusetV1 + kUnifiedHybrid;
    // Lines of the form hierarchy-id:controllers:path. cpu,cpuacct puts the process in
    // /user.slice/app and cpuset at the root. The "0::" line is its v2 group, at the same path.
    const char* v1Groups =
        "4:cpu,cpuacct:/user.slice/app\n3:cpuset:/\n1:name=systemd:/user.slice/app\n0::/user.slice/app\n";
    // Worked case "the smallest of two quotas": the own group allows 600000/100000 = 6 and the
    // mount's top allows 250000/50000 = 5, so 5 is expected. In the container cases, the mount's
    // root field /docker/abc means the mount point itself shows that group, so /elsewhere lies
    // outside it. In mountinfo, \040 stands for a blank, so the files sit in "mnt/cpu groups".
    const Case cases[] = {
        {"v1: a quota on the process's own group", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_quota_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "-1\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         1},
        {"v1: a quota on a group above, rounded up", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_quota_us", "-1\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "150000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1: the smallest of two quotas, another period", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_quota_us", "600000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "250000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "50000\n"}},
         5},
        {"v1: -1 everywhere is no quota", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_quota_us", "-1\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1: a quota that is not a number, or without its period", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_quota_us", "lots\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/app/cpu.cfs_period_us", "100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "100000\n"}},
         std::nullopt},
        {"v1: a group above the mount's top is not read", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/cpu.cfs_quota_us", "100000\n"},
               {"sys/fs/cgroup/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1: cpuset is not the cpu controller", "3:cpuset:/a\n", std::string(kOtherMounts) + kCpusetV1,
         Files{{"sys/fs/cgroup/cpuset/a/cpu.cfs_quota_us", "100000\n"},
               {"sys/fs/cgroup/cpuset/a/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1 in a container: the mount shows the process's group at its top", "5:cpuacct,cpu:/docker/abc\n",
         std::string(kOtherMounts) +
             "1200 1100 0:29 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro,nosuid master:10 - cgroup cgroup "
             "rw,cpuacct,cpu\n",
         Files{{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1: a group outside what the mount shows", "5:cpu,cpuacct:/elsewhere\n",
         std::string(kOtherMounts) +
             "1200 1100 0:29 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro,nosuid master:10 - cgroup cgroup "
             "rw,cpu,cpuacct\n",
         Files{{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1: a mount point with a blank", "4:cpu:/\n",
         std::string(kOtherMounts) + "50 22 0:40 / /mnt/cpu\\040groups rw shared:20 - cgroup none rw,cpu\n",
         Files{{"mnt/cpu groups/cpu.cfs_quota_us", "300000\n"},
               {"mnt/cpu groups/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v2: a quota above the group, none on it", "0::/a/b\n", std::string(kUnifiedOnly),
         Files{{"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}, {"sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
         3},
        {"v2 mounted beside v1: its own mount, not /sys/fs/cgroup", "1:cpu:/\n0::/x\n",
         std::string(kOtherMounts) + kUnifiedHybrid,
         Files{{"sys/fs/cgroup/unified/x/cpu.max", "200000 100000\n"},
               {"sys/fs/cgroup/x/cpu.max", "100000 100000\n"}},
         2},
        {"v1 and v2 together: the smaller", v1Groups, hybrid,
         Files{{"sys/fs/cgroup/unified/user.slice/app/cpu.max", "300000 100000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "200000\n"},
               {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"}},
         2},
        {"no control group files", "", "", Files{}, std::nullopt},
    };
    // Each case gets a fresh temporary root, so files from one case never leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // An empty text means the file is not created at all. The last case therefore checks that
        // missing /proc files give no limit.
        if (!c.cgroup.empty())
            writeTreeFile(root.filePath(QStringLiteral("proc/self/cgroup")),
                          QByteArray::fromStdString(c.cgroup));
        if (!c.mountinfo.empty())
            writeTreeFile(root.filePath(QStringLiteral("proc/self/mountinfo")),
                          QByteArray::fromStdString(c.mountinfo));
        // Quota file paths are relative to the root, in the same way as the mount points in
        // mountinfo.
        for (const auto& [path, text] : c.files) writeTreeFile(root.filePath(QString::fromUtf8(path)), text);
        // The root is passed as bytes in the local file-name encoding, which is what
        // QFile::encodeName returns.
        EXPECT_EQ(MachineCapacity::cgroupProcessors(QFile::encodeName(root.path()).toStdString()),
                  c.processors);
    }
}
