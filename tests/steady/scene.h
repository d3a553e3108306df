// Small scenes for the steady detector's tests: a printed page seen from
// above, painted as an NV21 frame, with what a phone's camera adds to it (a
// shift, a light change, rolling flicker bands, a shadow, noise, a hand).
// Every pixel is a pure function of its position and the shot, so each test
// paints the same bytes everywhere.
#ifndef QM_TESTS_STEADY_SCENE_H_
#define QM_TESTS_STEADY_SCENE_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "motion_detect_c.h"

namespace qm_test {

struct Shot {
  uint32_t page = 1;      // the print: lines of words drawn from this seed
  double dx = 0, dy = 0;  // where the camera sees it, pixels
  // The camera closer (scale above 1: the page larger) and turned by
  // degrees (the page seen turned the other way), about the frame's centre:
  // the page's point at p shows at centre + scale R(degrees) (p - d - centre).
  double scale = 1, degrees = 0;
  double gain = 1.0;        // exposure
  double flicker = 0;       // amplitude of rolling bands, share of the light
  double flickerPhase = 0;  // where the bands are, in periods
  int shadowX = -1;         // a soft shadow's centre column, -1 for none
  int noise = 0;            // amplitude of the sensor's noise, levels
  uint32_t noiseSeed = 0;
  // A skin-toned hand: a rectangle of the frame, none when empty.
  int handX0 = 0, handY0 = 0, handX1 = 0, handY1 = 0;
  bool greyCard = false;  // the page hidden under a plain grey sheet
  int soften = 0;         // the lens's blur: passes of [1 2 1] / 4 each way over the luma
  // The print right of the page's column 320 from another page (0: none): a
  // leaf that changes half the view.
  uint32_t rightPage = 0;
  // A skin-toned wooden desk left of the page's column deskX (0: none),
  // which moves with the page when the phone does.
  double deskX = 0;
  // The lens hunting: the print seen this many pixels about, a blur that
  // grows and fades smoothly as a lens runs through focus.
  double blur = 0;
  // A leaf's lifted edge: from column shadeX0 to the frame's right edge the
  // light grows to 1 + shade, as a curved leaf catches the lamp.
  int shadeX0 = -1;
  double shade = 0;
  int warm = 0;  // white balance: red difference up, blue difference down, levels
};

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Ink (1) or paper (0) at a point of the page: lines 9 px apart, 6 px of
// letters each, words of 2 to 8 letters 4 px wide; a margin of 20 px.
inline double ink(double x, double y, uint32_t page) {
  if (x < 20 || y < 16) return 0;
  const int line = int((y - 16) / 9);
  const double inLine = (y - 16) - line * 9;
  if (inLine >= 6) return 0;
  const int letter = int((x - 20) / 4);
  const double inLetter = (x - 20) - letter * 4;
  // Words: a letter is a gap when its hash says so.
  const uint32_t h = mix(page, uint32_t(line), uint32_t(letter));
  if (h % 6 == 0) return 0;
  if (inLetter >= 3) return 0;
  // Strokes of the letter: a few of its 3 x 6 dots.
  return (mix(h, uint32_t(inLetter), uint32_t(inLine)) & 3) != 0 ? 1 : 0;
}

// The page's point that pixel (x, y) of a width x height frame shows.
inline void page_point(const Shot& s, double x, double y, int width, int height, double* px,
                       double* py) {
  const double cx = 0.5 * width, cy = 0.5 * height, r = s.degrees * M_PI / 180;
  const double c = std::cos(r) / s.scale, n = std::sin(r) / s.scale;
  *px = cx + c * (x - cx) + n * (y - cy) + s.dx;
  *py = cy - n * (x - cx) + c * (y - cy) + s.dy;
}

// The print's level at a point of a width x height frame: two samples a
// pixel each way, anti-aliased as optics would.
inline double print_level(const Shot& s, double x, double y, int width, int height) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    double px, py;
    page_point(s, x + 0.25 + 0.5 * (k & 1), y + 0.25 + 0.5 * (k >> 1), width, height, &px, &py);
    sum += ink(px, py, s.rightPage && px >= 320 ? s.rightPage : s.page);
  }
  return 215 - 165 * sum / 4;
}

