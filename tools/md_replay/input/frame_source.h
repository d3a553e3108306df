// Recorded camera frames for the replay tool: Y4M (YUV4MPEG2) streams and raw
// frame dumps, read from a memory buffer or a stdio stream and handed out in
// the detector's own layout (4:2:0 as NV21: luma plane, then V,U pairs).
//
// Every reader takes arbitrary bytes: malformed input gives an error message,
// never a crash, and no frame larger than kMaxFrameBytes is ever allocated.
// Memory grows with the bytes actually read, not with what a header claims.
// Nothing here prints or exits; messages name the problem, not the file.
#ifndef QM_TOOLS_INPUT_FRAME_SOURCE_H_
#define QM_TOOLS_INPUT_FRAME_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qm_tools {

// The six pixel formats the detector reads, with the code and channel count
// an app passes for them.
enum class PixelFormat { kNv21, kGray, kBgr, kRgb, kUyvy, kYuyv };

struct PixelFormatInfo {
  PixelFormat format;
  const char* name;  // as --format spells it
  int code;          // QM_IMAGE_TYPE
  int channels;      // channel count passed with each frame
};

const PixelFormatInfo& format_info(PixelFormat format);
// "nv21|gray|bgr|rgb|uyvy|yuyv"; false for any other name.
bool parse_pixel_format(const std::string& name, PixelFormat* format);

// Refuse frames beyond this: no camera delivers them, and a corrupt header
// must not make the reader allocate without bound.
constexpr int64_t kMaxFrameBytes = int64_t(256) << 20;

// Bytes of one w x h frame in the detector's layout ((w*h*3)/2 for 4:2:0);
// -1 when w or h is below 1 or the frame exceeds kMaxFrameBytes.
int64_t frame_bytes(PixelFormat format, int64_t width, int64_t height);

// Where the bytes come from: a memory buffer, or a stdio stream.
struct ByteInput {
  const uint8_t* data = nullptr;  // memory input
  size_t size = 0;
  size_t pos = 0;
  FILE* file = nullptr;  // stream input, when set
  int read_errno = 0;    // errno of a failed stream read, 0 otherwise
};

ByteInput memory_input(const void* data, size_t size);
ByteInput stream_input(FILE* file);

// A frame rate as a fraction, frames per second = num / den.
struct FrameRate {
  int64_t num = 0;
  int64_t den = 1;
};

// Milliseconds of frame index at this rate: round(index * 1000 * den / num).
int64_t frame_time_ms(FrameRate rate, int64_t index);
// "N" or "N/D" with positive integers.
bool parse_frame_rate(const std::string& text, FrameRate* rate);

struct FrameSource {
  ByteInput in;
  bool y4m = false;
  PixelFormat format = PixelFormat::kNv21;
  int width = 0;
  int height = 0;
  int64_t frame_bytes = 0;  // one frame in the detector's layout
  int64_t input_bytes = 0;  // one frame as stored in the input
  FrameRate rate;           // Y4M F tag; num 0 when the input has none
  std::string colour;       // Y4M colour tag as written ("420jpeg"), or ""
  int64_t frames_read = 0;
  std::vector<uint8_t> planes;  // Y4M 4:2:0 frame as read, before interleaving
  // A recording (input/recording.h), read frame by frame by its own reader:
  // what it holds and how its frames reach the detector, and its rotation
  // tag, as the run's description says them; "" for Y4M and raw input.
  std::string recording;
  std::string rotation;
  // With --analysis, how the input's frames become the analysis stream's
  // that the detector sees (their size above), for the input line; else "".
  std::string analysis;
};

enum class ReadStatus { kFrame, kEnd, kError };

// Reads a Y4M stream header ("YUV4MPEG2 W.. H.. F..:.. C.."). Supported
// colour spaces: 420, 420jpeg, 420paldv, 420mpeg2 (fed as NV21) and mono
// (fed as grey); no C tag means 420.
bool open_y4m(ByteInput in, FrameSource* source, std::string* error);
// Raw frames back to back, each frame_bytes(format, width, height) long.
bool open_raw(ByteInput in, PixelFormat format, int width, int height, FrameSource* source,
              std::string* error);

// Next frame into *frame (resized to source->frame_bytes). kEnd at a clean
// end of input; kError for a bad frame marker, a truncated frame or a read
// failure.
ReadStatus read_frame(FrameSource* source, std::vector<uint8_t>* frame, std::string* error);

// One millisecond value a line, any signed 64-bit value (blank lines
// skipped).
bool parse_timestamps(const char* text, size_t size, std::vector<int64_t>* times,
                      std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_FRAME_SOURCE_H_
