// Linux: getrlimit, /proc and the control group's files. Under Emscripten:
// the wasm heap's maximum less what the heap holds. Elsewhere: no known
// limit. The control group's files are read the same way everywhere, so
// that their layouts can be tried on any machine.
#include "platform/memory_limit.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>
#include <unistd.h>
#elif defined(__linux__) && __has_include(<sys/resource.h>)
#include <sys/resource.h>
#include <unistd.h>
#define RAEVAL_LINUX_LIMITS 1
#endif

namespace {

// Requests under this size are never checked: asking costs file reads.
constexpr std::uint64_t kAlwaysGranted = std::uint64_t{1} << 20;
// Kept free past a granted request, for the small allocations that are not
// checked and for writing the "ERROR: " line once memory has run out.
constexpr std::uint64_t kRoomToSpare = std::uint64_t{16} << 20;

// Asked again after this many bytes granted since the platform was last
// asked: a large allocation made and freed over and over (a long text
// copied) asks once in so many, not every time.
constexpr std::uint64_t kAskAgainAfter = std::uint64_t{64} << 20;

SimulatedMemoryLimit* simulated = nullptr;

// What the platform said was left when last asked, less what was granted
// since; whether it was asked yet.
struct LastAnswer {
  bool asked = false;
  std::optional<std::uint64_t> left;
  std::uint64_t grantedSince = 0;
};

LastAnswer& lastAnswer() {
  thread_local LastAnswer answer;
  return answer;
}

void lower(std::optional<std::uint64_t>& least, std::uint64_t bytes) {
  least = least ? std::min(*least, bytes) : bytes;
}

std::uint64_t less(std::uint64_t limit, std::uint64_t used) {
  return limit > used ? limit - used : 0;
}

// The first word of a one-line file as a number, or nothing ("max", absent).
std::optional<std::uint64_t> readNumber(const std::string& path) {
  std::ifstream file(path);
  std::string word;
  if (!(file >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  try {
    return std::stoull(word);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The number after key in a file of "key number" lines, such as
// memory.stat, or nothing.
std::optional<std::uint64_t> readField(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t value = 0;
    if (fields >> name >> value && name == key) return value;
  }
  return std::nullopt;
}

// The group's path from the process's cgroup file: the "0::/path" line under
// version 2, the line whose controllers include "memory" under version 1.
std::optional<std::string> cgroupPath(const std::string& cgroupFile, bool unified) {
  std::ifstream file(cgroupFile);
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const bool match = unified ? line.compare(0, first, "0") == 0 && controllers.empty()
                               : ("," + controllers + ",").find(",memory,") != std::string::npos;
    if (match) return line.substr(second + 1);
  }
  return std::nullopt;
}

// The names of one version's files.
struct GroupFiles {
  const char* limit;
  const char* usage;
  const char* reclaimable;  // the field of memory.stat
};

constexpr GroupFiles kVersion2 = {"memory.max", "memory.current", "inactive_file"};
constexpr GroupFiles kVersion1 = {"memory.limit_in_bytes", "memory.usage_in_bytes",
                                  "total_inactive_file"};

// The limit less the use of the group at path under mount and of every
// group above it that the mount shows; the tightest wins.
std::optional<std::uint64_t> groupsLeft(const std::string& mount, std::string path,
                                        const GroupFiles& files) {
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::string dir = mount + path;
    // Version 1 writes "no limit" as a huge number, which then changes
    // nothing.
    if (const auto limit = readNumber(dir + "/" + files.limit)) {
      const std::uint64_t usage = readNumber(dir + "/" + files.usage).value_or(0);
      const std::uint64_t reclaimable =
          readField(dir + "/memory.stat", files.reclaimable).value_or(0);
      lower(least, less(*limit, less(usage, reclaimable)));
    }
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) break;
    path.erase(slash);
  }
  return least;
}

#if defined(RAEVAL_LINUX_LIMITS)

std::optional<std::uint64_t> softLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t pageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

// The address space the process has mapped: statm's first field, in pages.
std::uint64_t addressSpaceInUse() {
  return readNumber("/proc/self/statm").value_or(0) * pageSize();
}

// "MemAvailable:  123456 kB" from /proc/meminfo.
std::optional<std::uint64_t> machineAvailable() {
  if (const auto kib = readField("/proc/meminfo", "MemAvailable:")) return *kib * 1024;
  return std::nullopt;
}

#endif

}  // namespace

std::optional<std::uint64_t> controlGroupMemoryLeft(const std::string& root) {
  const std::string cgroupFile = root + "/proc/self/cgroup";
  const std::string mount = root + "/sys/fs/cgroup";
  if (const auto path = cgroupPath(cgroupFile, true)) {
    // Version 2 alone is mounted at the top; beside version 1, at unified.
    for (const std::string& top : {mount, mount + "/unified"}) {
      if (auto left = groupsLeft(top, *path, kVersion2)) return left;
    }
  }
  if (const auto path = cgroupPath(cgroupFile, false)) {
    return groupsLeft(mount + "/memory", *path, kVersion1);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> memoryLeftToUse() {
  if (simulated != nullptr) return less(simulated->limit_, simulated->granted_);
  std::optional<std::uint64_t> least;
#if defined(__EMSCRIPTEN__)
  const auto used = reinterpret_cast<std::uintptr_t>(sbrk(0));
  lower(least, less(emscripten_get_heap_max(), used));
#elif defined(RAEVAL_LINUX_LIMITS)
  if (const auto limit = softLimit(RLIMIT_AS)) lower(least, less(*limit, addressSpaceInUse()));
  if (const auto limit = softLimit(RLIMIT_DATA)) lower(least, *limit);
  if (const auto left = controlGroupMemoryLeft("")) lower(least, *left);
  if (const auto available = machineAvailable()) lower(least, *available);
#endif
  return least;
}

void requireMemory(std::uint64_t bytes) {
  if (bytes < kAlwaysGranted) return;
  LastAnswer& last = lastAnswer();
  const auto fits = [&] {
    return !last.left || (bytes <= *last.left && *last.left - bytes >= kRoomToSpare);
  };
  // The last answer stands while it grants the request and what it granted
  // since is not much; otherwise the platform is asked again, since memory
  // may have been freed or taken meanwhile.
  if (simulated != nullptr || !last.asked || last.grantedSince + bytes > kAskAgainAfter ||
      !fits()) {
    last.left = memoryLeftToUse();
    last.asked = simulated == nullptr;
    last.grantedSince = 0;
    if (!fits()) throw std::bad_alloc();
  }
  if (last.left) *last.left -= bytes;
  last.grantedSince += bytes;
  if (simulated != nullptr) simulated->granted_ += bytes;
}

SimulatedMemoryLimit::SimulatedMemoryLimit(std::uint64_t limit) : limit_(limit) {
  assert(simulated == nullptr);
  simulated = this;
}

SimulatedMemoryLimit::~SimulatedMemoryLimit() { simulated = nullptr; }
