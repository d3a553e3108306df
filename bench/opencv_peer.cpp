// The pipeline a developer would write with OpenCV for the same detection:
// cvtColor to grey, resize with INTER_NEAREST to the working size, crop,
// absdiff with the previous working image, threshold and countNonZero. One
// thread, as the library runs on the caller's.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

// The frame's grey, as OpenCV converts each format.
void to_grey(const Format& f, const Size& s, unsigned char* data, cv::Mat& grey) {
  switch (f.code) {
    case QM_CV_BGR2GRAY:
      cv::cvtColor(cv::Mat(s.h, s.w, CV_8UC3, data), grey, cv::COLOR_BGR2GRAY);
      break;
    case QM_CV_RGB2GRAY:
      cv::cvtColor(cv::Mat(s.h, s.w, CV_8UC3, data), grey, cv::COLOR_RGB2GRAY);
      break;
    case QM_CV_YUV2GRAY_420:
      cv::cvtColor(cv::Mat(s.h * 3 / 2, s.w, CV_8UC1, data), grey, cv::COLOR_YUV2GRAY_NV21);
      break;
    case QM_CV_YUV2GRAY_UYVY:
      cv::cvtColor(cv::Mat(s.h, s.w, CV_8UC2, data), grey, cv::COLOR_YUV2GRAY_UYVY);
      break;
    case QM_CV_YUV2GRAY_YUY2:
      cv::cvtColor(cv::Mat(s.h, s.w, CV_8UC2, data), grey, cv::COLOR_YUV2GRAY_YUY2);
      break;
    default:
      grey = cv::Mat(s.h, s.w, CV_8UC1, data);  // already grey
  }
}

void opencv(benchmark::State& state, Format f, Size s) {
  cv::setNumThreads(1);
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  const cv::Size work(kDstHeight * s.w / s.h, kDstHeight);
  const int cut = kDstHeight * kCropRate / 100;
  cv::Mat grey, small, diff, mask, previous;
  int changes = 0;
  int64_t k = 0;
  for (auto _ : state) {
    to_grey(f, s, frames[k++ & 1].data(), grey);
    cv::resize(grey, small, work, 0, 0, cv::INTER_NEAREST);
    const cv::Mat kept = small.rowRange(cut, small.rows);
    if (previous.empty()) kept.copyTo(previous);
    cv::absdiff(kept, previous, diff);
    cv::threshold(diff, mask, QM_CHANGE_THRESHOLD, 255, cv::THRESH_BINARY);
    changes = cv::countNonZero(mask);
    kept.copyTo(previous);
    benchmark::DoNotOptimize(changes);
  }
  state.counters["changes"] = changes;
}

}  // namespace

void register_opencv() {
  for (const Format& f : kFormats)
    for (const Size& s : kSizes)
      benchmark::RegisterBenchmark(("opencv/" + std::string(f.name) + "/" + size_name(s)).c_str(),
                                   opencv, f, s)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace qmbench
