// The bridge's checks of Java arguments (bridge/md_args.h), and what they
// let through: a Java array of exactly arrayLength bytes, accepted for its
// claims, is driven through the frame road until it is sent, and the result
// length the bridge would copy out of it is read from it, so that any
// accepted claim that the array cannot back is caught.
#include "fuzz_input.h"
#include "md_args.h"
#include "motion_detect_c.h"

namespace {

using qmfuzz::Buffer;
using qmfuzz::Input;

using qmfuzz::kCodes;

// Two frames that move and then rest, with every threshold and wait at its
// extreme, so that the second is sent; the bridge then copies outLength bytes.
void send_through_road(Buffer& array, int w, int h, int ch, int code, int ocrFlag, int outLength) {
  MotionDetection md;
  initMotionDetection(&md, 0, 0, 0, 50, 0, 0, 0, 0);
  unsigned char* out = nullptr;
  for (int i = 0; i < 2 && !out; ++i) {
    if (array.size()) std::memset(array.data(), i ? 200 : 10, array.size());
    out = getMotionResultThreshold(&md, array.data(), w, h, ch, QM_IMAGE_TYPE(code), 100 * i,
                                   INT32_MAX, -1, ocrFlag);
  }
  if (out) {
    QM_FUZZ_CHECK(out == array.data());
    std::vector<unsigned char> copy(out, out + outLength);  // SetByteArrayRegion
  }
  cvFreeImageQM(md.frame1);
}

}  // namespace

QM_FUZZ_ENTRY(bridge_args) {
  Input in(data, size);
  while (!in.empty()) {
    const int64_t arrayLength = (in.u8() & 7) == 7 ? in.i64() : in.range(0, 40000);
    const int w = in.size(1, 200), h = in.size(1, 200), ch = in.size(0, 4);
    const uint8_t pick = in.u8();
    const int code = pick < 224 ? kCodes[pick % 7] : in.i32();
    const int ocrFlag = in.u8() % 3;

    const int outFull = md_out_length(w, h, ch, code, 1);
    const int outHalf = md_out_length(w, h, ch, code, 0);
    md_out_length(w, h, ch, code, ocrFlag);
    if (!md_frame_args_ok(arrayLength, w, h, ch, code)) continue;

    // Accepted: the array holds the frame, and both result lengths fit it.
    const int full = getOutImgSize(w, h, ch, QM_IMAGE_TYPE(code), 1);
    QM_FUZZ_CHECK(full >= 0 && full <= arrayLength);
    QM_FUZZ_CHECK(outFull >= 0 && outFull <= arrayLength);
    QM_FUZZ_CHECK(outHalf >= 0 && outHalf <= outFull);
    if (arrayLength > qmfuzz::kMaxBuffer) continue;
    Buffer array{size_t(arrayLength)};
    send_through_road(array, w, h, ch, code, ocrFlag, ocrFlag ? outFull : outHalf);
  }
  return 0;
}
