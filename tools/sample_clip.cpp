// Synthesis of the sample clip. Each pixel's colour is a pure function of
// its position and the frame number, drawn in full-range YUV.
#include "sample_clip.h"

#include <algorithm>
#include <string>

namespace qm_tools {
namespace {

struct Yuv {
  int y, u, v;
};

constexpr Yuv kDesk{70, 118, 150};
constexpr Yuv kPaper{225, 126, 130};
constexpr Yuv kInk{45, 128, 128};
constexpr Yuv kSkin{160, 108, 158};
constexpr Yuv kFlap{200, 124, 132};

// The page on the desk.
constexpr int kPageLeft = 24, kPageRight = 296, kPageTop = 8, kPageBottom = 232;

uint32_t hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

bool on_page(int x, int y) {
  return x >= kPageLeft && x < kPageRight && y >= kPageTop && y < kPageBottom;
}

// Lines of words, 14 px apart; each word a run of letter strokes. The seed
// makes two different pages.
bool is_ink(int x, int y, uint32_t seed) {
  const int line = (y - 22) / 14;
  if (y < 22 || (y - 22) % 14 >= 6 || y >= 222) return false;
  int start = 40;
  for (uint32_t word = 0; start < 280; ++word) {
    const int length = 8 + int(hash(seed, uint32_t(line), word) % 33);
    if (x >= start && x < std::min(start + length, 280)) return (x - start) % 5 != 4;
    start += length + 7;
  }
  return false;
}

Yuv page_colour(int x, int y, uint32_t seed) {
  if (seed == 2 && x >= 56 && x < 150 && y >= 28 && y < 92) {
    return {110 + (x - 56) + (y - 28) / 2, 150, 110};  // page 2 has a picture
  }
  return is_ink(x, y, seed) ? kInk : kPaper;
}

// Tip of the hand's fingers, frames 10 to 18; no hand otherwise.
int hand_tip(int frame) {
  static const int kTips[] = {50, 100, 150, 190, 215, 180, 130, 80, 30};
  return frame >= 10 && frame <= 18 ? kTips[frame - 10] : -1000;
}

// A forearm from the left edge, a palm and four fingers reaching to tip.
bool is_hand(int x, int y, int tip) {
  if (tip < -500 || x >= tip) return false;
  const int palm_x = tip - 70;
  if (x < palm_x && y >= 150 && y < 205) return true;  // forearm
  const int dx = x - palm_x, dy = y - 168;
  if (dx * dx * 36 * 36 + dy * dy * 42 * 42 <= 42 * 42 * 36 * 36) return true;  // palm
  static const int kFingerTop[] = {136, 148, 160, 172};
  static const int kFingerShort[] = {6, 0, 4, 16};
  for (int i = 0; i < 4; ++i) {
    if (y >= kFingerTop[i] && y < kFingerTop[i] + 9 && x >= palm_x && x < tip - kFingerShort[i])
      return true;
  }
  return false;
}

// The page turn, frames 40 to 48: the turning leaf's edge moves right to
// left; the old page lies left of it, the new page right of its 60 px leaf.
Yuv turning_page(int x, int y, int frame) {
  const int edge = 272 - 32 * (frame - 39);
  if (x < edge - 8) return page_colour(x, y, 1);
  if (x < edge) {  // the leaf's shadow on the old page
    const Yuv c = page_colour(x, y, 1);
    return {c.y * 3 / 5, c.u, c.v};
  }
  if (x < edge + 60) return {kFlap.y - (x - edge) / 2, kFlap.u, kFlap.v};
  return page_colour(x, y, 2);
}

Yuv scene(int x, int y, int frame) {
  if (is_hand(x, y, hand_tip(frame))) return {kSkin.y - (y - 150) / 4, kSkin.u, kSkin.v};
  if (!on_page(x, y)) return {kDesk.y + (y * 7 + x / 16) % 11, kDesk.u, kDesk.v};
  if (frame < 40) return page_colour(x, y, 1);
  if (frame < 49) return turning_page(x, y, frame);
  return page_colour(x, y, 2);
}

uint8_t clamp_byte(int v) { return uint8_t(std::min(255, std::max(0, v))); }

// One frame as I420 planes: luma with a little sensor noise, chroma sampled
// at the top-left pixel of each 2x2 block.
void draw_frame(int frame, std::vector<uint8_t>* out) {
  const int w = kSampleWidth, h = kSampleHeight, cw = w / 2, ch = h / 2;
  const size_t base = out->size();
  out->resize(base + size_t(w * h + 2 * cw * ch));
  uint8_t* luma = out->data() + base;
  uint8_t* u = luma + w * h;
  uint8_t* v = u + cw * ch;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int noise = int(hash(uint32_t(x), uint32_t(y), uint32_t(frame)) % 11) - 5;
      luma[y * w + x] = clamp_byte(scene(x, y, frame).y + noise);
    }
  }
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      const Yuv c = scene(2 * x, 2 * y, frame);
      u[y * cw + x] = clamp_byte(c.u);
      v[y * cw + x] = clamp_byte(c.v);
    }
  }
}

void append(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> sample_clip_y4m() {
  std::vector<uint8_t> out;
  append(&out, "YUV4MPEG2 W" + std::to_string(kSampleWidth) + " H" + std::to_string(kSampleHeight) +
                   " F" + std::to_string(kSampleFps) + ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n");
  for (int frame = 0; frame < kSampleFrames; ++frame) {
    append(&out, "FRAME\n");
    draw_frame(frame, &out);
  }
  return out;
}

}  // namespace qm_tools
