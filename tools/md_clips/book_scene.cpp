/*
 * Paints a desk, an open book and a tablet's dark body into a float texture, then answers colour
 * queries by blending its texels. Layout and Look come first, drawn from a seed; the constructor
 * runs painted() over the texture, and set_page() later overwrites one page through the same
 * page_rgb(), so blank and printed paper share their shading. For a sliding book, book_place()
 * maps a world point to a book point, and sample_slid() reads the book at one and the desk at the
 * other. The tablet's moving picture stays out of the texture: screen_rgb() computes it per call.
 */
#include "book_scene.h"

#include <algorithm>

#include "clip_math.h"

namespace qm_clips {

// The page height is fixed first, since the width and the top row follow from it. At 640x480
// without a tablet the height is int(355.2 + 0.5) = 355, the width int(274.3 + 0.5) = 274, and the
// gutter lies within 8 pixels of 320.
Layout make_layout(int width, int height, bool screen, uint32_t seed, double margin) {
  Layout l;
  l.width = width;
  l.height = height;
  l.scale = width / 640.0;
  l.margin = margin * l.scale;
  l.screen = screen;
  l.page_h = int(height * (screen ? 0.72 : 0.74) + 0.5);
  l.page_w = int(l.page_h * 612.0 / 792.0 + 0.5);
  l.top = (height - l.page_h) / 2 + int(draw(seed, 1, 0, -6, 6) * l.scale);
  if (screen) {
    // At 1280x720 the pages are 400 wide, so the left one starts at 64, the gutter lies at 464 and
    // the right one ends at 864, short of the tablet at 908.8.
    l.gutter = int(width * 0.05) + l.page_w;
    l.screen_x0 = width * 0.71;
    l.screen_x1 = width * 0.96;
    l.screen_y0 = height * 0.32;
    l.screen_y1 = l.screen_y0 + (l.screen_x1 - l.screen_x0) * 0.625;
  } else {
    l.gutter = width / 2 + int(draw(seed, 2, 0, -8, 8) * l.scale);
  }
  return l;
}

Look make_look(Desk desk, uint32_t seed) {
  Look k;
  k.desk = desk;
  static const Rgb kCloths[] = {{48, 68, 118}, {58, 96, 64}, {120, 44, 52}, {92, 80, 110}};
  static const Rgb kCovers[] = {{96, 28, 30}, {30, 40, 78}, {36, 34, 32}, {40, 70, 52}};
  // The modulus is the table's length, so a colour added to a table needs it changed too.
  k.cloth = kCloths[mix(seed, 11) % 4];
  k.cover = kCovers[mix(seed, 12) % 4];
  k.lamp_x = draw(seed, 13, 0, 0.2, 0.8);
  k.lamp_y = draw(seed, 14, 0, 0.0, 0.5);
  return k;
}

// Adds up the shifts and turns of the slides begun before t, so their order in the list does not
// matter, then builds the inverse of that motion. Without a turn it just subtracts the shift: e =
// -dx, f = -dy.
View book_place(const std::vector<BookSlide>& slides, const Layout& layout, double t) {
  double dx = 0, dy = 0, angle = 0;
  for (const BookSlide& b : slides) {
    // A slide still to come would give a negative r and push the book backwards.
    if (t <= b.time) continue;
    // Friction: fast at first, slowing to a stop.
    const double r = std::min(1.0, (t - b.time) / b.duration);
    // Half way through, r = 0.5 gives q = 0.75; the speed falls to zero at r = 1, so the book
    // stops without a jerk.
    const double q = 1 - (1 - r) * (1 - r);
    dx += b.dx * layout.scale * q;
    dy += b.dy * layout.scale * q;
    angle += b.angle * kPi / 180 * q;
  }
  // book = R(-angle) (world - middle - shift) + middle
  const double c = dcos(angle), s = dsin(angle);
  const double mx = layout.gutter, my = layout.top + 0.5 * layout.page_h;
  View v;
  v.a = c;
  v.b = s;
  v.c = -s;
  v.d = c;
  v.e = mx - c * (mx + dx) - s * (my + dy);
  v.f = my + s * (mx + dx) - c * (my + dy);
  return v;
}

BookScene::BookScene(const Layout& layout, const Look& look, uint32_t seed, bool desk_layer)
    : layout_(layout), look_(look), seed_(seed) {
  const Layout& l = layout_;
  tw_ = int(2 * (l.width + 2 * l.margin)) + 2;
  th_ = int(2 * (l.height + 2 * l.margin)) + 2;
  tex_.resize(size_t(tw_) * size_t(th_) * 3);
  if (desk_layer) desk_.resize(tex_.size());
  for (int j = 0; j < th_; ++j) {
    // texel() and set_page() rely on this same mapping between texels and world points; the three
    // must change together.
    const double y = j * 0.5 - l.margin;
    for (int i = 0; i < tw_; ++i) {
      const double x = i * 0.5 - l.margin;
      put(&tex_, i, j, painted(x, y, false));
      if (desk_layer) put(&desk_, i, j, painted(x, y, true));
    }
  }
}

// Tests nested rectangles from the inside out: pages, leaf edges, cover board, desk. The order
// matters, because a point on a page lies within the outer ones too.
Rgb BookScene::painted(double x, double y, bool desk_alone) const {
  const Layout& l = layout_;
  const double s = l.scale;
  const double left = l.gutter - l.page_w, right = l.gutter + l.page_w;
  const double top = l.top, bottom = l.top + l.page_h;
  const double stack = 0.012 * l.page_h, board = 0.024 * l.page_h;
  Rgb c;
  // Distance outside the cover board (0 inside it).
  const double dx = std::max({left - board - x, x - right - board, 0.0});
  const double dy = std::max({top - board - y, y - bottom - board, 0.0});
  const bool on_board = dx == 0 && dy == 0;
  if (desk_alone) {
    // The contact shadow is left out here because sample_slid() multiplies it in around the moved
    // book.
    c = desk_rgb(x, y) * light(x, y);
  } else if (x >= left && x < right && y >= top && y < bottom) {
    c = page_rgb(1.0, x < l.gutter ? l.gutter - x : x - l.gutter, x, y);
  } else if (x >= left - stack && x < right + stack && y >= top - stack * 0.3 &&
             y < bottom + stack) {
    // The edges of the stacked leaves: fine lines, paper grey.
    const double d = std::max({left - x, x - right, y - bottom, 0.0});
    const double lines = 0.82 + 0.1 * dsin(d / s * 2 * kPi / 1.4);
    c = look_.paper * (lines * light(x, y));
  } else if (on_board) {
    const double edge =
        std::min({x - (left - board), right + board - x, y - (top - board), bottom + board - y});
    c = look_.cover * ((0.8 + 0.2 * smoothstep(0, 3 * s, edge)) * light(x, y));
  } else {
    // The desk, darker in the book's contact shadow.
    const double d = dx > dy ? dx : dy;
    // The factor runs from 0.65 against the board to 1 at 8 scaled pixels. contact_shadow()
    // repeats the formula; if the two differed, the shadow would change between sample() and
    // sample_slid().
    c = desk_rgb(x, y) * (light(x, y) * (1 - 0.35 * smoothstep(8 * s, 0, d)));
  }
  // Tested last and for both layers, so the tablet covers whatever was chosen above and stays put
  // when the book slides.
  if (l.screen) {
    const double bezel = 8 * s;
    if (x >= l.screen_x0 - bezel && x < l.screen_x1 + bezel && y >= l.screen_y0 - bezel &&
        y < l.screen_y1 + bezel) {
      c = Rgb{20, 20, 22} * light(x, y);
    }
  }
  return c;
}

double BookScene::contact_shadow(double bx, double by) const {
  const Layout& l = layout_;
  const double board = 0.024 * l.page_h;
  const double dx =
      std::max({l.gutter - l.page_w - board - bx, bx - l.gutter - l.page_w - board, 0.0});
  const double dy = std::max({l.top - board - by, by - l.top - l.page_h - board, 0.0});
  return 1 - 0.35 * smoothstep(8 * l.scale, 0, dx > dy ? dx : dy);
}

void BookScene::put(std::vector<float>* tex, int i, int j, Rgb c) {
  float* t = &(*tex)[(size_t(j) * size_t(tw_) + size_t(i)) * 3];
  t[0] = float(c.r);
  t[1] = float(c.g);
  t[2] = float(c.b);
}

void BookScene::set_page(int side, const Grey& print) {
  const Layout& l = layout_;
  const int x0 = side == 0 ? l.gutter - l.page_w : l.gutter;
  const int i0 = int((x0 + l.margin) * 2 + 0.5), j0 = int((l.top + l.margin) * 2 + 0.5);
  for (int b = 0; b < 2 * l.page_h; ++b) {
    const double y = (j0 + b) * 0.5 - l.margin;
    for (int a = 0; a < 2 * l.page_w; ++a) {
      const double x = (i0 + a) * 0.5 - l.margin;
      const double u = side == 0 ? l.gutter - x : x - l.gutter;
      // A print smaller than the page repeats its last column and row; it must hold at least one
      // pixel.
      const int pa = std::min(a, print.w - 1), pb = std::min(b, print.h - 1);
      put(&tex_, i0 + a, j0 + b, page_rgb(print.at(pa, pb), u, x, y));
    }
  }
}

Rgb BookScene::sample(double x, double y) const { return texel(tex_, x, y); }

Rgb BookScene::sample_slid(double x, double y, double bx, double by) const {
  const Layout& l = layout_;
  const double board = 0.024 * l.page_h;
  const bool on_book = bx >= l.gutter - l.page_w - board && bx < l.gutter + l.page_w + board &&
                       by >= l.top - board && by < l.top + l.page_h + board;
  // The book keeps its print but not its light: the lamp stays.
  if (on_book) return texel(tex_, bx, by) * (light(x, y) / light(bx, by));
  return texel(desk_, x, y) * contact_shadow(bx, by);
}

bool BookScene::on_page(double bx, double by) const {
  const Layout& l = layout_;
  return bx >= l.gutter - l.page_w && bx < l.gutter + l.page_w && by >= l.top &&
         by < l.top + l.page_h;
}

// Blends the four texels around the point: x = 10.25 with a margin of 32 gives fx = 84.5, half of
// column 84 and half of column 85.
Rgb BookScene::texel(const std::vector<float>& tex, double x, double y) const {
  double fx = (x + layout_.margin) * 2, fy = (y + layout_.margin) * 2;
  // The bound leaves room for the neighbours at i + 1 and j + 1. Points beyond the texture take
  // the colour at its edge.
  fx = clampd(fx, 0, tw_ - 2.001);
  fy = clampd(fy, 0, th_ - 2.001);
  const int i = int(fx), j = int(fy);
  const double tx = fx - i, ty = fy - j;
  const float* a = &tex[(size_t(j) * size_t(tw_) + size_t(i)) * 3];
  const float* c = a + size_t(tw_) * 3;
  const double w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
  return {w00 * a[0] + w10 * a[3] + w01 * c[0] + w11 * c[3],
          w00 * a[1] + w10 * a[4] + w01 * c[1] + w11 * c[4],
          w00 * a[2] + w10 * a[5] + w01 * c[2] + w11 * c[5]};
}

Rgb BookScene::page_rgb(double p, double u, double x, double y) const {
  const double w = layout_.page_w;
  // Darker where the page curves down into the gutter, a little at its edge.
  const double shade =
      (0.58 + 0.42 * smoothstep(0, 0.09 * w, u)) * (1 - 0.06 * smoothstep(0.97 * w, w, u));
  return look_.paper * (p * shade * light(x, y));
}

// With the lamp at (0.5, 0.25), the frame's bottom right corner gets 1 - 0.18 * 0.25 - 0.14 *
// 0.5625, about 0.876.
double BookScene::light(double x, double y) const {
  const double dx = x / layout_.width - look_.lamp_x, dy = y / layout_.height - look_.lamp_y;
  return 1 - 0.18 * dx * dx - 0.14 * dy * dy;
}

// Dividing by the scale first keeps the pattern the same size relative to the frame at any
// resolution.
Rgb BookScene::desk_rgb(double x, double y) const {
  const double s = layout_.scale;
  x /= s;
  y /= s;
  switch (look_.desk) {
    case Desk::kWood: {
      // Planks along x; grain in stripes a few pixels apart that wander; the
      // colour lies where skin does in chroma.
      const double g = y * 0.2 + 4.0 * value_noise(x * 0.006, y * 0.02, seed_) +
                       0.7 * value_noise(x * 0.03, y * 0.25, seed_ + 1);
      const double ring = 0.5 + 0.5 * dsin(g * kPi);
      const double fibre = value_noise(x * 0.08, y * 1.2, seed_ + 2);
      Rgb c = mix_rgb(Rgb{204, 150, 112}, Rgb{152, 98, 64}, 0.5 * ring + 0.3 * fibre);
      double plank = y / 110.0;
      // Keeps the fraction within the plank. The cast truncates towards zero, so negative values,
      // found in the margin above the frame, are lowered by one first: -0.3 becomes 0.7.
      plank -= double(int64_t(plank < 0 ? plank - 1 : plank));
      return c * (1 - 0.35 * smoothstep(2.0 / 110, 0, plank));
    }
    case Desk::kGrey:
      return Rgb{132, 132, 129} * (1 + 0.06 * (value_noise(x * 0.6, y * 0.6, seed_) - 0.5) +
                                   0.1 * (value_noise(x * 0.015, y * 0.015, seed_ + 1) - 0.5));
    case Desk::kCloth:
      break;
  }
  // A woven cloth, threads 3.5 pixels apart, in soft folds.
  const double weave = dsin(x * 2 * kPi / 3.5) * dsin(y * 2 * kPi / 3.5);
  const double fold = value_noise(x * 0.012, y * 0.02, seed_ + 3) - 0.5;
  return look_.cloth * (1 + 0.07 * weave + 0.25 * fold);
}

// Ask this before screen_rgb(), which divides by the screen's width and height; both are zero
// without a tablet.
bool BookScene::in_screen(double x, double y) const {
  const Layout& l = layout_;
  return l.screen && x >= l.screen_x0 && x < l.screen_x1 && y >= l.screen_y0 && y < l.screen_y1;
}

Rgb BookScene::screen_rgb(double x, double y, double t) const {
  const Layout& l = layout_;
  const double a = (x - l.screen_x0) / (l.screen_x1 - l.screen_x0);
  const double b = (y - l.screen_y0) / (l.screen_y1 - l.screen_y0);
  // A 25 fps video, a cut every 2.2 s: a graded background that pans, a
  // bright shape moving across it, and subtitles that come and go.
  const int frame = int(t * 25);
  const uint32_t shot = uint32_t(frame / 55);
  const Rgb c1{draw(seed_, shot, 1, 20, 200), draw(seed_, shot, 2, 20, 200),
               draw(seed_, shot, 3, 20, 200)};
  const Rgb c2{draw(seed_, shot, 4, 10, 120), draw(seed_, shot, 5, 10, 120),
               draw(seed_, shot, 6, 10, 120)};
  Rgb c = mix_rgb(c1, c2, clampd(b + 0.3 * dsin(2 * kPi * (a + frame * 0.01)), 0, 1));
  const double bx = 0.5 + 0.35 * dsin(frame * 0.09 + shot), by = 0.45 + 0.3 * dcos(frame * 0.13);
  // 2.56 is 1.6 squared, the screen's aspect ratio, which makes the shape round in world pixels.
  const double d2 = (a - bx) * (a - bx) * 2.56 + (b - by) * (b - by);
  c = mix_rgb(c, Rgb{235, 225, 190}, smoothstep(0.02, 0.012, d2));
  // Subtitles show for 40 frames, then vanish for 40. The line is cut into cells a fortieth of the
  // screen wide, and cells whose hash divides by 5 stay empty, like gaps between words.
  if ((frame / 40) % 2 == 0 && b > 0.84 && b < 0.9 && a > 0.2 && a < 0.8 &&
      mix(uint32_t(a * 40), shot, uint32_t(frame / 40)) % 5 != 0)
    c = Rgb{230, 230, 230};
  return c;
}

}  // namespace qm_clips
