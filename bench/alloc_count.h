// Heap calls counted over the whole benchmark binary: malloc, calloc and
// realloc through the linker's --wrap, and every operator new (replaced here,
// on top of malloc). A benchmark reads the count before and after its timed
// loop and reports the difference, so that a frame that reaches for the heap
// shows as a counter above 0.
#ifndef QM_BENCH_ALLOC_COUNT_H_
#define QM_BENCH_ALLOC_COUNT_H_

#include <cstdint>

namespace qmbench {

// Heap calls so far in this process.
int64_t heap_calls();

}  // namespace qmbench

#endif  // QM_BENCH_ALLOC_COUNT_H_
