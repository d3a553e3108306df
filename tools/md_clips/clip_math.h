// The arithmetic every clip is made of: integer hashes for noise, smooth
// value noise, and sine, cosine and exponential written out as plain double
// polynomials. Nothing here calls the C maths library or a standard random
// distribution, whose results may differ between library versions, so every
// build on x86 writes the same clip bytes.
#ifndef QM_TOOLS_CLIPS_CLIP_MATH_H_
#define QM_TOOLS_CLIPS_CLIP_MATH_H_

#include <cstdint>

namespace qm_clips {

constexpr double kPi = 3.14159265358979323846;

// A well-mixed 32-bit value of up to four inputs.
uint32_t mix(uint32_t a, uint32_t b, uint32_t c = 0, uint32_t d = 0);
// A cheaper mix of one input, for a value per pixel.
inline uint32_t quick_hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}
// [0, 1) from a hash.
inline double unit(uint32_t h) { return double(h >> 8) * (1.0 / 16777216.0); }
// A value in [lo, hi) drawn by the hash of (seed, a, b).
double draw(uint32_t seed, uint32_t a, uint32_t b, double lo, double hi);
// About N(0, 1): four 16-bit uniforms from two hashes, summed and scaled
// (Irwin-Hall), so the tails end at +-3.46.
double gauss(uint32_t h1, uint32_t h2);

double dsin(double x);
double dcos(double x);
double dexp(double x);
// The natural logarithm of v > 0: Halley's iteration on dexp from a start
// within a factor of two.
double dlog(double v);

inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
// 0 below e0, 1 above e1, the cubic Hermite ramp between (e0 > e1 reverses it).
inline double smoothstep(double e0, double e1, double x) {
  const double t = clampd((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
// 0 to 1 over [0, 1], slow at both ends.
inline double ease(double t) { return smoothstep(0.0, 1.0, t); }

// Smooth noise in [0, 1): hashed lattice values at integer points, blended
// with the Hermite ramp.
double value_noise(double x, double y, uint32_t seed);

// A rotation, scale and shift of the plane: (a x + b y + e, c x + d y + f).
// The camera's view maps screen pixels to the world; a slid book's place
// maps the world to where the book was painted.
struct View {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  double zoom2 = 1;  // 1 / (a d - b c), the scale's square
  double x(double sx, double sy) const { return a * sx + b * sy + e; }
  double y(double sx, double sy) const { return c * sx + d * sy + f; }
  // The inverse map: the transposed rotation, scaled back.
  double back_x(double wx, double wy) const { return (a * (wx - e) + c * (wy - f)) * zoom2; }
  double back_y(double wx, double wy) const { return (b * (wx - e) + d * (wy - f)) * zoom2; }
  bool operator==(const View& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
  }
};

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_MATH_H_
