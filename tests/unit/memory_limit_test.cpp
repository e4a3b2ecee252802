// The control group's memory limit read from fixture trees of both layouts,
// and the simulated limit that the driver's tests run under.
#include "platform/memory_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sizes below are in mebibytes so that each expected result reads as a whole number of them.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A folder of files, removed with the fixture.
class Tree {
 public:
  // Each path in files is relative to the root and is written with its content. The root is named
  // after the object's address so that two trees alive at once never share a folder.
  explicit Tree(const std::vector<std::pair<std::string, std::string>>& files) {
    root_ = fs::temp_directory_path() /
            ("raeval-cgroup-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Clears a folder left at the same name by an earlier run, so that only the listed files are
    // present.
    fs::remove_all(root_);
    for (const auto& [path, content] : files) {
      // Makes the parent folders first, because an ofstream cannot create missing folders.
      fs::create_directories((root_ / path).parent_path());
      std::ofstream(root_ / path) << content;
    }
  }
  // Copying is refused: a copy would remove the same folder when it was destroyed, while the
  // original still used it.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { fs::remove_all(root_); }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

TEST(MemoryLimitTest, TheControlGroupOfEitherVersionIsReadFromItsFiles) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  const std::string v1Self = "proc/self/cgroup";
  const std::string v1Group = "sys/fs/cgroup/memory/box/job/";
  const std::string v2Group = "sys/fs/cgroup/box/job/";
  struct Case {
    const char* name;
    Files files;
    std::optional<std::uint64_t> left;
  };
  // Each case gives the fixture files and the memory expected to be left, or nullopt when no limit
  // is found. For the first case, 268435456 minus 67108864 is 201326592, which is 192 MiB. In the
  // second case, the inactive file pages are taken from the use: 201326592 minus 134217728 leaves
  // 67108864 used, and again 192 MiB left. In the third case, the parent leaves 134217728 minus
  // 100663296, which is 32 MiB, and this is below the child's unlimited max.
  const std::vector<Case> cases = {
      {"version 2: the limit less the use",
       {{v1Self, "0::/box/job\n"},
        {v2Group + "memory.max", "268435456\n"},
        {v2Group + "memory.current", "67108864\n"}},
       192 * kMiB},
      {"version 2: file pages the group can give back are not counted as used",
       {{v1Self, "0::/box/job\n"},
        {v2Group + "memory.max", "268435456\n"},
        {v2Group + "memory.current", "201326592\n"},
        {v2Group + "memory.stat", "anon 67108864\nfile 134217728\ninactive_file 134217728\n"}},
       192 * kMiB},
      {"version 2: a group above that is tighter wins",
       {{v1Self, "0::/box/job\n"},
        {v2Group + "memory.max", "max\n"},
        {v2Group + "memory.current", "67108864\n"},
        {"sys/fs/cgroup/box/memory.max", "134217728\n"},
        {"sys/fs/cgroup/box/memory.current", "100663296\n"}},
       32 * kMiB},
      {"version 2 without a limit anywhere",
       {{v1Self, "0::/box/job\n"},
        {v2Group + "memory.max", "max\n"},
        {v2Group + "memory.current", "67108864\n"}},
       std::nullopt},
      {"version 1: the memory controller's line and mount",
       {{v1Self, "5:cpu,cpuacct:/other\n4:memory:/box/job\n0::/\n"},
        {v1Group + "memory.limit_in_bytes", "268435456\n"},
        {v1Group + "memory.usage_in_bytes", "201326592\n"},
        {v1Group + "memory.stat",
         "cache 134217728\ninactive_file 1\ntotal_inactive_file 134217728\n"}},
       192 * kMiB},
      {"version 1: no limit is a huge number",
       {{v1Self, "4:memory:/box/job\n"},
        {v1Group + "memory.limit_in_bytes", "9223372036854771712\n"},
        {v1Group + "memory.usage_in_bytes", "67108864\n"},
        {"sys/fs/cgroup/memory/box/memory.limit_in_bytes", "100663296\n"},
        {"sys/fs/cgroup/memory/box/memory.usage_in_bytes", "83886080\n"}},
       16 * kMiB},
      {"a hybrid tree: version 2 holds no memory limit, version 1 does",
       {{v1Self, "4:memory:/box/job\n0::/box/job\n"},
        {v1Group + "memory.limit_in_bytes", "268435456\n"},
        {v1Group + "memory.usage_in_bytes", "0\n"}},
       256 * kMiB},
      {"a hybrid tree whose version 2 hierarchy, at unified, holds the limit",
       {{v1Self, "4:cpu:/\n0::/box/job\n"},
        {"sys/fs/cgroup/unified/box/job/memory.max", "268435456\n"},
        {"sys/fs/cgroup/unified/box/job/memory.current", "67108864\n"}},
       192 * kMiB},
      {"use above the limit leaves nothing",
       {{v1Self, "0::/box/job\n"},
        {v2Group + "memory.max", "1048576\n"},
        {v2Group + "memory.current", "2097152\n"}},
       0},
      {"no cgroup file", {}, std::nullopt},
  };
  // Each case gets its own tree, which is removed at the end of its iteration before the next case
  // writes its files.
  for (const Case& c : cases) {
    const Tree tree(c.files);
    EXPECT_EQ(controlGroupMemoryLeft(tree.root()), c.left) << c.name;
  }
}

TEST(MemoryLimitTest, LargeRequestsAreRefusedWithRoomToSpare) {
  // The simulated limit starts with nothing granted, so memoryLeftToUse reports the whole 64 MiB.
  const SimulatedMemoryLimit limit(64 * kMiB);
  EXPECT_EQ(memoryLeftToUse(), 64 * kMiB);
  requireMemory(kMiB - 1);  // too small to ask: granted, and not counted
  EXPECT_EQ(limit.granted(), 0U);
  // This grant is counted, leaving 32 of the 64 MiB.
  requireMemory(32 * kMiB);
  EXPECT_EQ(memoryLeftToUse(), 32 * kMiB);
  // What is left less the room kept free.
  EXPECT_THROW(requireMemory(17 * kMiB), std::bad_alloc);
  // With 32 MiB left, 16 is accepted where 17 was refused, bringing the total granted to 48 MiB.
  requireMemory(16 * kMiB);
  EXPECT_EQ(limit.granted(), 48 * kMiB);
  // With 16 MiB left, even a request of 1 MiB is now refused.
  EXPECT_THROW(requireMemory(kMiB), std::bad_alloc);
}

}  // namespace
