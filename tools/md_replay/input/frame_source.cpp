// Y4M and raw frame readers over memory or a stdio stream.
#include "input/frame_source.h"

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input/number_text.h"

namespace qm_tools {
namespace {

constexpr PixelFormatInfo kFormats[] = {
    {PixelFormat::kNv21, "nv21", 106, 1}, {PixelFormat::kGray, "gray", 0, 1},
    {PixelFormat::kBgr, "bgr", 6, 3},     {PixelFormat::kRgb, "rgb", 7, 3},
    {PixelFormat::kUyvy, "uyvy", 123, 2}, {PixelFormat::kYuyv, "yuyv", 124, 2},
};

// Header and frame marker lines longer than this are not Y4M.
constexpr size_t kMaxLine = 4096;
// Stream reads grow the frame buffer by this much at a time, so a header that
// promises a huge frame costs memory only as its bytes actually arrive.
constexpr size_t kReadChunk = size_t(4) << 20;

// Returns -1 both at the end and on a failed read; read_errno tells them apart, so callers test it
// first. EIO stands in when errno is 0, as a failure must leave read_errno nonzero.
int next_byte(ByteInput* in) {
  if (!in->file) return in->pos < in->size ? in->data[in->pos++] : -1;
  const int c = std::fgetc(in->file);
  if (c == EOF && std::ferror(in->file)) in->read_errno = errno ? errno : EIO;
  return c == EOF ? -1 : c;
}

size_t read_bytes(ByteInput* in, uint8_t* dst, size_t n) {
  if (!in->file) {
    const size_t got = std::min(n, in->size - in->pos);
    if (got) std::memcpy(dst, in->data + in->pos, got);
    in->pos += got;
    return got;
  }
  const size_t got = std::fread(dst, 1, n, in->file);
  if (got < n && std::ferror(in->file)) in->read_errno = errno ? errno : EIO;
  return got;
}

// Reads up to n bytes into buf (resized to what arrived); returns the count.
size_t read_block(ByteInput* in, std::vector<uint8_t>* buf, size_t n) {
  if (!in->file) {
    // Memory input: never allocate beyond the bytes that are there.
    const size_t avail = std::min(n, in->size - in->pos);
    buf->resize(avail);
    return read_bytes(in, buf->data(), avail);
  }
  // With 10 MiB asked for and 5 MiB left, the buffer grows to 4 MiB, then 8 MiB, and is cut back
  // to the 5 MiB that came.
  size_t got = 0;
  while (got < n) {
    const size_t step = std::min(kReadChunk, n - got);
    buf->resize(got + step);
    const size_t r = read_bytes(in, buf->data() + got, step);
    got += r;
    // fread comes back short only at the end of the stream or on an error, so another try would
    // bring nothing.
    if (r < step) break;
  }
  buf->resize(got);
  return got;
}

std::string read_failure(const ByteInput& in) {
  return std::string("cannot read: ") + std::strerror(in.read_errno);
}

enum class LineStatus { kLine, kEnd, kCut, kTooLong };

// One '\n'-terminated line without its newline. kEnd when no byte at all
// was left, kCut when the input ends inside the line.
LineStatus read_line(ByteInput* in, std::string* line) {
  line->clear();
  for (;;) {
    const int c = next_byte(in);
    // A partly filled line means that the input stopped inside it. An empty one means that it
    // stopped on a line boundary, which read_frame takes as a clean end.
    if (c < 0) return line->empty() ? LineStatus::kEnd : LineStatus::kCut;
    if (c == '\n') return LineStatus::kLine;
    // Tested before the byte is added, so a line of exactly 4096 bytes still passes. On kTooLong
    // the first 4096 bytes stay in *line, and the callers still check the signature or marker in
    // them.
    if (line->size() >= kMaxLine) return LineStatus::kTooLong;
    line->push_back(char(c));
  }
}

// Decimal digits only, 1 to max; no sign, no spaces.
bool parse_positive(const std::string& s, int64_t max, int64_t* value) {
  return parse_integer(s, 1, max, value, {false, 10});
}

// num is stored before den is parsed, so *rate may be half changed when this returns false.
// Callers pass a rate that they drop on failure.
bool parse_fraction(const std::string& s, char sep, FrameRate* rate) {
  const size_t at = s.find(sep);
  if (at == std::string::npos) return false;
  return parse_positive(s.substr(0, at), INT32_MAX, &rate->num) &&
         parse_positive(s.substr(at + 1), INT32_MAX, &rate->den);
}

std::vector<std::string> split_spaces(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    // With no space left, find gives npos and min turns it into the end of the line. Runs of
    // spaces yield no empty words, which parse_y4m_params relies on when it reads word[0].
    const size_t end = std::min(line.find(' ', i), line.size());
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// Colour tags whose frames are planar 4:2:0; they differ only in chroma
// siting, which does not change the bytes.
bool is_420_colour(const std::string& c) {
  return c == "420" || c == "420jpeg" || c == "420paldv" || c == "420mpeg2";
}

// Odd sizes round up: a 5x3 frame has chroma planes of 3x2, 6 bytes each.
int64_t chroma_plane_bytes(int64_t w, int64_t h) { return ((w + 1) / 2) * ((h + 1) / 2); }

// Planar Y, U, V (as read) into NV21: the luma plane, then V,U pairs in
// rows of width bytes, the detector's (w*h*3)/2 layout. For odd sizes the
// last chroma column and row have no room in that layout and are dropped.
void planar_to_nv21(const FrameSource& s, uint8_t* dst) {
  const int w = s.width, h = s.height;
  const int64_t luma = int64_t(w) * h;
  const int cw = (w + 1) / 2;
  const uint8_t* u = s.planes.data() + luma;
  const uint8_t* v = u + chroma_plane_bytes(w, h);
  std::memcpy(dst, s.planes.data(), size_t(luma));
  uint8_t* vu = dst + luma;
  // Neutral chroma for the bytes that the merge does not reach. A 5x3 frame has 22 - 15 = 7 chroma
  // bytes, of which the merge fills one row of 2 pairs; the other 3 stay 128.
  std::memset(vu, 128, size_t(s.frame_bytes - luma));
  // V goes in as the first plane because NV21 stores V before U. Source rows are cw bytes apart
  // and output rows w. A frame one pixel wide or high has no whole pair to merge.
  if (w / 2 > 0 && h / 2 > 0) libyuv::MergeUVPlane(v, cw, u, cw, vu, w, w / 2, h / 2);
}

bool parse_y4m_params(const std::vector<std::string>& words, FrameSource* s, std::string* error) {
  int64_t w = 0, h = 0;
  // Word 0 is the signature, already checked by open_y4m. If a tag is repeated, the last one wins.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::string value = word.substr(1);
    switch (word[0]) {
      case 'W':
        if (!parse_positive(value, INT32_MAX, &w)) return *error = "bad width " + word, false;
        break;
      case 'H':
        if (!parse_positive(value, INT32_MAX, &h)) return *error = "bad height " + word, false;
        break;
      case 'F':
        if (!parse_fraction(value, ':', &s->rate)) return *error = "bad frame rate " + word, false;
        break;
      case 'C':
        s->colour = value;
        break;
      default:  // I (interlacing), A (aspect), X (comments): no bearing here
        break;
    }
  }
  // The parser accepts nothing below 1, so a 0 here can only mean that the tag was absent.
  if (!w || !h) return *error = "Y4M header has no W or H tag", false;
  s->width = int(w);
  s->height = int(h);
  return true;
}

}  // namespace

const PixelFormatInfo& format_info(PixelFormat format) {
  for (const PixelFormatInfo& f : kFormats)
    if (f.format == format) return f;
  return kFormats[0];
}

bool parse_pixel_format(const std::string& name, PixelFormat* format) {
  for (const PixelFormatInfo& f : kFormats) {
    if (name == f.name) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

int64_t frame_bytes(PixelFormat format, int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return -1;
  const int64_t pixels = width * height;  // below 2^62
  int64_t bytes = 0;
  switch (format) {
    case PixelFormat::kNv21:
      // For 5x3, 15 pixels give 7 * 3 + 1 * 3 / 2 = 22, the same as 45 / 2 rounded down.
      bytes = pixels / 2 * 3 + (pixels % 2) * 3 / 2;  // (w*h*3)/2 without overflow
      break;
    case PixelFormat::kGray:
      bytes = pixels;
      break;
    case PixelFormat::kBgr:
    case PixelFormat::kRgb:
      // Tripling a count near 2^62 would overflow. A count already over the limit is left as it
      // is, which is enough for the last test to refuse it.
      bytes = pixels > kMaxFrameBytes ? pixels : pixels * 3;
      break;
    case PixelFormat::kUyvy:
    case PixelFormat::kYuyv:
      bytes = pixels > kMaxFrameBytes ? pixels : pixels * 2;
      break;
  }
  return bytes > kMaxFrameBytes ? -1 : bytes;
}

ByteInput memory_input(const void* data, size_t size) {
  ByteInput in;
  in.data = static_cast<const uint8_t*>(data);
  // A null buffer counts as empty whatever size is passed.
  in.size = data ? size : 0;
  return in;
}

// The stream is borrowed: the readers here do not close it, so it must stay open while frames are
// read.
ByteInput stream_input(FILE* file) {
  ByteInput in;
  in.file = file;
  return in;
}

int64_t frame_time_ms(FrameRate rate, int64_t index) {
  // A source without a rate has num 0, which would divide by zero below; all its frames get time
  // 0.
  if (rate.num <= 0 || rate.den <= 0 || index <= 0) return 0;
  using u128 = unsigned __int128;
  // Doubling both sides lets the half be added as a whole number. At 30/1, frame 2 gives (4000 +
  // 30) / 60 = 67 ms for 66.67. The product can pass 64 bits, hence the 128-bit type.
  const u128 twice = u128(index) * 2000 * u128(rate.den);
  const u128 ms = (twice + u128(rate.num)) / (2 * u128(rate.num));  // rounds half up
  return ms > u128(INT64_MAX) ? INT64_MAX : int64_t(ms);
}

bool parse_frame_rate(const std::string& text, FrameRate* rate) {
  // Parsed into a local so that *rate keeps its old value on failure. A plain "25" leaves den at
  // 1.
  FrameRate r;
  if (text.find('/') != std::string::npos) {
    if (!parse_fraction(text, '/', &r)) return false;
  } else if (!parse_positive(text, INT32_MAX, &r.num)) {
    return false;
  }
  *rate = r;
  return true;
}

bool open_y4m(ByteInput in, FrameSource* source, std::string* error) {
  // Built aside and moved into *source only on success. The input is copied too, so a memory
  // input's own position does not advance for the caller, while a stream's does.
  FrameSource s;
  s.in = in;
  s.y4m = true;
  std::string line;
  const LineStatus st = read_line(&s.in, &line);
  // Comes before the status tests, since a failed read also looks like an end or a cut line.
  if (s.in.read_errno) return *error = read_failure(s.in), false;
  if (st == LineStatus::kEnd) return *error = "empty input", false;
  // Comes before the length and cut tests, so that other data without an early newline is reported
  // as not Y4M. The tenth character, if there is one, must be a space, which refuses "YUV4MPEG2X".
  if (line.compare(0, 9, "YUV4MPEG2") != 0 || (line.size() > 9 && line[9] != ' '))
    return *error = "not a Y4M stream (no YUV4MPEG2 signature)", false;
  if (st == LineStatus::kTooLong) return *error = "Y4M header line too long", false;
  if (st == LineStatus::kCut) return *error = "Y4M header ends before its newline", false;
  if (!parse_y4m_params(split_spaces(line), &s, error)) return false;

  // A bare C tag leaves the colour empty and so also counts as 4:2:0.
  if (s.colour.empty() || is_420_colour(s.colour)) {
    s.format = PixelFormat::kNv21;
    const int64_t luma = int64_t(s.width) * s.height;
    s.input_bytes = luma + 2 * chroma_plane_bytes(s.width, s.height);
  } else if (s.colour == "mono") {
    s.format = PixelFormat::kGray;
    s.input_bytes = int64_t(s.width) * s.height;
  } else {
    *error = "unsupported colour space C" + s.colour +
             " (supported: C420, C420jpeg, C420paldv, C420mpeg2, Cmono)";
    return false;
  }
  s.frame_bytes = frame_bytes(s.format, s.width, s.height);
  // Both sizes are tested because odd 4:2:0 frames take more bytes in the input than in NV21: 27
  // against 22 for 5x3.
  if (s.frame_bytes < 0 || s.input_bytes > kMaxFrameBytes) {
    *error = "frame of " + std::to_string(s.width) + "x" + std::to_string(s.height) +
             " is larger than " + std::to_string(kMaxFrameBytes >> 20) + " MiB";
    return false;
  }
  *source = std::move(s);
  return true;
}

bool open_raw(ByteInput in, PixelFormat format, int width, int height, FrameSource* source,
              std::string* error) {
  FrameSource s;
  s.in = in;
  s.format = format;
  s.width = width;
  s.height = height;
  // Raw frames are taken to be in the detector's layout already, so both sizes are equal and no
  // chroma is rearranged.
  s.frame_bytes = s.input_bytes = frame_bytes(format, width, height);
  if (s.frame_bytes < 0) {
    *error = "frame size " + std::to_string(width) + "x" + std::to_string(height) +
             " is empty or larger than " + std::to_string(kMaxFrameBytes >> 20) + " MiB";
    return false;
  }
  *source = std::move(s);
  return true;
}

ReadStatus read_frame(FrameSource* s, std::vector<uint8_t>* frame, std::string* error) {
  const std::string which = "frame " + std::to_string(s->frames_read);
  if (s->y4m) {
    std::string line;
    const LineStatus st = read_line(&s->in, &line);
    if (s->in.read_errno) return *error = read_failure(s->in), ReadStatus::kError;
    if (st == LineStatus::kEnd) return ReadStatus::kEnd;
    // Parameters after "FRAME " are ignored. The marker is tested before the line's status, so
    // input ending in "FRA" is a bad marker and input ending in "FRAME" a truncated frame.
    if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
      *error = "bad frame marker before " + which + " (expected FRAME)";
      return ReadStatus::kError;
    }
    if (st != LineStatus::kLine) {
      *error = "truncated " + which + ": its FRAME line is cut off";
      return ReadStatus::kError;
    }
  }
  // Raw and mono frames are read straight into place; 4:2:0 goes through
  // the planar buffer and is interleaved afterwards.
  const bool planar = s->y4m && s->format == PixelFormat::kNv21;
  std::vector<uint8_t>* into = planar ? &s->planes : frame;
  const size_t want = size_t(s->input_bytes);
  // For frames read straight into place, a short read leaves the partial bytes in *frame, so its
  // content counts only with kFrame.
  const size_t got = read_block(&s->in, into, want);
  if (s->in.read_errno) return *error = read_failure(s->in), ReadStatus::kError;
  if (got < want) {
    // Raw input has no markers, so no bytes at a frame boundary is its normal end. In Y4M a marker
    // has already promised a frame, and 0 bytes is a truncation.
    if (!s->y4m && got == 0) return ReadStatus::kEnd;
    if (s->y4m) {
      *error = "truncated " + which + ": " + std::to_string(got) + " of " + std::to_string(want) +
               " bytes";
    } else {
      *error = "length is not a whole number of frames: " + std::to_string(got) +
               " bytes left after " + std::to_string(s->frames_read) + " frames of " +
               std::to_string(want) + " bytes";
    }
    return ReadStatus::kError;
  }
  if (planar) {
    frame->resize(size_t(s->frame_bytes));
    planar_to_nv21(*s, frame->data());
  }
  // Counted only once the frame is complete, so error messages number frames from 0 and name the
  // one that failed.
  ++s->frames_read;
  return ReadStatus::kFrame;
}

// On failure, *times still holds the values of the lines before the bad one.
bool parse_timestamps(const char* text, size_t size, std::vector<int64_t>* times,
                      std::string* error) {
  times->clear();
  size_t i = 0;
  for (int64_t line = 1; i < size; ++line) {
    size_t end = i;
    while (end < size && text[end] != '\n') ++end;
    std::string value(text + i, end - i);
    // Steps over the newline, or past size on a last line without one, which ends the loop after
    // that line is parsed.
    i = end + 1;
    const size_t first = value.find_first_not_of(" \t\r");
    // Skipped lines still advance the line number, so messages match the file. Trimming "\r" lets
    // files with CRLF line ends parse.
    if (first == std::string::npos) continue;
    value = value.substr(first, value.find_last_not_of(" \t\r") - first + 1);
    int64_t v = 0;
    if (!parse_integer(value, INT64_MIN, INT64_MAX, &v)) {
      *error = "line " + std::to_string(line) + ": not a millisecond value: \"" +
               value.substr(0, 40) + "\"";
      return false;
    }
    times->push_back(v);
  }
  return true;
}

}  // namespace qm_tools
