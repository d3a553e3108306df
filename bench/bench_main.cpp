// Runs every benchmark, then prints the ratios that matter side by side: how
// close the road comes to its floor, how its cost grows with the frame, how
// far ahead it is of the straightforward road and of OpenCV, and how close
// the halvings come to memcpy and to libyuv. Pass --qm_no_summary to leave
// the summary out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

// Keeps each run's seconds per iteration while printing as usual.
class Recorder : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output is meant to be kept in files.
  Recorder() : ConsoleReporter(OO_Tabular) {}
  // Copies each run's figures before passing the batch on to the console reporter, so that
  // print_summary can look them up by name once the runs are over. A name reported twice keeps the
  // figures of its last run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // A run without iterations has no time per call, and the division below would be by zero.
      if (r.iterations <= 0) continue;
      // Timed by hand or not, a benchmark goes by its own name.
      std::string name = r.benchmark_name();
      // The library appends this to the name of a benchmark that reports its own time, while the
      // summary looks runs up without it: "a/nv21/640x480/manual_time" is kept as
      // "a/nv21/640x480".
      const std::string manual = "/manual_time";
      if (name.size() > manual.size() &&
          name.compare(name.size() - manual.size(), manual.size(), manual) == 0)
        name.resize(name.size() - manual.size());
      // The accumulated time is in seconds whatever unit the benchmark prints in, so runs
      // registered with different units can still be divided by each other.
      seconds[name] = r.real_accumulated_time / r.iterations;
      for (const auto& c : r.counters) counters[name][c.first] = c.second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  std::map<std::string, std::map<std::string, double>> counters;
};

// Prints a line only when the runs it names are there. A filtered run, or a build without OpenCV
// or libyuv, therefore leaves gaps under the titles instead of failing, and so does a name that
// differs from its registration by a single letter.
class Summary {
 public:
  Summary(const std::map<std::string, double>& s,
          const std::map<std::string, std::map<std::string, double>>& c)
      : seconds_(s), counters_(c) {}

  // One line of a / b per format (and size), where both were run.
  void ratios(const char* title, const std::string& a, const std::string& b, bool perSize) {
    std::printf("\n%s\n", title);
    for (const Format& f : kFormats) {
      for (const Size& s : kSizes) {
        const std::string tail = std::string("/") + f.name + "/" + size_name(s);
        line(a + tail, b + tail);
        // With perSize false the inner loop ends after its first pass, so each format is compared
        // at kSizes[0] alone.
        if (!perSize) break;
      }
    }
  }

  // a / b for explicitly named runs.
  void line(const std::string& a, const std::string& b) {
    const auto x = seconds_.find(a), y = seconds_.find(b);
    if (x == seconds_.end() || y == seconds_.end() || y->second <= 0) return;
    // Seconds become microseconds for display only. A run of 30 us over one of 20 us prints 1.50,
    // so a value above 1 means that a is the slower.
    std::printf("  %-34s / %-34s %8.2f   (%.1f us / %.1f us)\n", a.c_str(), b.c_str(),
                x->second / y->second, x->second * 1e6, y->second * 1e6);
  }

  // A run timed beside its floor: its time, the floor's and their ratio.
  void floor_line(const std::string& a) {
    const auto x = seconds_.find(a);
    const auto c = counters_.find(a);
    if (x == seconds_.end() || c == counters_.end()) return;
    // Both figures come from the benchmark's own counters. floor_us is printed unscaled beside a
    // time converted from seconds, so it has to be in microseconds already.
    const auto f = c->second.find("floor_us"), r = c->second.find("x_floor");
    if (f == c->second.end() || r == c->second.end()) return;
    std::printf("  %-40s %9.1f us   floor %5.1f us   x %6.2f\n", a.c_str(), x->second * 1e6,
                f->second, r->second);
  }

 private:
  // References, not copies: the Recorder that owns these maps must outlive the Summary.
  const std::map<std::string, double>& seconds_;
  const std::map<std::string, std::map<std::string, double>>& counters_;
};

