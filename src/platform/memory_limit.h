// How much more memory the process may take before an allocation fails or
// the system ends the process, as far as the platform tells, and the check
// that a large allocation makes against it first. The only place that asks
// the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The smallest of: the address-space limit less the address space in use,
// the data-segment limit, the control group's memory limit less what the
// group uses (controlGroupMemoryLeft), and the machine's available memory.
// Nothing when none of them is known (on a platform without these calls, or
// without limits).
std::optional<std::uint64_t> memoryLeftToUse();

// What the memory control group lets the process still use, read from the
// files under the folder root ("" for the running system's own): the group
// named in root/proc/self/cgroup, looked up under root/sys/fs/cgroup,
// version 2 first ("0::/path", memory.max and memory.current, at the top or,
// beside version 1, under unified), then version 1's memory
// controller (mounted at sys/fs/cgroup/memory; memory.limit_in_bytes and
// memory.usage_in_bytes). Each group's limit less its use, the file pages it
// could give back (memory.stat's inactive_file, or total_inactive_file)
// left out of the use; the tightest of the group and every group above it
// wins. Nothing when no group sets a limit ("max", or a file missing).
std::optional<std::uint64_t> controlGroupMemoryLeft(const std::string& root);

// Raises std::bad_alloc when an allocation of bytes would not fit in what
// memoryLeftToUse reports, with room kept for the small allocations made
// between two such checks. A request under 1 MiB never asks the platform
// and is never refused. The platform's answer is kept, less what is granted,
// and the platform asked again only once 64 MiB were granted since, or where
// the answer kept would refuse: a large allocation made and freed over and
// over does not ask each time.
void requireMemory(std::uint64_t bytes);

// For tests: while one lives, memoryLeftToUse reports limit less every
// request requireMemory has granted since it was made, as if nothing
// granted were ever freed, instead of asking the platform. One at a time.
class SimulatedMemoryLimit {
 public:
  explicit SimulatedMemoryLimit(std::uint64_t limit);
  SimulatedMemoryLimit(const SimulatedMemoryLimit&) = delete;
  SimulatedMemoryLimit& operator=(const SimulatedMemoryLimit&) = delete;
  ~SimulatedMemoryLimit();

  // What requireMemory has granted since.
  std::uint64_t granted() const { return granted_; }

 private:
  friend std::optional<std::uint64_t> memoryLeftToUse();
  friend void requireMemory(std::uint64_t bytes);

  std::uint64_t limit_;
  std::uint64_t granted_ = 0;
};
