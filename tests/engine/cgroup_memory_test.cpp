/*
 * Checks how much memory a process may still take under its control groups, using files written to
 * a temporary directory instead of the machine's own. Each test lays out limit and usage files,
 * then passes a membership text and a mount table to Remaining, which stores both and asks the
 * engine for the answer. The files stay between calls within a test, so a later step can change
 * one figure and ask again.
 */
#include "engine/cgroup_memory.h"
#include "engine/proc_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::CgroupRemainingBytes;
using engine::CgroupSources;

// A throwaway tree standing in for /proc/self and the cgroup mounts.
class FakeCgroupTree : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and
        // it then holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "tarvolin-cgroup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Opening the stream truncates, so writing a path again replaces its figure. The temporary
    // stream is closed at the end of the statement, so the text is on file before the engine reads
    // it.
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Mount points in the table are absolute, and sources.root puts the temporary directory in
    // front of them: /sys/fs/cgroup/memory is looked up as root_/sys/fs/cgroup/memory.
    std::uint64_t Remaining(const std::string& membership, const std::string& mountinfo)
    {
        Write("membership", membership);
        Write("mountinfo", mountinfo);
        engine::CgroupSources sources;
        sources.membership = (root_ / "membership").string();
        sources.mountinfo = (root_ / "mountinfo").string();
        sources.root = root_.string();
        return engine::CgroupRemainingBytes(sources);
    }

    fs::path root_;
};

// The mount table writes a blank in a path as \040, so this mount point is the directory "cgroup
// v2" the tests write to. The ext4 line is there to be passed over.
const char* const UnifiedMount = "25 1 0:22 / / rw - ext4 /dev/vda rw\n"
                                 "30 25 0:26 / /sys/fs/cgroup\\040v2 rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

TEST_F(FakeCgroupTree, UnifiedTakesTheTightestAncestor)
{
    // The inner group has no limit of its own ("max"), so its parent decides: 1000000 - 400000 =
    // 600000.
    Write("sys/fs/cgroup v2/app/memory.max", "1000000\n");
    Write("sys/fs/cgroup v2/app/memory.current", "400000\n");
    Write("sys/fs/cgroup v2/app/inner/memory.max", "max\n");
    Write("sys/fs/cgroup v2/app/inner/memory.current", "100\n");
    EXPECT_EQ(Remaining("0::/app/inner\n", UnifiedMount), 600000u);

    // Now the inner group leaves 500000 - 200000 = 300000, less than the parent's 600000, so the
    // smaller figure wins.
    Write("sys/fs/cgroup v2/app/inner/memory.max", "500000\n");
    Write("sys/fs/cgroup v2/app/inner/memory.current", "200000\n");
    EXPECT_EQ(Remaining("0::/app/inner\n", UnifiedMount), 300000u);

    // Usage above the limit leaves nothing rather than wrapping around.
    Write("sys/fs/cgroup v2/app/inner/memory.current", "900000\n");
    EXPECT_EQ(Remaining("0::/app/inner\n", UnifiedMount), 0u);
}

TEST_F(FakeCgroupTree, VersionOneMemoryHierarchyMountedFromASubdirectory)
{
    // The mount shows the hierarchy from /outer down, so that prefix has to come off the
    // membership path: /outer/job is the directory job under the mount point. It leaves 2000000 -
    // 1500000 = 500000. The memory controller has to be found within the list "cpu,memory".
    const char* const mountinfo = "36 32 0:33 /outer /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
    Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"); // no limit
    Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "5000\n");
    Write("sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2000000\n");
    Write("sys/fs/cgroup/memory/job/memory.usage_in_bytes", "1500000\n");
    EXPECT_EQ(Remaining("9:name=systemd:/\n4:cpu,memory:/outer/job\n0::/\n", mountinfo), 500000u);
}

TEST_F(FakeCgroupTree, NoLimitOrNothingReadable)
{
    Write("sys/fs/cgroup v2/app/memory.max", "max\n");
    Write("sys/fs/cgroup v2/app/memory.current", "400000\n");
    // Three ways to end up without a limit: the only limit reads "max", the group's directory does
    // not exist, and the mount table is empty.
    EXPECT_EQ(Remaining("0::/app\n", UnifiedMount), engine::UnlimitedBytes);
    EXPECT_EQ(Remaining("0::/elsewhere\n", UnifiedMount), engine::UnlimitedBytes);
    EXPECT_EQ(Remaining("0::/app\n", ""), engine::UnlimitedBytes);
}

} // namespace
