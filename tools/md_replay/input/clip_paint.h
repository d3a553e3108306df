// What the bundled clips are painted with: full-range YUV colours, the desk,
// printed pages, a hand, a turning leaf, and frames as the I420 planes of a
// Y4M stream. Every colour is a pure function of position (and a seed), so
// every build paints the same bytes.
#ifndef QM_TOOLS_INPUT_CLIP_PAINT_H_
#define QM_TOOLS_INPUT_CLIP_PAINT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qm_tools {
namespace paint {

struct Yuv {
  int y, u, v;
};

constexpr Yuv kDesk{70, 118, 150};
constexpr Yuv kPaper{225, 126, 130};
constexpr Yuv kInk{45, 128, 128};
constexpr Yuv kSkin{160, 108, 158};
constexpr Yuv kFlap{200, 124, 132};

// The page on the desk, in a 320x240 frame.
constexpr int kPageLeft = 24, kPageRight = 296, kPageTop = 8, kPageBottom = 232;

// No hand in view: a tip far off the frame.
constexpr int kNoHand = -1000;

uint32_t hash(uint32_t a, uint32_t b, uint32_t c);
uint8_t clamp_byte(int v);

bool on_page(int x, int y);
Yuv desk_colour(int x, int y);
// Page seed's print: lines of words; page 2 also has a picture.
Yuv page_colour(int x, int y, uint32_t seed);

// A forearm from the left edge, a palm and four fingers reaching to tip at
// rows 136 to 205, shifted down by dy; false everywhere for kNoHand.
bool is_hand(int x, int y, int tip, int dy = 0);
Yuv hand_colour(int y);

// A leaf turning right to left with its edge at edge: the old page left of
// it (in the leaf's shadow for the last 8 pixels), the leaf's 60 pixels,
// the new page right of them.
Yuv turning_page(int x, int y, int edge, uint32_t old_seed, uint32_t new_seed);

// "YUV4MPEG2 W.. H.. F..:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n"
void append_y4m_header(std::vector<uint8_t>* out, int width, int height, int fps);

// Appends "FRAME\n" and one frame as I420 planes: scene(x, y) for every
// pixel, its luma plus noise(x, y); chroma sampled at the top-left pixel of
// each 2x2 block.
template <typename Scene, typename Noise>
void append_y4m_frame(std::vector<uint8_t>* out, int w, int h, Scene scene, Noise noise) {
  static const char kMarker[] = "FRAME\n";
  out->insert(out->end(), kMarker, kMarker + 6);
  const int cw = w / 2, ch = h / 2;
  const size_t base = out->size();
  out->resize(base + size_t(w * h + 2 * cw * ch));
  uint8_t* luma = out->data() + base;
  uint8_t* u = luma + w * h;
  uint8_t* v = u + cw * ch;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) luma[y * w + x] = clamp_byte(scene(x, y).y + noise(x, y));
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      const Yuv c = scene(2 * x, 2 * y);
      u[y * cw + x] = clamp_byte(c.u);
      v[y * cw + x] = clamp_byte(c.v);
    }
  }
}

}  // namespace paint
}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_CLIP_PAINT_H_
