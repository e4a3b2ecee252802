// Where the model's large allocations ask first whether they may be made.
// The model knows nothing of the machine: the program around it names the
// question for a scope (raeval: the platform's memory limit), and where none
// is named nothing is asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Raises std::bad_alloc to refuse an allocation of bytes; returns to grant it.
using MemoryGate = void (*)(std::uint64_t bytes);

// The gate the allocations on this thread ask; nullptr when none.
inline MemoryGate& currentMemoryGate() {
  thread_local MemoryGate gate = nullptr;
  return gate;
}

// Makes gate the current one for its scope, and the previous one again
// afterwards.
class MemoryGateScope {
 public:
  explicit MemoryGateScope(MemoryGate gate) : previous_(currentMemoryGate()) {
    currentMemoryGate() = gate;
  }
  MemoryGateScope(const MemoryGateScope&) = delete;
  MemoryGateScope& operator=(const MemoryGateScope&) = delete;
  ~MemoryGateScope() { currentMemoryGate() = previous_; }

 private:
  MemoryGate previous_;
};

// What an allocation of bytes calls first: raises std::bad_alloc where the
// current gate refuses it.
inline void passMemoryGate(std::uint64_t bytes) {
  if (const MemoryGate gate = currentMemoryGate()) gate(bytes);
}

// The standard allocator, but that each allocation passes the gate first:
// for the containers that grow with the rows.
template <class T>
class GatedAllocator {
 public:
  using value_type = T;  // NOLINT(readability-identifier-naming): the allocator's own name

  GatedAllocator() noexcept = default;
  template <class U>
  GatedAllocator(const GatedAllocator<U>& /*other*/) noexcept {
  }  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) {
    // T may well be a pointer: the list's own bytes are what is asked for.
    passMemoryGate(static_cast<std::uint64_t>(n) *
                   sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

  template <class U>
  bool operator==(const GatedAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};
