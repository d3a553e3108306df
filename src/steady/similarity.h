// Where a point of one view of the page lies in another: a similarity (a
// shift, a scale and a rotation) about the frame's centre, in frame pixels,
// and how the light differs between the two views (a gain).
#ifndef QM_STEADY_SIMILARITY_H_
#define QM_STEADY_SIMILARITY_H_

#include <cmath>

namespace qm {
namespace steady {

// A point (x, y) of the page's view, taken from the frame's centre (cx, cy),
// lies in the scene's view at centre + [a -b; b a] (x - cx, y - cy) + (tx, ty):
// a = scale cos(angle), b = scale sin(angle), the shift in pixels.
struct Similarity {
  double a = 1, b = 0, tx = 0, ty = 0;

  double scale() const { return std::hypot(a, b); }
  double degrees() const { return std::atan2(b, a) * 180 / M_PI; }
  // The point's place, both taken from the centre.
  void map(double x, double y, double* sx, double* sy) const {
    *sx = a * x - b * y + tx;
    *sy = b * x + a * y + ty;
  }
  // The similarity back from the scene to the page.
  Similarity inverse() const {
    const double n = a * a + b * b;
    Similarity r;
    r.a = a / n;
    r.b = -b / n;
    r.tx = -(r.a * tx - r.b * ty);
    r.ty = -(r.b * tx + r.a * ty);
    return r;
  }
  // This one after first (the point through first, then through this).
  Similarity after(const Similarity& first) const {
    Similarity r;
    r.a = a * first.a - b * first.b;
    r.b = a * first.b + b * first.a;
    r.tx = a * first.tx - b * first.ty + tx;
    r.ty = b * first.tx + a * first.ty + ty;
    return r;
  }
};

// The scene's light against the page's: scene = gain * page.
struct Light {
  double gain = 1;
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_SIMILARITY_H_
