// The programs' operator new (raeval's and raeval-check's, linked into each
// executable, not into the libraries): every allocation passes requireMemory
// first, so that one of 1 MiB or more that would not fit what the platform
// lets the process use raises std::bad_alloc instead of being made. A memory
// control group ends a process that outgrows it rather than failing an
// allocation; through here every large copy (of a long line, of a sheet's
// text, of a table) asks first, wherever it is made.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/memory_limit.h"

void* operator new(std::size_t size) {
  requireMemory(size);
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
