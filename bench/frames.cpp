/*
 * Builds repeatable benchmark input: the same format, size and phase give the same bytes on every
 * run, as the noise starts from a fixed state.
 */
#include "frames.h"

namespace qmbench {

const Size kSizes[3] = {{640, 480}, {1280, 720}, {1920, 1080}};

std::vector<unsigned char> make_frame(const Format& f, const Size& s, int phase) {
  std::vector<unsigned char> frame(frame_length(f, s.w, s.h));
  unsigned state = 12345;
  for (size_t i = 0; i < frame.size(); ++i) {
    state = state * 1103515245u + 12345u;
    const unsigned char texture = static_cast<unsigned char>((i / 7) * 31 + (state >> 24) % 16);
    // Phase 1 inverts one 4096-byte block in five: bytes 0 to 4095, then 20480 to 24575.
    frame[i] = phase && (i / 4096) % 5 == 0 ? static_cast<unsigned char>(255 - texture) : texture;
  }
  return frame;
}

std::string size_name(const Size& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

MotionDetection bench_record() {
  MotionDetection md;
  initMotionDetection(&md, 40, 200, 100, kDstHeight, kCropRate, 1000, 0, 0);
  md.lastTimer = 0;
  return md;
}

}  // namespace qmbench
