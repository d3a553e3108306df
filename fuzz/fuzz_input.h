// What every harness shares: reading typed values off the fuzzer's bytes, the
// entry-point macro, and the check that ends the run when an invariant breaks.
#ifndef QM_FUZZ_INPUT_H_
#define QM_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qm_imgproc.h"

// A harness body is LLVMFuzzerTestOneInput in a fuzzer; the corpus replay
// test links every body into one program, so there each has its own name.
#ifdef QM_FUZZ_REPLAY
#define QM_FUZZ_ENTRY(name) int qm_fuzz_##name(const uint8_t* data, size_t size)
#else
#define QM_FUZZ_ENTRY(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

// An invariant that must hold for every input: report it and stop, so that
// the fuzzer saves the input and the replay test fails.
#define QM_FUZZ_CHECK(cond)                                                             \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace qmfuzz {

// The six pixel-format codes and one without a layout, in the order the
// harnesses' inputs (and so their corpora) index them.
constexpr int kCodes[] = {QM_CV_GRAY2GRAY,
                          QM_CV_BGR2GRAY,
                          QM_CV_RGB2GRAY,
                          QM_CV_YUV2GRAY_420,
                          QM_CV_YUV2GRAY_UYVY,
                          QM_CV_YUV2GRAY_YUY2,
                          42};

// Typed values taken from the front of the input; once it is used up every
// value reads as zero, so any input is a complete program.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  bool empty() const { return n_ == 0; }
  size_t left() const { return n_; }

  uint8_t u8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
  int32_t i32() { return int32_t(u32()); }
  int64_t i64() { return int64_t(uint64_t(u32()) | (uint64_t(u32()) << 32)); }

  // lo..hi inclusive (hi - lo below 65536).
  int range(int lo, int hi) { return lo + int(u16() % uint32_t(hi - lo + 1)); }

  // Mostly a small value in lo..hi; one time in eight any 32-bit value, so
  // negative, zero and huge sizes turn up too.
  int size(int lo, int hi) {
    const uint8_t how = u8();
    if ((how & 7) == 7) return i32();
    return range(lo, hi);
  }

  // Copies up to n bytes into dst; the rest of dst is filled with a ramp so
  // that short inputs still make varied pixels.
  void fill(unsigned char* dst, size_t n) {
    const size_t take = n < n_ ? n : n_;
    if (take) std::memcpy(dst, p_, take);
    p_ += take;
    n_ -= take;
    for (size_t i = take; i < n; ++i) dst[i] = static_cast<unsigned char>(i * 7 + 1);
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

// The largest buffer a harness hands to the library: small enough for many
// runs a second, large enough for frames of a few hundred pixels a side.
constexpr int64_t kMaxBuffer = 64 * 1024;

// A heap block of exactly n bytes, so that AddressSanitizer sees any byte
// read or written beyond it (with n 0, any byte at all).
class Buffer {
 public:
  explicit Buffer(size_t n) : n_(n), p_(static_cast<unsigned char*>(std::malloc(n))) {}
  ~Buffer() { std::free(p_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  unsigned char* data() { return p_; }
  size_t size() const { return n_; }

 private:
  size_t n_;
  unsigned char* p_;
};

}  // namespace qmfuzz

#endif  // QM_FUZZ_INPUT_H_
