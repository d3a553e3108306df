// The replay tool's readers (tools/md_replay/input/frame_source.h) on arbitrary bytes: a
// Y4M stream or raw frames read from memory until they end or fail, and the
// timestamp and frame-rate parsers. A frame is handed out only when all its
// bytes were in the input, and always at the size the source announced.
#include <string>

#include "fuzz_input.h"
#include "input/frame_source.h"

namespace {

using namespace qm_tools;
using qmfuzz::Input;

constexpr int kMaxFrames = 16;

void read_all(FrameSource& source, size_t inputSize) {
  std::vector<uint8_t> frame;
  std::string error;
  QM_FUZZ_CHECK(source.frame_bytes > 0 && source.frame_bytes <= kMaxFrameBytes);
  for (int i = 0; i < kMaxFrames; ++i) {
    const ReadStatus status = read_frame(&source, &frame, &error);
    if (status != ReadStatus::kFrame) {
      if (status == ReadStatus::kError) QM_FUZZ_CHECK(!error.empty());
      return;
    }
    QM_FUZZ_CHECK(int64_t(frame.size()) == source.frame_bytes);
    QM_FUZZ_CHECK(source.frames_read * source.input_bytes <= int64_t(inputSize));
  }
}

}  // namespace

QM_FUZZ_ENTRY(frame_source) {
  if (size == 0) return 0;
  Input in(data, size);
  const uint8_t how = in.u8();
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  FrameSource source;
  std::string error;

  switch (how % 4) {
    case 0:
    case 1:  // the whole rest as a Y4M stream
      if (open_y4m(memory_input(rest, restSize), &source, &error))
        read_all(source, restSize);
      else
        QM_FUZZ_CHECK(!error.empty());
      break;
    case 2: {  // raw frames of a format and size taken from the front
      const PixelFormat format = PixelFormat(in.u8() % 6);
      const int w = in.size(1, 64), h = in.size(1, 64);
      const size_t used = size - in.left();
      if (open_raw(memory_input(data + used, size - used), format, w, h, &source, &error))
        read_all(source, size - used);
      break;
    }
    default: {  // the text parsers
      std::vector<int64_t> times;
      parse_timestamps(reinterpret_cast<const char*>(rest), restSize, &times, &error);
      FrameRate rate;
      const std::string text(reinterpret_cast<const char*>(rest), restSize < 32 ? restSize : 32);
      if (parse_frame_rate(text, &rate)) {
        QM_FUZZ_CHECK(rate.num > 0 && rate.den > 0);
        frame_time_ms(rate, in.i64() & 0xffffffff);
      }
      frame_bytes(PixelFormat(how % 6), in.i64(), in.i64());
      break;
    }
  }
  return 0;
}
