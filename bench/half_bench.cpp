// Half-size output in place, as the road sends a frame, beside memcpy of the
// same bytes: the rows the halving reads (its memory traffic) and its output.
// Also the row kernels alone, plain against vector, and the luma part of a
// 4:2:0 halving into a separate plane (libyuv's peer is in libyuv_peer.cpp).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench.h"
#include "frames.h"
#include "simd/kernels.h"

namespace qmbench {
namespace {

// A row the halving reads: where it starts and how many bytes it has.
struct Span {
  size_t at, bytes;
};

std::vector<Span> rows_read(const Format& f, const Size& s) {
  std::vector<Span> rows;
  const size_t w = size_t(s.w), h = size_t(s.h);
  switch (f.code) {
    case QM_CV_YUV2GRAY_420:
      for (size_t y = 0; y < h; y += 2) rows.push_back({y * w, w});
      for (size_t y = 0; y < h / 2; y += 2) rows.push_back({w * h + y * w, w});
      break;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      for (size_t y = 0; y < h; y += 2) rows.push_back({y * 2 * w, 2 * w});
      break;
    default: {
      const size_t step = w * size_t(f.channels);
      for (size_t y = 0; y + 1 < h; y += 2) rows.push_back({y * step, step});
    }
  }
  return rows;
}

size_t output_bytes(const Format& f, const Size& s) {
  return size_t(getOutImgSize(s.w, s.h, f.channels, f.code, 0));
}

void half(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frame = make_frame(f, s, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(getOutImgData(frame.data(), f.code, s.h, s.w, 0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output_bytes(f, s)));
}

void memcpy_rows(benchmark::State& state, Format f, Size s) {
  const std::vector<unsigned char> frame = make_frame(f, s, 0);
  const std::vector<Span> rows = rows_read(f, s);
  std::vector<unsigned char> out(frame.size());
  for (auto _ : state) {
    unsigned char* d = out.data();
    for (const Span& r : rows) {
      std::memcpy(d, frame.data() + r.at, r.bytes);
      d += r.bytes;
    }
    benchmark::ClobberMemory();
  }
}

void memcpy_out(benchmark::State& state, Format f, Size s) {
  const std::vector<unsigned char> frame = make_frame(f, s, 0);
  std::vector<unsigned char> out(frame.size());
  const size_t bytes = output_bytes(f, s);
  for (auto _ : state) {
    std::memcpy(out.data(), frame.data(), bytes);
    benchmark::ClobberMemory();
  }
}

// The luma part of a 4:2:0 halving: every second row and column of the
// luma plane, into a separate plane.
void half_luma(benchmark::State& state, Size s) {
  const std::vector<unsigned char> frame = make_frame(kFormats[3], s, 0);
  std::vector<unsigned char> out(size_t(s.w / 2) * size_t(s.h / 2));
  for (auto _ : state) {
    cvHalfRGB(frame.data(), out.data(), s.h, s.w, 1);
    benchmark::ClobberMemory();
  }
}

using Kernel = void (*)(const unsigned char*, unsigned char*, int);

// A kernel over every second row of a frame-sized plane of unit-byte pixels.
void kernel(benchmark::State& state, Kernel k, int unit, Size s) {
  const size_t step = size_t(s.w) * size_t(unit);
  const std::vector<unsigned char> plane(step * size_t(s.h), 7);
  std::vector<unsigned char> out(plane.size() / 4 + 64);
  for (auto _ : state) {
    for (int y = 0; y + 1 < s.h; y += 2)
      k(plane.data() + size_t(y) * step, out.data() + size_t(y / 2) * (step / 2), s.w / 2);
    benchmark::ClobberMemory();
  }
}

}  // namespace

void register_half() {
  for (const Size& s : kSizes) {
    const std::string size = size_name(s);
    for (const Format& f : kFormats) {
      const std::string tail = std::string("/") + f.name + "/" + size;
      benchmark::RegisterBenchmark(("half" + tail).c_str(), half, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("memcpy_rows" + tail).c_str(), memcpy_rows, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("memcpy_out" + tail).c_str(), memcpy_out, f, s)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("half_luma/nv21/" + size).c_str(), half_luma, s)
        ->Unit(benchmark::kMicrosecond);
    const struct {
      const char* name;
      Kernel plain, chosen;
      int unit;
    } kernels[] = {{"row1", qm::half_row1_c, qm::half_row_kernel(1), 1},
                   {"row2", qm::half_row2_c, qm::half_row_kernel(2), 2},
                   {"row3", qm::half_row3_c, qm::half_row_kernel(3), 3},
                   {"row4", qm::half_row4_c, qm::half_row_kernel(4), 4}};
    for (const auto& k : kernels) {
      benchmark::RegisterBenchmark(("kernel_c/" + std::string(k.name) + "/" + size).c_str(), kernel,
                                   k.plain, k.unit, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("kernel/" + std::string(k.name) + "/" + size).c_str(), kernel,
                                   k.chosen, k.unit, s)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace qmbench
