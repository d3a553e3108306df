/*
 * Puts a counter in front of the C allocation calls: each __wrap_ function adds one, then hands
 * its arguments to the matching __real_ function. Failed requests count too, frees do not, so
 * callers compare two readings.
 */
#include "alloc_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
}

namespace {
std::atomic<int64_t> g_calls{0};
// Relaxed order is enough: the sum stays exact across threads, and no other data is published
// through it.
void count() { g_calls.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* __wrap_malloc(size_t n) {
  count();
  return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t size) {
  count();
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t n) {
  count();
  return __real_realloc(p, n);
}
}

// Every operator new goes through malloc above, and so is counted there.
void* operator new(size_t n) {
  // A request for 0 bytes asks for 1, since malloc(0) may return null, which would throw here.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qmbench {

int64_t heap_calls() { return g_calls.load(std::memory_order_relaxed); }

}  // namespace qmbench
