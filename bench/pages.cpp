// Pages of print for the steady detector's benchmarks.
#include "pages.h"

#include <algorithm>

namespace qmbench {

uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Lines of words whose glyphs are hashed strokes (a stem and some of three
// bars), margins, short last lines; the paper's grain is fixed, the same in
// every frame of the page.
Page make_page(const Size& s, uint32_t seed) {
  Page p;
  p.w = s.w;
  p.h = s.h;
  p.y.resize(size_t(s.w) * s.h);
  p.vu.resize(size_t(s.w) * s.h / 2);
  // Each page its own type size, margins and paragraphs.
  const int line = std::max(8, s.h * int(24 + mix(seed, 1) % 16) / 1000);  // line pitch
  const int glyphH = line * 3 / 5;
  const int glyphW = std::max(4, line / 2);
  const int left = s.w * int(6 + mix(seed, 2) % 8) / 100, right = s.w - s.w * 8 / 100;
  const int top = s.h * int(5 + mix(seed, 3) % 8) / 100, bottom = s.h - s.h / 12;
  for (int yy = 0; yy < s.h; ++yy) {
    const int l = (yy - top) / line, dy = (yy - top) % line;
    const uint32_t lh = mix(seed, uint32_t(l), 7);
    const bool blank = lh % 7 == 0;                   // between paragraphs
    const int indent = lh % 7 == 1 ? 4 * glyphW : 0;  // a paragraph's first line
    const int end = lh % 5 == 0 ? right - int(lh >> 8) % (s.w / 2) : right;  // its last
    const bool textRow = yy >= top && yy < bottom && dy < glyphH && !blank;
    for (int x = 0; x < s.w; ++x) {
      const int dx2 = 2 * x - s.w, dy2 = 2 * yy - s.h;
      const int64_t r2 = int64_t(dx2) * dx2 + int64_t(dy2) * dy2;
      const int64_t rmax = int64_t(s.w) * s.w + int64_t(s.h) * s.h;
      int v = 214 - int(24 * r2 / rmax) + int(mix(uint32_t(x), uint32_t(yy), seed) % 7) - 3;
      if (textRow && x >= left + indent && x < end) {
        const int c = (x - left) / glyphW, px = (x - left) % glyphW;
        const uint32_t g = mix(seed, uint32_t(l), uint32_t(c));
        const bool space = g % 6 == 0;
        const bool stem = px < std::max(1, glyphW / 4) && (g & 8);
        const int bar = dy * 3 / std::max(1, glyphH);  // 0 top, 1 middle, 2 bottom
        const bool bars = px < glyphW * 4 / 5 && ((g >> (4 + bar)) & 1) &&
                          dy % std::max(1, glyphH / 3) < std::max(1, glyphH / 8);
        if (!space && (stem || bars)) v = 48 + int(g >> 24) % 16;
      }
      p.y[size_t(yy) * s.w + x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
  }
  for (size_t i = 0; i < p.vu.size(); i += 2) {
    p.vu[i] = 131;      // V
    p.vu[i + 1] = 125;  // U
  }
  return p;
}

Page shadowed(Page p) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w * 9 / 20 + (p.h - y) * p.w / (4 * p.h); ++x) {
      unsigned char& v = p.y[size_t(y) * p.w + x];
      v = static_cast<unsigned char>(v * (96 + 64 * x / p.w) / 256);
    }
  return p;
}

}  // namespace qmbench
