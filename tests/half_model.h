// A byte-by-byte model of the half-size selections, for tests that hold the
// toolkit's halving (and the frame road's output) to it.
#ifndef QM_TEST_HALF_MODEL_H_
#define QM_TEST_HALF_MODEL_H_

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qmtest {

// Kinds: 1 and 3 are cvHalfRGB with that channel count, 420 cvHalfYUV420,
// 422 cvHalfYUV422. Returns the output bytes for an h x w frame at s. Widths
// of 4k + 1: the last 4:2:0 chroma pair takes neutral chroma and the last
// 4:2:2 group its own first pixel where the frame ends.
inline std::vector<unsigned char> half_model(int kind, const unsigned char* s, int64_t h,
                                             int64_t w) {
  std::vector<unsigned char> out;
  if (h < 1 || w < 1) return out;
  if (kind == 1 || kind == 3) {
    const int64_t ch = kind;
    for (int64_t i = 0; i < h / 2 && w >= 2; ++i)
      for (int64_t j = 0; j < w / 2; ++j)
        for (int64_t k = 0; k < ch; ++k) out.push_back(s[2 * i * w * ch + 2 * j * ch + k]);
  } else if (kind == 420) {
    const int64_t bytes = w * h * 3 / 2;
    for (int64_t y = 0; y < h; y += 2)
      for (int64_t x = 0; x < w; x += 2) out.push_back(s[y * w + x]);
    for (int64_t y = 0; y < h / 2; y += 2)
      for (int64_t x = 0; x < w; x += 4) {
        const int64_t at = w * h + y * w + x;
        out.push_back(s[at]);
        out.push_back(at + 1 < bytes ? s[at + 1] : 128);
      }
  } else {
    const int64_t bytes = 2 * w * h;
    for (int64_t y = 0; y < h; y += 2)
      for (int64_t x = 0; x < w; x += 4) {
        const int64_t at = y * 2 * w + 2 * x;
        const int64_t second = at + 4 <= bytes ? at + 2 : at;
        for (int64_t b : {at, at + 1, second, second + 1})
          if (int64_t(out.size()) < bytes) out.push_back(s[b]);
      }
  }
  return out;
}

// The kind of half_model that getOutImgData uses for a pixel-format code: 1
// for grey, 3 for BGR and RGB (three channels, whatever the frame claims),
// 420 and 422; 0 for a code without a layout.
inline int half_kind(int code) {
  switch (code) {
    case 0:
      return 1;
    case 6:
    case 7:
      return 3;
    case 106:
      return 420;
    case 123:
    case 124:
      return 422;
    default:
      return 0;
  }
}

// The frame as halving in place leaves it: the model's bytes from the first
// byte on, the frame's own bytes after them.
inline std::vector<unsigned char> half_model_in_place(int kind, std::vector<unsigned char> frame,
                                                      int64_t h, int64_t w) {
  const std::vector<unsigned char> half = half_model(kind, frame.data(), h, w);
  std::copy(half.begin(), half.end(), frame.begin());
  return frame;
}

}  // namespace qmtest

#endif  // QM_TEST_HALF_MODEL_H_
