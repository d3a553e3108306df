// The sweep's threads: the caller starts a frame, every thread takes
// settings one at a time until none is left, the caller waits for the last.
#include "sweep/sweep_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "replay/send_log.h"

namespace qm_tools {
namespace {

// A setting's log goes to its file in blocks of about this size.
constexpr size_t kLogBlock = 64 * 1024;

// Writes text to path (appending unless it is the first block); "" or the
// failure.
std::string write_block(const std::string& path, const std::string& text, bool first) {
  // The file is open only for this call, so a sweep of thousands of settings holds no log open
  // between blocks.
  FILE* f = std::fopen(path.c_str(), first ? "wb" : "ab");
  if (!f) return std::string("cannot write: ") + std::strerror(errno);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int saved = errno;
  if (std::fclose(f) != 0 || !ok) return std::string("cannot write: ") + std::strerror(saved);
  return "";
}

}  // namespace

SweepRun::SweepRun(const std::vector<ReplaySettings>& settings, int threads, bool keep_frames,
                   const std::vector<std::string>& log_paths)
    : keep_frames_(keep_frames) {
  runs_.resize(settings.size());
  for (size_t i = 0; i < settings.size(); ++i) {
    SettingRun& run = runs_[i];
    run.settings = settings[i];
    run.md = settings[i].initial;
    if (settings[i].steady) {
      int code = 0;
      run.steady = steadyDetectorCreate(&settings[i].steady_settings, &code);
      if (!run.steady) run.error = steadyErrorText(code);
    }
    if (!log_paths.empty()) {
      run.log_path = log_paths[i];
      run.log_error = write_block(run.log_path, frame_log_header(settings[i].steady), true);
    }
  }
  // The caller counts as one of the threads: 8 threads for 3 settings start 2 workers, and 1
  // thread starts none. They start last, because runs_ must be filled and keep its size while they
  // hold pointers into it.
  const int workers = std::max(0, std::min(threads, int(runs_.size())) - 1);
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { worker(); });
}

SweepRun::~SweepRun() {
  {
    // Set under the mutex so that a worker about to wait cannot miss it. The joins come before the
    // detectors are freed, as a worker may still be using one.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (SettingRun& run : runs_) {
    cvFreeImageQM(run.md.frame1);
    steadyDetectorFree(run.steady);
  }
}

// The previous frame's finish_frame must have returned: workers read frame_ and out_bytes_ without
// the lock, and only busy_ at 0 shows they are done.
void SweepRun::start_frame(const CameraFrameQM& frame, int64_t index, int64_t time_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = {frame, index, time_ms};
    // A send's bytes; with the steady detector, whose settings may differ in
    // sendWhole, the whole frame's at most.
    int bytes = runs_.empty() ? 0 : getFrameOutSize(&frame, runs_[0].settings.ocr_flag);
    if (!runs_.empty() && runs_[0].settings.steady)
      bytes = std::max(getFrameOutSize(&frame, 0), getFrameOutSize(&frame, 1));
    out_bytes_ = size_t(std::max(bytes, 1));
    next_ = 0;
    // Each worker counts, even one that wakes late and finds no setting left.
    busy_ = int(threads_.size());
    ++generation_;
  }
  work_ready_.notify_all();
}

void SweepRun::finish_frame() {
  work(&caller_out_);
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [this] { return busy_ == 0; });
}

void SweepRun::worker() {
  std::vector<unsigned char> out;
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // generation_ moves on once per frame, so a spurious wake-up does not pass, and a worker
      // lowers busy_ just once for each frame.
      work_ready_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    work(&out);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) work_done_.notify_one();
  }
}

void SweepRun::work(std::vector<unsigned char>* out) {
  if (out->size() < out_bytes_) out->resize(out_bytes_);
  // fetch_add hands each index to one thread, so a SettingRun needs no lock of its own. Each
  // thread also draws one index past the end: 3 settings and 2 threads leave next_ at 5, until
  // start_frame sets it back to 0.
  for (size_t k; (k = next_.fetch_add(1)) < runs_.size();) step(&runs_[k], out);
}

void SweepRun::step(SettingRun* run, std::vector<unsigned char>* out) {
  const FrameRecord r =
      run->settings.steady ? replay_steady_frame(run->steady, frame_.frame, out->data(),
                                                 out->size(), frame_.index, frame_.time_ms)
                           : replay_camera_frame(&run->md, run->settings, frame_.frame, out->data(),
                                                 out->size(), frame_.index, frame_.time_ms);
  if (keep_frames_) run->frames.push_back(r);
  if (r.sent) run->sends.push_back(r);
  if (!run->log_path.empty()) append_log(run, r, false);
}

void SweepRun::append_log(SettingRun* run, const FrameRecord& r, bool flush) {
  if (!flush) run->log_text += frame_log_row(r);
  // With rows of 100 bytes, the 656th makes 65600 bytes and starts a write. After a failed write,
  // later text is cleared without being written, so memory stays bounded and log_error keeps the
  // first failure.
  if (run->log_text.size() < kLogBlock && !flush) return;
  if (run->log_error.empty() && !run->log_text.empty())
    run->log_error = write_block(run->log_path, run->log_text, false);
  run->log_text.clear();
}

// Call it after the last finish_frame, since it changes runs_ without the lock. A write that
// failed during the replay is reported here too. The empty record passed on is not logged, as
// flush skips the row.
bool SweepRun::close_logs(std::string* error) {
  for (SettingRun& run : runs_) {
    if (run.log_path.empty()) continue;
    append_log(&run, FrameRecord(), true);
    if (!run.log_error.empty()) {
      *error = run.log_path + ": " + run.log_error;
      return false;
    }
  }
  return true;
}

}  // namespace qm_tools
