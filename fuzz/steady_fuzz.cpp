// The steady detector's entry points over sequences of camera frames of any
// claims: settings in and out of range, YUV_420_888 planes or strided packed
// rows, timestamps forwards and backwards, out buffers exact, short, absent or
// roomy. Every plane and every out buffer is a heap block exactly as long as
// its claim, so any byte read or written past it is caught.
//
// What must hold:
//   - creation refuses exactly the settings out of range, with the code of
//     the first such field in field order, and gives NULL;
//   - a settings or result record of an earlier, shorter layout (cut after
//     a field) is taken, its missing settings at their shipped values, and
//     only its own bytes are read or written; any other size is refused and
//     nothing written;
//   - a refused call changes nothing: the result record and the out buffer
//     are as before, and a twin detector that never saw the call goes on in
//     step with this one;
//   - a send returns steadyOutSize bytes (= getFrameOutSize with sendWhole)
//     and writes exactly the frame getMotionResultFrame sends, nothing past;
//   - the result record stays within its ranges.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "imgproc/size_rules.h"
#include "motion_detect_c.h"
#include "steady_detect_c.h"

namespace {

using qmfuzz::Buffer;
using qmfuzz::Input;

constexpr int kMaxOps = 32;
constexpr unsigned char kGuard = 0xA5;
constexpr int kFormats[] = {QM_FRAME_YUV_420_888, QM_CV_GRAY2GRAY,    QM_CV_BGR2GRAY,
                            QM_CV_RGB2GRAY,       QM_CV_YUV2GRAY_420, QM_CV_YUV2GRAY_UYVY,
                            QM_CV_YUV2GRAY_YUY2};

// ---- Settings --------------------------------------------------------------

struct Field {
  int SteadySettingsQM::*field;
  int code, lo, hi;
};

// The ranges of the settings, in field order, as the header states them
// (thresholdMax starts at thresholdMin, moveShare at stillShare: below).
constexpr Field kFields[] = {
    {&SteadySettingsQM::cells, QM_STEADY_E_CELLS, 8, 128},
    {&SteadySettingsQM::cellRows, QM_STEADY_E_CELL_ROWS, 1, 32},
    {&SteadySettingsQM::average, QM_STEADY_E_AVERAGE, 0, 1},
    {&SteadySettingsQM::light, QM_STEADY_E_LIGHT, 0, 1},
    {&SteadySettingsQM::adaptive, QM_STEADY_E_ADAPTIVE, 0, 1},
    {&SteadySettingsQM::threshold, QM_STEADY_E_THRESHOLD, 1, 2550},
    {&SteadySettingsQM::thresholdMin, QM_STEADY_E_THRESHOLD_MIN, 1, 2550},
    {&SteadySettingsQM::thresholdMax, QM_STEADY_E_THRESHOLD_MAX, 1, 2550},
    {&SteadySettingsQM::noiseFactor, QM_STEADY_E_NOISE_FACTOR, 10, 200},
    {&SteadySettingsQM::shake, QM_STEADY_E_SHAKE, 0, 100},
    {&SteadySettingsQM::despeckle, QM_STEADY_E_DESPECKLE, 0, 1},
    {&SteadySettingsQM::stillShare, QM_STEADY_E_STILL_SHARE, 0, 1000},
    {&SteadySettingsQM::moveShare, QM_STEADY_E_MOVE_SHARE, 0, 1000},
    {&SteadySettingsQM::settleMs, QM_STEADY_E_SETTLE_MS, 0, 60000},
    {&SteadySettingsQM::sendWaitMs, QM_STEADY_E_SEND_WAIT_MS, 0, 3600000},
    {&SteadySettingsQM::guard, QM_STEADY_E_GUARD, 0, 1},
    {&SteadySettingsQM::guardLevel, QM_STEADY_E_GUARD_LEVEL, 1, 2550},
    {&SteadySettingsQM::hand, QM_STEADY_E_HAND, 0, 1},
    {&SteadySettingsQM::handShare, QM_STEADY_E_HAND_SHARE, 1, 1000},
    {&SteadySettingsQM::sendWhole, QM_STEADY_E_SEND_WHOLE, 0, 1},
    {&SteadySettingsQM::guardSearch, QM_STEADY_E_GUARD_SEARCH, 0, 1},
    {&SteadySettingsQM::guardPrint, QM_STEADY_E_GUARD_PRINT, 0, 1},
    {&SteadySettingsQM::handFollow, QM_STEADY_E_HAND_FOLLOW, 0, 1},
    {&SteadySettingsQM::creepLevel, QM_STEADY_E_CREEP_LEVEL, 0, 1000},
    {&SteadySettingsQM::handWatch, QM_STEADY_E_HAND_WATCH, 0, 1},
    {&SteadySettingsQM::quickLearn, QM_STEADY_E_QUICK_LEARN, 0, 1},
    {&SteadySettingsQM::creepPace, QM_STEADY_E_CREEP_PACE, 0, 1000},
};

// A settings record of size bytes ends after cells or a later field: the
// fields are ints after the 4-byte size.
bool is_settings_size(uint32_t size) {
  return size >= 8 && size <= sizeof(SteadySettingsQM) && size % 4 == 0;
}

// A result record cut after one of its fields, as a compiler lays it out:
// the 4-byte fields up to pageDifference, then the int64_t ones pad it to 8.
bool is_result_size(uint32_t size) {
  if (size >= offsetof(SteadyResultQM, held) && size <= offsetof(SteadyResultQM, stillMs))
    return size % 4 == 0;
  return size == offsetof(SteadyResultQM, lastSendMs) ||
         size == offsetof(SteadyResultQM, gridWidth) || size == sizeof(SteadyResultQM);
}

// The settings the library must take from s (of a size is_settings_size
// takes): the fields past s.size shipped.
SteadySettingsQM whole_settings(const SteadySettingsQM& s) {
  SteadySettingsQM whole;
  steadySettingsDefaults(&whole);
  std::memcpy(reinterpret_cast<char*>(&whole) + 4, reinterpret_cast<const char*>(&s) + 4,
              s.size - 4);
  return whole;
}

// The code the settings must be refused with, 0 when they are good: the first
// field out of its range, in field order; thresholdMax below thresholdMin and
// moveShare below stillShare are out of their ranges.
int expected_check(const SteadySettingsQM& given) {
  if (!is_settings_size(given.size)) return QM_STEADY_E_SIZE;
  const SteadySettingsQM s = whole_settings(given);
  for (const Field& f : kFields) {
    if (s.*f.field < f.lo || s.*f.field > f.hi) return f.code;
    if (f.field == &SteadySettingsQM::thresholdMax && s.thresholdMax < s.thresholdMin)
      return f.code;
    if (f.field == &SteadySettingsQM::moveShare && s.moveShare < s.stillShare) return f.code;
  }
  return 0;
}

// The library's description of each setting is the oracle's.
void check_setting_info(Input& in) {
  const int count = int(sizeof kFields / sizeof kFields[0]);
  QM_FUZZ_CHECK(steadySettingCount() == count);
  const int index = in.u8() < 240 ? in.range(0, count - 1) : in.i32();
  const SteadySettingInfoQM* info = steadySettingInfo(index);
  QM_FUZZ_CHECK((info != nullptr) == (index >= 0 && index < count));
  if (!info) return;
  const Field& f = kFields[index];
  SteadySettingsQM s{};
  QM_FUZZ_CHECK(reinterpret_cast<char*>(&(s.*f.field)) - reinterpret_cast<char*>(&s) ==
                ptrdiff_t(info->offset));
  QM_FUZZ_CHECK(info->code == f.code && info->lowest == f.lo && info->highest == f.hi);
}

// A record of size bytes (at least its size field) from the first bytes of
// whole, in a block exactly that long: the library may touch no byte beyond.
template <typename Record>
std::unique_ptr<Buffer> callers_record(const Record& whole, uint32_t size) {
  const size_t bytes = std::max<size_t>(4, std::min<size_t>(size, sizeof whole));
  auto b = std::make_unique<Buffer>(bytes);
  std::memcpy(b->data(), &whole, bytes);
  std::memcpy(b->data(), &size, sizeof size);
  return b;
}

// A value for a field: mostly kept, else the range's ends, a step past them,
// anything in range or any 32-bit value. Short times and small grids come up
// often, so that sequences of a few frames settle and send.
int read_field(Input& in, const Field& f, int shipped) {
  const uint8_t how = in.u8();
  if (how < 96) return shipped;
  if (how < 112) return f.lo;
  if (how < 128) return f.hi;
  if (how < 136) return f.lo - 1;
  if (how < 144) return f.hi + 1;
  if (how < 248) {
    // Times and cells: mostly small, so that the detector decides quickly.
    const int hi = f.hi > 400 && (how & 1) ? std::min(f.hi, 400) : f.hi;
    return in.range(f.lo, std::min(hi, f.lo + 65535));
  }
  return in.i32();
}

SteadySettingsQM read_settings(Input& in) {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  const uint8_t which = in.u8();
  if (which < 32) return s;  // the shipped settings
  SteadySettingsQM shipped = s;
  for (const Field& f : kFields) s.*f.field = read_field(in, f, shipped.*f.field);
  const uint8_t sizing = in.u8();
  if (sizing >= 250)
    s.size = in.u32();
  else if (sizing >= 220)
    s.size = uint32_t(4 + 4 * (in.u8() % 22));  // a layout cut after a field, or none
  return s;
}

// ---- Frames ----------------------------------------------------------------

// A stride near a row's bytes: mostly exact or a little padding, sometimes
// short of the row, sometimes anything.
int read_stride(Input& in, int64_t rowBytes) {
  const uint8_t how = in.u8();
  if (how < 160) return int(rowBytes + how % 9);
  if (how < 200) return int(rowBytes - 1 - how % 3);
  return in.i32();
}

// A length near what rows of that stride reach: mostly exact (a short last
// row, as devices hand out), sometimes a byte or two short or over,
// sometimes a whole last row.
int64_t read_length(Input& in, int64_t rows, int64_t stride, int64_t rowBytes) {
  const int64_t extent = rows >= 1 ? stride * (rows - 1) + rowBytes : 0;
  const uint8_t how = in.u8();
  if (how < 150) return extent;
  if (how < 200) return extent - 1 - how % 2;
  if (how < 230) return extent + how % 3;
  return rows * stride;
}

// A block of n bytes (0 when n makes no sense or is too much to fuzz with).
std::unique_ptr<Buffer> make_block(Input& in, int64_t n) {
  if (n < 0 || n > qmfuzz::kMaxBuffer) n = 0;
  auto b = std::make_unique<Buffer>(size_t(n));
  in.fill(b->data(), b->size());
  return b;
}

// One camera frame's claims and the blocks behind them.
struct Frame {
  CameraFrameQM frame{};
  std::unique_ptr<Buffer> blocks[3];
};

void read_frame(Input& in, Frame& c) {
  const uint8_t pick = in.u8();
  c.frame.format = pick < 240 ? kFormats[pick % 7] : in.i32();
  const bool planar = c.frame.format == QM_FRAME_YUV_420_888;
  c.frame.width = in.size(1, 160);
  c.frame.height = in.size(1, 120);
  if (in.u8() < 200 && (planar || c.frame.format == QM_CV_YUV2GRAY_420)) {
    c.frame.width &= ~1;  // mostly even, as camera frames are
    c.frame.height &= ~1;
  }
  const int64_t w = c.frame.width, h = c.frame.height;
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return;  // refused; no blocks needed
  const int known = qm::packed_pixel_bytes(c.frame.format);
  const int pixelBytes = planar || known < 1 ? 1 : known;
  const int64_t rows0 = c.frame.format == QM_CV_YUV2GRAY_420 ? h + h / 2 : h;
  CameraPlaneQM& p0 = c.frame.planes[0];
  p0.rowStride = read_stride(in, w * pixelBytes);
  const int64_t length0 = read_length(in, rows0, p0.rowStride, w * pixelBytes);
  c.blocks[0] = make_block(in, length0);
  p0.data = in.u8() < 250 ? c.blocks[0]->data() : nullptr;
  p0.length = c.blocks[0]->size();
  if (!planar) return;
  const uint8_t layout = in.u8();
  const int ps = layout < 100 ? 2 : layout < 240 ? 1 : int(layout % 5);
  const int64_t rowBytes = ps >= 1 ? ps * (w / 2 - 1) + 1 : w / 2;
  const int stride = read_stride(in, ps == 2 ? w : w / 2);
  const int64_t length = read_length(in, h / 2, stride, rowBytes);
  if (ps == 2) {
    // One interleaved block, U and V overlapping; either may come first.
    c.blocks[1] = make_block(in, length + 1);
    const bool uFirst = layout & 1;
    unsigned char* base = c.blocks[1]->data();
    const size_t view = c.blocks[1]->size() > 0 ? c.blocks[1]->size() - 1 : 0;
    c.frame.planes[1] = {base + (uFirst ? 0 : 1), view, stride, ps};
    c.frame.planes[2] = {base + (uFirst ? 1 : 0), view, stride, ps};
  } else {
    c.blocks[1] = make_block(in, length);
    c.blocks[2] = make_block(in, length);
    c.frame.planes[1] = {c.blocks[1]->data(), c.blocks[1]->size(), stride, ps};
    c.frame.planes[2] = {c.blocks[2]->data(), c.blocks[2]->size(), stride, ps};
  }
  const uint8_t nulls = in.u8();
  if (nulls >= 252) c.frame.planes[1 + (nulls & 1)].data = nullptr;
}

// ---- Checks ----------------------------------------------------------------

SteadyResultQM result_of(const SteadyDetectorQM* d) {
  SteadyResultQM r{};
  r.size = sizeof r;
  QM_FUZZ_CHECK(steadyDetectorResult(d, &r) == 0);
  return r;
}

bool same_result(const SteadyResultQM& a, const SteadyResultQM& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;  // no padding, no NaN written
}

// The frame getMotionResultFrame sends, from a record that sends every
// accepted frame: fresh (no reference, so no changes), settled, no send wait
// and no compare gate, a working image one row a frame row.
std::vector<unsigned char> exact_send(const CameraFrameQM& f, int sendWhole, int64_t now) {
  const int bytes = getFrameOutSize(&f, sendWhole);
  QM_FUZZ_CHECK(bytes >= 0);
  MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
  md.dstHeight = f.height;
  md.cropRate = 0;
  md.serverWaitTime = 0;
  md.compareTimer = 0;
  md.lastTimer = INT64_MIN;
  md.lastMdTimer = INT64_MIN;
  md.state = md.send_state;
  md.lastSend = 0;
  Buffer out{size_t(bytes)};
  const int r = getMotionResultFrameThreshold(&md, &f, now, INT_MAX, INT_MAX, sendWhole, out.data(),
                                              out.size());
  cvFreeImageQM(md.frame1);
  QM_FUZZ_CHECK(r == bytes);
  return std::vector<unsigned char>(out.data(), out.data() + out.size());
}

// Working images as large as the frame are legal but slow for the exact
// detector's twin above; such frames skip the comparison of the bytes.
bool exact_affordable(const CameraFrameQM& f) { return int64_t(f.width) * f.height <= 65536; }

void check_result(const SteadyResultQM& r, const SteadySettingsQM& s, int64_t now, int sent) {
  QM_FUZZ_CHECK(r.size == sizeof(SteadyResultQM));
  QM_FUZZ_CHECK(r.state >= QM_STEADY_MOVING && r.state <= QM_STEADY_REST);
  QM_FUZZ_CHECK(r.held >= QM_STEADY_HELD_NONE && r.held <= QM_STEADY_HELD_HAND);
  QM_FUZZ_CHECK(steadyStateText(r.state)[0] != '\0' && steadyHeldText(r.held)[0] != '\0');
  QM_FUZZ_CHECK(r.sent == sent);
  if (sent) QM_FUZZ_CHECK(r.state == QM_STEADY_REST && r.held == QM_STEADY_HELD_NONE);
  if (sent) QM_FUZZ_CHECK(r.lastSendMs == now);
  if (r.state == QM_STEADY_MOVING || r.state == QM_STEADY_SETTLING)
    QM_FUZZ_CHECK(r.held == QM_STEADY_HELD_NOT_SETTLED);
  QM_FUZZ_CHECK(r.changed >= 0.0f && r.changed <= 1.0f);
  QM_FUZZ_CHECK(r.skin >= 0.0f && r.skin <= 1.0f);
  QM_FUZZ_CHECK(r.pageDifference == -1.0f ||
                (r.pageDifference >= 0.0f && r.pageDifference <= 255.0f));  // grey levels
  QM_FUZZ_CHECK(r.noise >= 0.0f && r.threshold > 0.0f);
  QM_FUZZ_CHECK(r.stillMs >= 0);
  QM_FUZZ_CHECK(r.gridWidth >= 1 && r.gridWidth <= s.cells);
  QM_FUZZ_CHECK(r.gridHeight >= 1 && r.gridHeight <= s.cells);
}

// ---- The run ---------------------------------------------------------------

struct Pair {
  SteadyDetectorQM* d = nullptr;     // sees every call
  SteadyDetectorQM* twin = nullptr;  // sees only the accepted ones
  SteadySettingsQM s{};
  ~Pair() { clear(); }
  void clear() {
    steadyDetectorFree(d);
    steadyDetectorFree(twin);
    d = twin = nullptr;
  }
};

// The settings into a caller's record of any size: of a layout, its own
// fields and nothing past them; else refused, nothing written. And
// steadySettingsDefaultsSized the same way.
void check_settings_out(const SteadyDetectorQM* d, const SteadySettingsQM& s, Input& in) {
  const uint8_t how = in.u8();
  const uint32_t size = how < 160 ? uint32_t(4 * (how % 23)) : how < 200 ? how % 90 : in.u32();
  SteadySettingsQM blank, shipped;
  std::memset(&blank, kGuard, sizeof blank);
  steadySettingsDefaults(&shipped);
  for (const bool defaults : {false, true}) {
    const std::unique_ptr<Buffer> record = callers_record(blank, size);
    auto* r = reinterpret_cast<SteadySettingsQM*>(record->data());
    const int got = defaults ? steadySettingsDefaultsSized(r, size) : steadyDetectorSettings(d, r);
    if (!is_settings_size(size)) {
      QM_FUZZ_CHECK(got == QM_STEADY_E_SIZE);
      for (size_t i = 4; i < record->size(); ++i) QM_FUZZ_CHECK(record->data()[i] == kGuard);
      continue;
    }
    QM_FUZZ_CHECK(got == 0 && r->size == size);
    const SteadySettingsQM& want = defaults ? shipped : s;
    QM_FUZZ_CHECK(
        std::memcmp(record->data() + 4, reinterpret_cast<const char*>(&want) + 4, size - 4) == 0);
  }
}

void create(Pair& p, Input& in) {
  p.clear();
  const SteadySettingsQM given = read_settings(in);
  const uint8_t how = in.u8();
  const bool absent = how >= 250;
  const std::unique_ptr<Buffer> record = callers_record(given, given.size);
  const auto* arg = absent ? nullptr : reinterpret_cast<const SteadySettingsQM*>(record->data());
  const int want = absent ? QM_STEADY_E_SIZE : expected_check(given);
  QM_FUZZ_CHECK(steadySettingsCheck(arg) == want);
  int error = 12345;
  SteadyDetectorQM* d = steadyDetectorCreate(arg, (how & 1) ? nullptr : &error);
  if (!(how & 1)) QM_FUZZ_CHECK(error == want || (d == nullptr && error == QM_STEADY_E_NO_MEMORY));
  if (want != 0) {
    QM_FUZZ_CHECK(d == nullptr);
    QM_FUZZ_CHECK(steadyErrorText(want)[0] != '\0');
    return;
  }
  if (!d) return;  // out of memory
  const SteadySettingsQM s = whole_settings(given);
  p.d = d;
  p.twin = steadyDetectorCreate(&s, nullptr);
  QM_FUZZ_CHECK(p.twin != nullptr);
  p.s = s;
  SteadySettingsQM back{};
  back.size = sizeof back;
  QM_FUZZ_CHECK(steadyDetectorSettings(d, &back) == 0);
  QM_FUZZ_CHECK(std::memcmp(&back, &s, sizeof s) == 0);
  QM_FUZZ_CHECK(steadyDetectorSettings(nullptr, &back) == QM_STEADY_E_DETECTOR);
  // A fresh detector has seen nothing.
  const SteadyResultQM r = result_of(d);
  QM_FUZZ_CHECK(r.state == 0 && r.sent == 0 && r.lastSendMs == INT64_MIN);
}

void run_frame(Pair& p, Input& in, int64_t& clock) {
  Frame c;
  read_frame(in, c);
  const uint8_t step = in.u8();
  if (step < 200)
    clock = int64_t(uint64_t(clock) + step % 50 * 4u);  // forwards, 0..196 ms
  else if (step < 240)
    clock = int64_t(uint64_t(clock) - (step - 199) * 8u);  // backwards
  else
    clock = in.i64();
  const int64_t now = clock;

  const int need = getFrameOutSize(&c.frame, p.s.sendWhole);
  QM_FUZZ_CHECK(steadyOutSize(p.d, &c.frame) == need);
  QM_FUZZ_CHECK(steadyOutSize(nullptr, &c.frame) == QM_STEADY_E_DETECTOR);
  const uint8_t cap = in.u8();
  size_t capacity = cap;
  if (need >= 0) {
    capacity = cap < 144   ? size_t(need)                                // exact
               : cap < 192 ? size_t(need) + 1 + cap % 7                  // room to spare
               : cap < 232 ? size_t(std::max(0, need - 1 - cap % 3))     // short
                           : (cap & 1 ? size_t(0) : size_t(need) + 16);  // none, or roomy
  }
  const bool absent = cap >= 248;
  Buffer out(capacity);
  std::memset(out.data(), kGuard, out.size());
  const SteadyResultQM before = result_of(p.d);
  const int r =
      steadyDetectorFrame(p.d, &c.frame, now, absent ? nullptr : out.data(),
                          absent ? (cap & 2 ? size_t(need > 0 ? need : 0) : 0) : out.size());
  const SteadyResultQM after = result_of(p.d);

  if (r < 0) {
    QM_FUZZ_CHECK(steadyErrorText(r)[0] != '\0');
    if (need < 0)
      QM_FUZZ_CHECK(r == need);
    else
      QM_FUZZ_CHECK(r == QM_FRAME_E_OUT && (absent || out.size() < size_t(need)));
    QM_FUZZ_CHECK(same_result(before, after));
    for (size_t i = 0; i < out.size(); ++i) QM_FUZZ_CHECK(out.data()[i] == kGuard);
    return;
  }
  QM_FUZZ_CHECK(need >= 0 && !absent && out.size() >= size_t(need));
  QM_FUZZ_CHECK(r == 0 || r == need);
  check_result(after, p.s, now, after.sent);
  QM_FUZZ_CHECK(after.sent ? r == need : r == 0);
  const size_t written = after.sent ? size_t(need) : 0;
  for (size_t i = written; i < out.size(); ++i) QM_FUZZ_CHECK(out.data()[i] == kGuard);
  if (after.sent && exact_affordable(c.frame)) {
    const std::vector<unsigned char> want = exact_send(c.frame, p.s.sendWhole, now);
    QM_FUZZ_CHECK(want.size() == size_t(need));
    QM_FUZZ_CHECK(want.empty() || std::memcmp(want.data(), out.data(), want.size()) == 0);
  }

  // The twin never saw the refused calls: it must do the very same.
  Buffer twinOut(capacity);
  std::memset(twinOut.data(), kGuard, twinOut.size());
  const int tr = steadyDetectorFrame(p.twin, &c.frame, now, twinOut.data(), twinOut.size());
  QM_FUZZ_CHECK(tr == r);
  QM_FUZZ_CHECK(same_result(result_of(p.twin), after));
  QM_FUZZ_CHECK(out.size() == 0 || std::memcmp(twinOut.data(), out.data(), out.size()) == 0);
}

// The result into a caller's record of any size: of a layout, its own fields
// and nothing past them; else refused, nothing written.
void check_result_out(const SteadyDetectorQM* d, Input& in) {
  const uint8_t how = in.u8();
  const uint32_t size = how < 128 ? uint32_t(4 * (how % 18)) : how < 160 ? how % 72 : in.u32();
  const SteadyResultQM whole = result_of(d);
  SteadyResultQM blank;
  std::memset(&blank, kGuard, sizeof blank);
  const std::unique_ptr<Buffer> record = callers_record(blank, size);
  auto* r = reinterpret_cast<SteadyResultQM*>(record->data());
  if (!is_result_size(size)) {
    QM_FUZZ_CHECK(steadyDetectorResult(d, r) == QM_STEADY_E_SIZE);
    for (size_t i = 4; i < record->size(); ++i) QM_FUZZ_CHECK(record->data()[i] == kGuard);
    return;
  }
  QM_FUZZ_CHECK(steadyDetectorResult(d, r) == 0);
  QM_FUZZ_CHECK(r->size == size);
  QM_FUZZ_CHECK(
      std::memcmp(record->data() + 4, reinterpret_cast<const char*>(&whole) + 4, size - 4) == 0);
}

// Records of every size, and calls refused for their records: nothing may
// change.
void run_refusals(Pair& p, Input& in) {
  const SteadyResultQM before = result_of(p.d);
  check_result_out(p.d, in);
  check_settings_out(p.d, p.s, in);
  check_setting_info(in);
  SteadyResultQM r{};
  r.size = sizeof r;
  QM_FUZZ_CHECK(steadyDetectorResult(p.d, nullptr) == QM_STEADY_E_DETECTOR);
  QM_FUZZ_CHECK(steadyDetectorResult(nullptr, &r) == QM_STEADY_E_DETECTOR);
  unsigned char byte = kGuard;
  QM_FUZZ_CHECK(steadyDetectorFrame(nullptr, nullptr, 0, &byte, 1) == QM_STEADY_E_DETECTOR);
  QM_FUZZ_CHECK(steadyDetectorFrame(p.d, nullptr, 0, &byte, 1) == QM_FRAME_E_RECORD);
  QM_FUZZ_CHECK(byte == kGuard);
  QM_FUZZ_CHECK(same_result(before, result_of(p.d)));
}

}  // namespace

QM_FUZZ_ENTRY(steady) {
  Input in(data, size);
  Pair p;
  int64_t clock = int64_t(in.u8()) * 16;
  create(p, in);
  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    const uint8_t what = in.u8();
    if (!p.d || what >= 250) {
      create(p, in);
    } else if (what < 236) {
      run_frame(p, in, clock);
    } else if (what < 244) {
      run_refusals(p, in);
    } else {
      steadyDetectorReset(p.d);
      steadyDetectorReset(p.twin);
      const SteadyResultQM r = result_of(p.d);
      QM_FUZZ_CHECK(r.state == 0 && r.sent == 0 && r.lastSendMs == INT64_MIN);
    }
  }
  steadyDetectorFree(nullptr);
  return 0;
}
