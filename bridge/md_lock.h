// The one lock of the Java bridge: every native holds it while it uses
// global_md, so that calls from the camera's analyzer thread, the UI thread
// and any other behave as if made one at a time.
#ifndef QM_BRIDGE_MD_LOCK_H_
#define QM_BRIDGE_MD_LOCK_H_

#include <mutex>

namespace md {

// A std::mutex is initialised at compile time: usable from the first call.
extern std::mutex global_md_lock;

// Holds the lock for a scope.
class GlobalMdGuard {
 public:
  GlobalMdGuard() : lock_(global_md_lock) {}

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace md

#endif  // QM_BRIDGE_MD_LOCK_H_
