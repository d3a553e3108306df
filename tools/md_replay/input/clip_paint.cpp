/*
 * Paints by integer arithmetic alone, turning a pixel's position, and a seed for print, into a
 * colour or a yes or no. turning_page chooses between two seeds of page_colour, which asks is_ink,
 * which draws its word lengths from hash; a change to hash therefore changes the printed pages.
 */
#include "input/clip_paint.h"

#include <algorithm>

namespace qm_tools {
namespace paint {
namespace {

// Lines of words, 14 px apart; each word a run of letter strokes. The seed
// makes different pages.
bool is_ink(int x, int y, uint32_t seed) {
  const int line = (y - 22) / 14;
  if (y < 22 || (y - 22) % 14 >= 6 || y >= 222) return false;
  int start = 40;
  for (uint32_t word = 0; start < 280; ++word) {
    // Words are 8 to 40 pixels long with 7-pixel gaps, cut off at column 280. Each fifth column of
    // a word stays blank to part the strokes: in the first word, x = 44 is paper.
    const int length = 8 + int(hash(seed, uint32_t(line), word) % 33);
    if (x >= start && x < std::min(start + length, 280)) return (x - start) % 5 != 4;
    start += length + 7;
  }
  return false;
}

}  // namespace

uint32_t hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

uint8_t clamp_byte(int v) { return uint8_t(std::min(255, std::max(0, v))); }

bool on_page(int x, int y) {
  return x >= kPageLeft && x < kPageRight && y >= kPageTop && y < kPageBottom;
}

Yuv desk_colour(int x, int y) { return {kDesk.y + (y * 7 + x / 16) % 11, kDesk.u, kDesk.v}; }

Yuv page_colour(int x, int y, uint32_t seed) {
  if (seed == 2 && x >= 56 && x < 150 && y >= 28 && y < 92) {
    // Luma climbs from 110 at the top left to 110 + 93 + 31 = 234 at (149, 91), within a byte.
    return {110 + (x - 56) + (y - 28) / 2, 150, 110};  // page 2 has a picture
  }
  return is_ink(x, y, seed) ? kInk : kPaper;
}

bool is_hand(int x, int y, int tip, int dy) {
  if (tip < -500 || x >= tip) return false;
  y -= dy;
  const int palm_x = tip - 70;
  if (x < palm_x && y >= 150 && y < 205) return true;  // forearm
  const int px = x - palm_x, py = y - 168;
  // The ellipse (px/42)^2 + (py/36)^2 <= 1, multiplied out to stay exact in integers.
  if (px * px * 36 * 36 + py * py * 42 * 42 <= 42 * 42 * 36 * 36) return true;  // palm
  static const int kFingerTop[] = {136, 148, 160, 172};
  static const int kFingerShort[] = {6, 0, 4, 16};
  for (int i = 0; i < 4; ++i) {
    if (y >= kFingerTop[i] && y < kFingerTop[i] + 9 && x >= palm_x && x < tip - kFingerShort[i])
      return true;
  }
  return false;
}

Yuv hand_colour(int y) { return {kSkin.y - (y - 150) / 4, kSkin.u, kSkin.v}; }

Yuv turning_page(int x, int y, int edge, uint32_t old_seed, uint32_t new_seed) {
  // An edge far right of the frame makes this branch take every pixel, and one far left leaves
  // only the new page.
  if (x < edge - 8) return page_colour(x, y, old_seed);
  if (x < edge) {  // the leaf's shadow on the old page
    const Yuv c = page_colour(x, y, old_seed);
    return {c.y * 3 / 5, c.u, c.v};
  }
  if (x < edge + 60) return {kFlap.y - (x - edge) / 2, kFlap.u, kFlap.v};
  return page_colour(x, y, new_seed);
}

void append_y4m_header(std::vector<uint8_t>* out, int width, int height, int fps) {
  const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                             " F" + std::to_string(fps) + ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  out->insert(out->end(), header.begin(), header.end());
}

}  // namespace paint
}  // namespace qm_tools