// Luma of the scene at pixel (x, y) of a width x height frame, before noise.
inline double scene_luma(const Shot& s, int x, int y, int width, int height) {
  double level;
  if (s.greyCard) {
    level = 120;
  } else if (s.blur > 0) {
    // Out of focus: the point and four about it, blur pixels away.
    level = (print_level(s, x, y, width, height) + print_level(s, x - s.blur, y, width, height) +
             print_level(s, x + s.blur, y, width, height) +
             print_level(s, x, y - s.blur, width, height) +
             print_level(s, x, y + s.blur, width, height)) /
            5;
  } else {
    level = print_level(s, x, y, width, height);
  }
  double light = s.gain;
  if (s.shadeX0 >= 0 && x >= s.shadeX0)
    light *= 1 + s.shade * (x - s.shadeX0) / double(width - s.shadeX0);
  if (s.flicker > 0)
    light *= 1 + s.flicker * std::sin(2 * M_PI * (3.0 * y / height + s.flickerPhase));
  if (s.shadowX >= 0) light *= 1 - 0.35 * std::exp(-std::pow((x - s.shadowX) / 80.0, 2));
  return level * light;
}

inline bool in_hand(const Shot& s, int x, int y) {
  return x >= s.handX0 && x < s.handX1 && y >= s.handY0 && y < s.handY1;
}

// Whether pixel (x, y) shows the desk.
inline bool on_desk(const Shot& s, int x, int y, int width, int height) {
  if (s.deskX <= 0) return false;
  double px, py;
  page_point(s, x + 0.5, y + 0.5, width, height, &px, &py);
  return px < s.deskX;
}

// The shot as an NV21 frame: width x height luma, then V,U pairs.
inline std::vector<uint8_t> paint_nv21(const Shot& s, int width, int height) {
  std::vector<uint8_t> f(size_t(width) * height * 3 / 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double v = in_hand(s, x, y) || on_desk(s, x, y, width, height)
                     ? 150 * s.gain
                     : scene_luma(s, x, y, width, height);
      if (s.noise)
        v += int(mix(s.noiseSeed, uint32_t(x), uint32_t(y)) % uint32_t(2 * s.noise + 1)) - s.noise;
      f[size_t(y) * width + x] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  for (int pass = 0; pass < s.soften; ++pass) {
    std::vector<uint8_t> across(f.begin(), f.begin() + size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* r = f.data() + size_t(y) * width;
        across[size_t(y) * width + x] =
            uint8_t((r[std::max(x - 1, 0)] + 2 * r[x] + r[std::min(x + 1, width - 1)] + 2) / 4);
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        auto at = [&](int yy) { return across[size_t(std::clamp(yy, 0, height - 1)) * width + x]; };
        f[size_t(y) * width + x] = uint8_t((at(y - 1) + 2 * at(y) + at(y + 1) + 2) / 4);
      }
  }
  uint8_t* vu = f.data() + size_t(width) * height;
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      const bool hand = in_hand(s, 2 * x, 2 * y) || on_desk(s, 2 * x, 2 * y, width, height);
      vu[size_t(y) * width + 2 * x] = uint8_t((hand ? 158 : 130) + s.warm);      // V (Cr)
      vu[size_t(y) * width + 2 * x + 1] = uint8_t((hand ? 110 : 126) - s.warm);  // U (Cb)
    }
  }
  return f;
}

// The frame as the camera-frame calls take it: packed NV21, code 106.
inline CameraFrameQM nv21_frame(const std::vector<uint8_t>& f, int width, int height) {
  CameraFrameQM frame = {};
  frame.width = width;
  frame.height = height;
  frame.format = QM_CV_YUV2GRAY_420;
  frame.planes[0] = {f.data(), f.size(), width, 1};
  return frame;
}

}  // namespace qm_test

#endif  // QM_TESTS_STEADY_SCENE_H_
