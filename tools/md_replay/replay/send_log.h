// What md-replay says while it replays: a line on standard output for every
// send, and with --log a CSV row for every frame.
#ifndef QM_TOOLS_REPLAY_SEND_LOG_H_
#define QM_TOOLS_REPLAY_SEND_LOG_H_

#include <cstdio>
#include <string>

#include "input/frame_source.h"
#include "replay/replay.h"
#include "replay/sent_shape.h"

namespace qm_tools {

// The sent frame in words, as the send line and the report give it:
// "160x120 nv21 halved, 28800 bytes".
std::string send_text(PixelFormat format, const SentShape& shape, bool halved);

// "sent frame 21 at 2100 ms: " and the send's text, on standard output.
void print_send(const SendRecord& send);

// The --log file's header line and a frame's row (index, time_ms, accepted,
// changes, state, min_thr, max_thr, sent), each with its newline. A steady
// replay's (steady set, and a record from the steady detector) has the
// steady detector's result instead: index, time_ms, state, held, sent,
// changed, light, noise, threshold, skin, page_difference, still_ms, with the
// state and the held reason as steadyStateText and steadyHeldText name them
// ("refused" for a frame the detector refused).
std::string frame_log_header(bool steady = false);
std::string frame_log_row(const FrameRecord& r);

// The --log file: the header line, then one row per frame.
class FrameLog {
 public:
  FrameLog() = default;
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  ~FrameLog();

  // Creates path and writes the header; false (errno set) when it cannot.
  bool open(const std::string& path, bool steady = false);
  bool is_open() const { return file_ != nullptr; }
  void write_row(const FrameRecord& r);
  // Closes the file; false (errno set) when what was written did not reach
  // it. Closed either way.
  bool close();

 private:
  FILE* file_ = nullptr;
};

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_SEND_LOG_H_
