// The floor of the frame road: a loop that only reads the pixels the road
// samples (the kept rows of the working image, every n-th pixel of each) and
// writes their bytes to a buffer, with no conversion, no comparison and no
// state. The road cannot cost less than reading what it must read; road /
// floor says what everything else costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

// The bytes of a frame pixel the road reads for its grey: the luma byte, or
// the three colour bytes; and where the luma byte sits.
struct PixelRead {
  int rowBytesPerPixel, bytes, offset;
};

PixelRead pixel_read(const Format& f) {
  switch (f.code) {
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      return {f.channels, 3, 0};
    case QM_CV_YUV2GRAY_UYVY:
      return {2, 1, 1};
    case QM_CV_YUV2GRAY_YUY2:
      return {2, 1, 0};
    default:
      return {1, 1, 0};
  }
}

// One kept row: the bytes of workWidth pixels, step apart, four a round.
template <int kBytes>
unsigned char* read_row(const unsigned char* src, unsigned char* dst, int count, int64_t step) {
  int j = 0;
  for (; j + 4 <= count; j += 4, src += 4 * step, dst += 4 * kBytes)
    for (int b = 0; b < kBytes; ++b) {
      dst[b] = src[b];
      dst[kBytes + b] = src[step + b];
      dst[2 * kBytes + b] = src[2 * step + b];
      dst[3 * kBytes + b] = src[3 * step + b];
    }
  for (; j < count; ++j, src += step, dst += kBytes)
    for (int b = 0; b < kBytes; ++b) dst[b] = src[b];
  return dst;
}

template <int kBytes>
void floor_read(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  const PixelRead p = pixel_read(f);
  const int workWidth = kDstHeight * s.w / s.h, n = s.w / workWidth;
  const int cut = kDstHeight * kCropRate / 100;
  const int64_t rowBytes = int64_t(s.w) * p.rowBytesPerPixel;
  const int64_t step = int64_t(n) * p.rowBytesPerPixel;
  std::vector<unsigned char> out(size_t(workWidth) * kDstHeight * kBytes);
  int64_t k = 0;
  for (auto _ : state) {
    const unsigned char* frame = frames[k++ & 1].data();
    unsigned char* dst = out.data();
    for (int i = cut; i < kDstHeight; ++i)
      dst = read_row<kBytes>(frame + std::min(i * n, s.h - 1) * rowBytes + p.offset, dst, workWidth,
                             step);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

void register_floor() {
  for (const Format& f : kFormats)
    for (const Size& s : kSizes)
      benchmark::RegisterBenchmark(("floor/" + std::string(f.name) + "/" + size_name(s)).c_str(),
                                   pixel_read(f).bytes == 3 ? floor_read<3> : floor_read<1>, f, s)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace qmbench
