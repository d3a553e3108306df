// Heap use counted over a whole binary, for the allocation test and the
// benchmarks: every call to the C allocator (malloc, calloc, realloc, free,
// through the linker's --wrap, so the binary links with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free) and every
// replaceable operator new and delete (plain, array, sized, aligned and
// nothrow, replaced in heap_count.cpp), including those libstdc++ makes on
// the library's behalf. Any of them can also be refused.
#ifndef QM_TESTS_HEAP_COUNT_H_
#define QM_TESTS_HEAP_COUNT_H_

#include <cstdint>

namespace qmheap {

// Allocations so far in this process: malloc, calloc, realloc and every
// operator new, each one call (a refused one too).
int64_t allocations();

// Releases so far: free and every operator delete of a block (not of NULL).
int64_t frees();

// While set, every allocation fails as its kind does: the C allocator gives
// NULL, operator new throws std::bad_alloc and its nothrow forms give NULL.
void set_refusing(bool refuse);

}  // namespace qmheap

#endif  // QM_TESTS_HEAP_COUNT_H_
