// The time test behind every wait of both detectors (the exact one's compare
// gate and send gate, the steady one's send wait) and the Java bridge's test
// of the compare gate before it asks the VM for a frame's bytes.
#ifndef QM_FRAME_WAIT_H_
#define QM_FRAME_WAIT_H_

#include <cstdint>

namespace qm {

// now - since >= wait, exactly, for any three 64-bit values.
inline bool waited(int64_t now, int64_t since, int64_t wait) {
  int64_t elapsed;
  if (__builtin_sub_overflow(now, since, &elapsed)) return now > since;
  return elapsed >= wait;
}

}  // namespace qm

#endif  // QM_FRAME_WAIT_H_
