// md-clips: writes the realistic clip set (video, truth and timestamps per
// clip, and a corpus file listing them) over printed pages given as PGM
// images, several clips at a time: the table's own set, or one drawn anew from
// a seed; the manual the pages come from is named in the corpus file.
//   md-clips --list
//   md-clips --out DIR --pages DIR_OF_PGM [--set all|ci|phone|NAME,NAME...] [--seed N]
//            [--manual NAME] [--jobs N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clip_files.h"

namespace {

constexpr int kExitFailed = 1, kExitUsage = 2;

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "md-clips: %s\nusage: md-clips --list\n"
               "       md-clips --out DIR --pages DIR_OF_PGM [--set all|ci|phone|NAME,NAME...]\n"
               "                [--seed N] [--manual NAME] [--jobs N]\n",
               problem.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, pages_dir, set = "all", manual;
  bool list = false, seeded = false;
  uint32_t seed = 0;
  int jobs = int(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string j;
    if (a == "--list") {
      list = true;
    } else if (a == "--out") {
      if (!value(&out)) return usage("--out needs a directory");
    } else if (a == "--pages") {
      if (!value(&pages_dir)) return usage("--pages needs a directory");
    } else if (a == "--set") {
      if (!value(&set)) return usage("--set needs all, ci or clip names");
    } else if (a == "--seed") {
      char* end = nullptr;
      const unsigned long n = value(&j) ? std::strtoul(j.c_str(), &end, 10) : 0;
      if (j.empty() || *end != '\0' || n > 0xFFFFFFFFul) return usage("--seed needs a number");
      seed = uint32_t(n);
      seeded = true;
    } else if (a == "--manual") {
      if (!value(&manual) || manual.empty()) return usage("--manual needs a name");
    } else if (a == "--jobs") {
      if (!value(&j) || (jobs = std::atoi(j.c_str())) < 1) return usage("--jobs needs a count");
    } else {
      return usage("unknown argument \"" + a + "\"");
    }
  }
  std::vector<qm_clips::ClipSetup> clips;
  std::string error;
  if (list) {
    for (const qm_clips::ClipSetup& c : qm_clips::clip_table())
      std::printf("%-26s %2d pages%s  %s\n", c.name().c_str(), c.turns, c.ci ? "  ci" : "    ",
                  c.what.c_str());
    return 0;
  }
  if (out.empty() || pages_dir.empty()) return usage("--out and --pages are needed");
  if (!qm_clips::select_clips(set, &clips, &error)) return usage(error);
  if (seeded)
    for (qm_clips::ClipSetup& c : clips) c = qm_clips::drawn_clip(c, seed);
  std::vector<qm_clips::Grey> pages;
  if (!qm_clips::read_page_dir(pages_dir, &pages, &error)) {
    std::fprintf(stderr, "md-clips: %s\n", error.c_str());
    return kExitFailed;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "md-clips: %s: %s\n", out.c_str(), ec.message().c_str());
    return kExitFailed;
  }
  // Clips on several threads; each clip's bytes depend on nothing but its
  // own entry, so the order they finish in changes nothing.
  // The largest first, so that the threads finish together.
  std::vector<size_t> order(clips.size());
  std::vector<double> size(clips.size());
  for (size_t i = 0; i < clips.size(); ++i) {
    order[i] = i;
    size[i] = qm_clips::plan_clip(clips[i]).seconds * clips[i].fps * clips[i].width *
              clips[i].height * (clips[i].shake > 0 ? 1.5 : 1.0);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return size[a] > size[b]; });
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  auto work = [&]() {
    for (size_t k; !failed && (k = next++) < clips.size();) {
      const size_t i = order[k];
      qm_clips::ClipResult result;
      std::string e;
      const auto start = std::chrono::steady_clock::now();
      if (!qm_clips::write_clip(clips[i], pages, out, &result, &e)) {
        std::lock_guard<std::mutex> g(lock);
        std::fprintf(stderr, "md-clips: %s\n", e.c_str());
        failed = true;
        return;
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::lock_guard<std::mutex> g(lock);
      std::printf("%-26s %4zu frames, %2zu pages, %.1f s of video, written in %.1f s\n",
                  clips[i].name().c_str(), result.frames.size(), result.pages.size(),
                  result.plan.seconds, seconds);
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (int k = 0; k < std::min<int>(jobs, int(clips.size())); ++k) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  if (failed) return kExitFailed;
  std::string drawn_from;
  if (seeded || !manual.empty())
    drawn_from =
        std::string(seeded ? "drawn from seed " + std::to_string(seed) : "the table's own") +
        (manual.empty() ? "" : ", pages of the " + manual + " manual");
  if (!qm_clips::write_text(out + "/corpus.txt", qm_clips::corpus_text(clips, drawn_from),
                            &error)) {
    std::fprintf(stderr, "md-clips: %s\n", error.c_str());
    return kExitFailed;
  }
  return 0;
}
