// The frame entry points on non-sending frames, beside the straightforward
// road composed from the toolkit's exported operations: the whole frame to
// grey, sampled down, compared through a scratch change mask, and a new
// reference made every frame.
#include <benchmark/benchmark.h>

#include <climits>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

void replace_reference(MotionDetection* md, const IplImageQM* work) {
  cvFreeImageQM(md->frame1);
  md->frame1 = cvCreateImageQM(work->width, work->height, 1, QM_CV_GRAY2GRAY);
  cvCopyImageQM(work, md->frame1);
}

unsigned char* straight_road(MotionDetection* md, unsigned char* image, const Format& f,
                             const Size& s, int64_t now) {
  if (now - md->lastTimer < md->compareTimer) return nullptr;
  md->lastTimer = now;
  md->min_thr = md->max_thr = INT_MAX;
  IplImageQM* work =
      cvCreateImageQM(md->dstHeight * s.w / s.h, md->dstHeight, 1, QM_CV_GRAY2GRAY);
  if (f.code == QM_CV_YUV2GRAY_420) {
    cvGrayRsizeNear(image, s.w, s.h, work);
  } else {
    IplImageQM* grey = cvCreateImageGRAYQMByUChar(image, s.w, s.h, f.channels, f.code);
    cvRsizeNear(grey, work);
    cvFreeImageQM(grey);
  }
  const int cut = work->height * md->cropRate / 100;
  cvCutQM(work, work, cut);
  work->height -= cut;
  md->number_of_changes = 0;
  const bool fresh = !md->frame1 || md->frame1->width != work->width ||
                     md->frame1->height != work->height;
  if (fresh) replace_reference(md, work);
  imageCompare(md, work);
  if (!fresh) replace_reference(md, work);
  updateState(md);

  unsigned char* out = nullptr;
  if (md->state >= md->send_state && now - md->lastMdTimer >= md->serverWaitTime) {
    md->lastMdTimer = now;
    md->lastSend = 1;
    out = getOutImgData(image, f.code, s.h, s.w, 0);
  } else {
    md->lastSend = 0;
  }
  cvFreeImageQM(work);
  return out;
}

// Two frames in turn, thresholds out of reach: every frame is compared and
// counts changes, none is sent.
void road(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state) {
    std::vector<unsigned char>& frame = frames[now & 1];
    benchmark::DoNotOptimize(getMotionResultThreshold(&md, frame.data(), s.w, s.h, f.channels,
                                                      f.code, ++now, INT_MAX, INT_MAX, 0));
  }
  state.counters["changes"] = md.number_of_changes;
  cvFreeImageQM(md.frame1);
}

// The same frame again with the modes' thresholds: at rest, nothing sent.
void road_modes(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frame = make_frame(f, s, 0);
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        getMotionResult(&md, frame.data(), s.w, s.h, f.channels, f.code, ++now, 0, 0));
  cvFreeImageQM(md.frame1);
}

void straight(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state) {
    std::vector<unsigned char>& frame = frames[now & 1];
    benchmark::DoNotOptimize(straight_road(&md, frame.data(), f, s, ++now));
  }
  state.counters["changes"] = md.number_of_changes;
  cvFreeImageQM(md.frame1);
}

}  // namespace

void register_road() {
  for (const Format& f : kFormats)
    for (const Size& s : kSizes) {
      const std::string tail = std::string("/") + f.name + "/" + size_name(s);
      benchmark::RegisterBenchmark(("road" + tail).c_str(), road, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("road_modes" + tail).c_str(), road_modes, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("straight" + tail).c_str(), straight, f, s)
          ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace qmbench