void print_summary(const Recorder& recorder) {
  Summary sum(recorder.seconds, recorder.counters);
  std::printf("\n==== Summary (ratios of time per call) ====\n");
  sum.ratios("The road over its floor, reading only the pixels it samples (target <= 2):", "road",
             "floor", true);
  std::printf("\nRoad cost, 1920x1080 over 640x480 (target <= 1.5), and the floor's:\n");
  // The larger frame has 6.75 times the pixels of the smaller (2073600 against 307200), so a ratio
  // near 1 means that the cost hardly follows the frame size.
  for (const char* what : {"road", "road_modes", "floor"})
    for (const Format& f : kFormats)
      sum.line(std::string(what) + "/" + f.name + "/1920x1080",
               std::string(what) + "/" + f.name + "/640x480");
  sum.ratios("Straightforward convert-then-sample road over the road (speed-up):", "straight",
             "road", true);
  sum.ratios(
      "OpenCV pipeline over the road (target >= 1.5 for grey and nv21, >= 20 for bgr, "
      "rgb, uyvy, yuyv):",
      "opencv", "road", true);
  sum.ratios("OpenCV pipeline over the road's floor (where below 1.5, no road can reach 1.5):",
             "opencv", "floor", true);
  sum.ratios("Halving in place over memcpy of the rows it reads (target <= 1.2 at 1920x1080):",
             "half", "memcpy_rows", true);
  sum.ratios("Halving in place over memcpy of its output bytes:", "half", "memcpy_out", true);
  std::printf("\nLuma part of a 4:2:0 halving over libyuv ScalePlane kFilterNone (target <= 1):\n");
  for (const Size& s : kSizes)
    sum.line("half_luma/nv21/" + size_name(s), "libyuv_luma/nv21/" + size_name(s));
  std::printf("\nPlain row kernels over the chosen ones (speed-up):\n");
  // These names have to match the kernels table in register_half, where kernel_c/ runs the plain
  // version and kernel/ the one half_row_kernel picks.
  for (const char* k : {"row1", "row2", "row3", "row4"})
    for (const Size& s : kSizes)
      sum.line(std::string("kernel_c/") + k + "/" + size_name(s),
               std::string("kernel/") + k + "/" + size_name(s));

  std::printf("\nSteady detector over the exact detector's road on the same frames:\n");
  for (const char* const* l = kSteadyLayouts; *l; ++l)
    for (const Size& s : kSizes)
      for (const char* what : {"rest", "moving"})
        sum.line(std::string("steady_") + what + "/" + *l + "/" + size_name(s),
                 std::string("steady_exact_") + what + "/" + *l + "/" + size_name(s));
  std::printf("\nThe steady detector's decision frames over its frames at rest:\n");
  for (const char* const* l = kSteadyLayouts; *l; ++l)
    for (const Size& s : kSizes)
      for (const char* what : {"decide_held", "decide_send"})
        sum.line(std::string("steady_") + what + "/" + *l + "/" + size_name(s),
                 std::string("steady_rest/") + *l + "/" + size_name(s));
  std::printf("\nSteady cell reading, plain row kernel over the chosen one (speed-up):\n");
  for (const Size& s : kSizes)
    sum.line("steady_kernel_c/luma/" + size_name(s), "steady_kernel/luma/" + size_name(s));

  std::printf(
      "\nSteady detector fed camera frames (distinct, evicted), beside the floor of the same\n"
      "frames (target: x <= 2 for still and moving frames, decisions <= 1000 us):\n");
  // The kinds are the names in kKinds and the layouts those in kCameraLayouts; a kind added there
  // shows up here only once it is listed too.
  for (const char* kind : {"still", "moving", "settle", "settling", "decide_held", "decide_send"})
    for (const char* l : {"nv21", "nv21_planes"})
      for (const Size& s : kSizes)
        sum.floor_line(std::string("steady_cam_") + kind + "/" + l + "/" + size_name(s));
  for (const Size& s : kSizes) sum.floor_line("steady_cam_cells/luma/" + size_name(s));
  std::printf("\nSteady detector, camera frames over the same frame again:\n");
  for (const Size& s : kSizes)
    sum.line("steady_cam_still/nv21_planes/" + size_name(s),
             "steady_rest/nv21_planes/" + size_name(s));
  std::printf("\nSteady decision frames over still frames, camera frames:\n");
  for (const char* kind : {"settle", "settling", "decide_held", "decide_send"})
    for (const Size& s : kSizes)
      sum.line(std::string("steady_cam_") + kind + "/nv21_planes/" + size_name(s),
               "steady_cam_still/nv21_planes/" + size_name(s));
  std::printf("\nSteady prototypes, the library's over the prototype's (speed-up):\n");
  for (const Size& s : kSizes) {
    const std::string n = size_name(s);
    // The library's run is the numerator, so above 1 the prototype is the faster.
    for (const char* how : {"rows4_sad", "rows4_u16"})
      sum.line("steady_proto_cells/lib/" + n, std::string("steady_proto_cells/") + how + "/" + n);
    for (const char* how : {"rows4_sad", "rows4_u16", "rows4_sad_prefetch", "rows4_u16_prefetch",
                            "floor", "floor_prefetch"})
      sum.line("steady_proto_cold/lib/" + n, std::string("steady_proto_cold/") + how + "/" + n);
    sum.line("steady_proto_mark/copy/" + n, "steady_proto_mark/sse2/" + n);
  }
}

}  // namespace
}  // namespace qmbench

int main(int argc, char** argv) {
  bool summary = true;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    // The flag is removed here because ReportUnrecognizedArguments would otherwise reject it and
    // end the program. The other arguments move down over the gap: program, --qm_no_summary,
    // --benchmark_filter=road leaves kept at 2.
    if (std::strcmp(argv[i], "--qm_no_summary") == 0)
      summary = false;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;

  // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
  // then.
  qmbench::register_road();
  qmbench::register_floor();
  qmbench::register_toolkit();
  qmbench::register_half();
  qmbench::register_steady();
  qmbench::register_steady_camera();
  qmbench::register_steady_proto();
#ifdef QM_BENCH_OPENCV
  qmbench::register_opencv();
#endif
#ifdef QM_BENCH_LIBYUV
  qmbench::register_libyuv();
#endif
  // Initialize takes the flags it knows out of argv and lowers argc. What is left is a mistyped or
  // foreign argument, and the program then ends with 1 before running anything.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qmbench::Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  if (summary) qmbench::print_summary(recorder);
  return 0;
}
