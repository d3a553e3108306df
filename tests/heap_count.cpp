/*
 * Puts a counter and an on/off refusal switch in front of the heap. The __wrap_ functions and the
 * operator new forms ask allowed() first, and every release goes through release(). The work
 * itself is passed to the __real_ functions or posix_memalign, so one request is counted once. The
 * counters and the switch are process-wide atomics, which the qmheap functions read and set.
 */
#include "heap_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// The linker's --wrap binds these names to the real allocator. Calling plain malloc here would
// land in __wrap_malloc, so operator new would be counted twice.
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void __real_free(void* p);
}

namespace {

std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_frees{0};
std::atomic<bool> g_refusing{false};

// Counts an allocation; whether it may go ahead.
bool allowed() {
  // Relaxed order is enough: each value stands alone, and no other data is published through it.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return !g_refusing.load(std::memory_order_relaxed);
}

void release(void* p) {
  if (p) g_frees.fetch_add(1, std::memory_order_relaxed);
  __real_free(p);
}

// operator new's block: never NULL for 0 bytes, aligned as asked.
void* allocate(size_t n) { return allowed() ? __real_malloc(n ? n : 1) : nullptr; }

void* allocate_aligned(size_t n, std::align_val_t alignment) {
  if (!allowed()) return nullptr;
  size_t a = size_t(alignment);
  // posix_memalign takes only multiples of the pointer size, so with 8-byte pointers an alignment
  // of 4 is raised to 8.
  if (a < sizeof(void*)) a = sizeof(void*);
  void* p = nullptr;
  // Such a block may be given back with free, so the aligned deletes can share release() with the
  // plain ones.
  return posix_memalign(&p, a, n ? n : 1) == 0 ? p : nullptr;
}

void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

extern "C" {
void* __wrap_malloc(size_t n) { return allowed() ? __real_malloc(n) : nullptr; }
void* __wrap_calloc(size_t n, size_t size) { return allowed() ? __real_calloc(n, size) : nullptr; }
// Counts as one allocation and no free, even when it moves a block, so allocations minus frees is
// not the number of live blocks. A refused call leaves p valid, as a failed realloc does.
void* __wrap_realloc(void* p, size_t n) { return allowed() ? __real_realloc(p, n) : nullptr; }
void __wrap_free(void* p) { release(p); }
}

void* operator new(size_t n) { return or_throw(allocate(n)); }
void* operator new[](size_t n) { return or_throw(allocate(n)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(size_t n, std::align_val_t a) { return or_throw(allocate_aligned(n, a)); }
void* operator new[](size_t n, std::align_val_t a) { return or_throw(allocate_aligned(n, a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(n, a);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace qmheap {

int64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }
int64_t frees() { return g_frees.load(std::memory_order_relaxed); }
void set_refusing(bool refuse) { g_refusing.store(refuse, std::memory_order_relaxed); }

}  // namespace qmheap
