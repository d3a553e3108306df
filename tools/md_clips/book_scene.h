// The scene under the camera, in world coordinates (pixels of the clip's
// frame when the camera sits still): a desk, an open book on it with two
// printed pages either side of the gutter, a lamp that lights it unevenly,
// and, in some clips, a tablet beside the book playing a video. The book
// may slide on the desk when someone knocks it, and glossy paper may show
// the lamp's highlight.
//
// Everything that stays put is painted once into a texture at twice the
// frame's resolution, and a page is repainted when a turn changes it; the
// camera samples the texture between texels, which stays sharp and free of
// shimmer because the texture is already softened by the lens.
#ifndef QM_TOOLS_CLIPS_BOOK_SCENE_H_
#define QM_TOOLS_CLIPS_BOOK_SCENE_H_

#include <cstdint>
#include <vector>

#include "clip_math.h"
#include "page_images.h"

namespace qm_clips {

struct Rgb {
  double r = 0, g = 0, b = 0;
};
inline Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb mix_rgb(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

enum class Desk { kWood, kGrey, kCloth };

// Where things lie, in world pixels.
struct Layout {
  int width = 0, height = 0;
  double scale = 1;   // width / 640: sizes given "at 640x480" are multiplied by it
  double margin = 0;  // how far beyond the frame the textures reach
  int gutter = 0;     // the gutter's x
  int top = 0;        // the pages' top row
  int page_w = 0, page_h = 0;
  bool screen = false;  // a tablet playing a video beside the book
  double screen_x0 = 0, screen_y0 = 0, screen_x1 = 0, screen_y1 = 0;
};

// The book fills most of a 4:3 frame; in a wide frame with a tablet it
// stands to the left, the tablet to its right. The pages have a letter
// page's proportions. The textures reach margin pixels at 640x480 beyond
// the frame, for a camera that shakes, or moves further away.
Layout make_layout(int width, int height, bool screen, uint32_t seed, double margin = 32);

// The book knocked on the desk: over duration seconds from time it slides by
// (dx, dy) pixels at 640x480 and turns by angle degrees about its middle,
// slowing as it goes, and stays there. The desk does not move.
struct BookSlide {
  double time = 0, duration = 0.25, dx = 0, dy = 0, angle = 0;
};
// The world -> book map at time t: where a world point lies on the book as
// it was painted (the identity before any slide).
View book_place(const std::vector<BookSlide>& slides, const Layout& layout, double t);

// Glossy paper under the lamp: a soft highlight of radius pixels at 640x480
// centred on world point (x, y) when the camera looks from its starting
// place, washing the print out by up to strength. It is the lamp mirrored in
// the page, so it moves with the phone, by half the view's shift.
struct Glare {
  double x = 0, y = 0, radius = 0, strength = 0;
  // The highlight's weight at world point (px, py) with the spot centred on
  // (cx, cy).
  double at(double px, double py, double cx, double cy, double scale) const {
    const double r = radius * scale;
    const double q = ((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (r * r);
    return q >= 1 ? 0.0 : strength * (1 - q) * (1 - q);
  }
};

struct Look {
  Desk desk = Desk::kWood;
  Rgb cloth;  // the cloth desk's colour
  Rgb paper{236, 231, 220};
  Rgb cover{96, 28, 30};
  double lamp_x = 0, lamp_y = 0;  // where the light is brightest
};
Look make_look(Desk desk, uint32_t seed);

class BookScene {
 public:
  // desk_layer: the desk painted once more without the book, for a book
  // that slides.
  BookScene(const Layout& layout, const Look& look, uint32_t seed, bool desk_layer = false);

  // Repaints a page (0 the left, 1 the right) with print at the page's size
  // at twice the frame's resolution (2 * page_w by 2 * page_h).
  void set_page(int side, const Grey& print);

  // The still scene at a world point.
  Rgb sample(double x, double y) const;
  // The same with the book moved: world point (x, y), the book's point
  // (bx, by) beneath it (book_place). Needs the desk layer.
  Rgb sample_slid(double x, double y, double bx, double by) const;
  // Whether a book point lies on one of the open pages.
  bool on_page(double bx, double by) const;
  // A page's colour for a print value p, u pixels from the gutter, at world
  // point (x, y): the paper, the ink, the page curving into the gutter, the
  // lamp. The turning leaf is coloured by it too.
  Rgb page_rgb(double p, double u, double x, double y) const;
  // The lamp's light at a world point, 1 at its brightest.
  double light(double x, double y) const;
  // The tablet's picture at a world point inside it, at time t.
  bool in_screen(double x, double y) const;
  Rgb screen_rgb(double x, double y, double t) const;

  const Layout& layout() const { return layout_; }

 private:
  Rgb desk_rgb(double x, double y) const;
  // The still scene at a world point as painted: the book or, beyond its
  // cover board, the desk in the book's contact shadow; or the desk alone.
  Rgb painted(double x, double y, bool desk_alone) const;
  // The desk's darkening in the book's contact shadow, at a book point.
  double contact_shadow(double bx, double by) const;
  void put(std::vector<float>* tex, int i, int j, Rgb c);
  Rgb texel(const std::vector<float>& tex, double x, double y) const;

  Layout layout_;
  Look look_;
  uint32_t seed_;
  int tw_ = 0, th_ = 0;  // texels
  std::vector<float>
      tex_;  // r, g, b per texel; texel (i, j) at world (i / 2 - margin, j / 2 - margin)
  std::vector<float> desk_;  // the desk alone, as tex_
};

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_BOOK_SCENE_H_
