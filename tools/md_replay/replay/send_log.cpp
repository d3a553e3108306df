// The send lines on standard output and the CSV frame log.
#include "replay/send_log.h"

namespace qm_tools {

// The luma note takes precedence over "halved", so a halved frame viewed as luma reads "(viewed as
// luma)" and its halving shows only in the smaller width and height.
std::string send_text(PixelFormat format, const SentShape& shape, bool halved) {
  char text[160];
  std::snprintf(text, sizeof text, "%dx%d %s%s, %lld bytes", shape.width, shape.height,
                format_info(format).name,
                shape.luma_only ? " (viewed as luma)"
                : halved        ? " halved"
                                : " full size",
                static_cast<long long>(shape.bytes));
  return text;
}

void print_send(const SendRecord& send) {
  std::printf("sent frame %lld at %lld ms: %s\n", static_cast<long long>(send.index),
              static_cast<long long>(send.time_ms), send.what.c_str());
}

std::string frame_log_header(bool steady) {
  if (steady)
    return "index,time_ms,state,held,sent,changed,light,noise,threshold,skin,page_difference,"
           "still_ms\n";
  return "index,time_ms,accepted,changes,state,min_thr,max_thr,sent\n";
}

namespace {

// The values must stay in the order of the steady header's columns. A refused frame still gets a
// full row: only its state text is replaced, and the rest comes from r.result as it stands.
std::string steady_log_row(const FrameRecord& r) {
  const SteadyFrame& s = r.result;
  char row[320];
  std::snprintf(row, sizeof row, "%lld,%lld,%s,%s,%d,%.4f,%.4f,%.3f,%.3f,%.4f,%.4f,%lld\n",
                static_cast<long long>(r.index), static_cast<long long>(r.time_ms),
                r.accepted ? steadyStateText(s.state) : "refused", steadyHeldText(s.held), r.sent,
                double(s.changed), double(s.light), double(s.noise), double(s.threshold),
                double(s.skin), double(s.page_difference), static_cast<long long>(s.still_ms));
  return row;
}

}  // namespace

// The record picks the row's layout here, while the header was picked by the flag given to open(),
// so the two must agree or the columns will not match.
std::string frame_log_row(const FrameRecord& r) {
  if (r.steady) return steady_log_row(r);
  char row[160];
  std::snprintf(row, sizeof row, "%lld,%lld,%d,%d,%d,%d,%d,%d\n", static_cast<long long>(r.index),
                static_cast<long long>(r.time_ms), r.accepted, r.changes, r.state, r.min_thr,
                r.max_thr, r.sent);
  return row;
}

FrameLog::~FrameLog() {
  if (file_) std::fclose(file_);
}

bool FrameLog::open(const std::string& path, bool steady) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  std::fputs(frame_log_header(steady).c_str(), file_);
  return true;
}

// Needs a successful open() first, as file_ goes to fputs without a test.
void FrameLog::write_row(const FrameRecord& r) { std::fputs(frame_log_row(r).c_str(), file_); }

// file_ is cleared before fclose, so the destructor cannot close the stream a second time even
// when closing fails. Call it only on an open log.
bool FrameLog::close() {
  FILE* f = file_;
  file_ = nullptr;
  return std::fclose(f) == 0;
}

}  // namespace qm_tools
