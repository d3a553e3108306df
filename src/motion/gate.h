// The time test behind the compare gate and the send gate, shared by the
// frame road and the Java bridge (which tests the compare gate before it asks
// the VM for a frame's bytes).
#ifndef QM_MOTION_GATE_H_
#define QM_MOTION_GATE_H_

#include <cstdint>

namespace qm {

// now - since >= wait, exactly, for any three 64-bit values.
inline bool waited(int64_t now, int64_t since, int64_t wait) {
  int64_t elapsed;
  if (__builtin_sub_overflow(now, since, &elapsed)) return now > since;
  return elapsed >= wait;
}

}  // namespace qm

#endif  // QM_MOTION_GATE_H_
