/*
 * Turns integers into repeatable pseudo-random values and evaluates elementary functions with
 * basic double arithmetic. The hash feeds draw and value_noise through unit, while dcos rests on
 * dsin and dlog on dexp, so a change to either base function reaches both. No state is kept
 * between calls, so results depend on the arguments alone and calls may come in any order.
 */
#include "clip_math.h"

namespace qm_clips {

uint32_t mix(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t h = a * 0x9E3779B1u;
  h ^= (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= (c + 0x165667B1u) * 0xC2B2AE3Du;
  h = (h << 17) | (h >> 15);
  h ^= (d + 0x27D4EB2Fu) * 0x9E3779B1u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double draw(uint32_t seed, uint32_t a, uint32_t b, double lo, double hi) {
  // The fixed fourth input keeps these values apart from mix(seed, a, b), whose d is 0.
  return lo + (hi - lo) * unit(mix(seed, a, b, 0x5EEDu));
}

double gauss(uint32_t h1, uint32_t h2) {
  const double s = double(h1 & 0xFFFF) + double(h1 >> 16) + double(h2 & 0xFFFF) + double(h2 >> 16);
  // Four uniforms on [0, 65535]: mean 131070, variance 4 * 65536^2 / 12.
  return (s - 131070.0) * (1.7320508075688772 / 65536.0);
}

namespace {

// sin on [-pi/2, pi/2]: the Taylor series to x^17, error below 1e-15.
double sin_core(double x) {
  const double x2 = x * x;
  double p = 1.0 / 355687428096000.0;  // 1/17!
  p = p * x2 - 1.0 / 1307674368000.0;
  p = p * x2 + 1.0 / 6227020800.0;
  p = p * x2 - 1.0 / 39916800.0;
  p = p * x2 + 1.0 / 362880.0;
  p = p * x2 - 1.0 / 5040.0;
  p = p * x2 + 1.0 / 120.0;
  p = p * x2 - 1.0 / 6.0;
  p = p * x2 + 1.0;
  return p * x;
}

}  // namespace

double dsin(double x) {
  // Into [-pi, pi], then folded into [-pi/2, pi/2].
  const double turns = x * (1.0 / (2.0 * kPi));
  double k = double(int64_t(turns));
  // The cast truncates toward zero, so this makes it a floor: x = -pi/2 gives turns -0.25, k = -1
  // and r = 3pi/2, which the folds bring back to -pi/2.
  if (turns < 0 && k != turns) k -= 1.0;
  double r = x - k * (2.0 * kPi);
  if (r > kPi) r -= 2.0 * kPi;
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  return sin_core(r);
}

double dcos(double x) { return dsin(x + kPi / 2); }

double dexp(double x) {
  if (x < -700) return 0.0;
  if (x > 700) x = 700;
  // x = k ln2 + r with |r| <= ln2 / 2; e^r by its series to r^14.
  const double ln2 = 0.69314718055994530942;
  double kf = x / ln2;
  // Adding half with the sign of kf rounds to nearest: x = 1 gives kf = 1.44, k = 1, r = 0.307.
  int k = int(kf < 0 ? kf - 0.5 : kf + 0.5);
  const double r = x - double(k) * ln2;
  double p = 1.0, term = 1.0;
  for (int i = 1; i <= 14; ++i) {
    term *= r / double(i);
    p += term;
  }
  // Times 2^k, by repeated exact doubling or halving.
  for (; k > 0; --k) p *= 2.0;
  for (; k < 0; ++k) p *= 0.5;
  return p;
}

double dlog(double v) {
  double y = 0;
  // Each halving or doubling adds or takes ln 2: v = 10 halves three times to 1.25, so y starts at
  // 2.079. Zero would never leave the second loop.
  for (double m = v; m > 2; m *= 0.5) y += 0.69314718055994530942;
  for (double m = v; m < 0.5; m *= 2) y -= 0.69314718055994530942;
  for (int i = 0; i < 8; ++i) {
    const double e = dexp(y);
    y += 2 * (v - e) / (v + e);
  }
  return y;
}

double value_noise(double x, double y, uint32_t seed) {
  // Floor, also below zero: x = -0.3 gives fx = -1 and tx = 0.7, so cells stay continuous across
  // the axis.
  const double fx = x < 0 ? double(int64_t(x) - (double(int64_t(x)) != x)) : double(int64_t(x));
  const double fy = y < 0 ? double(int64_t(y) - (double(int64_t(y)) != y)) : double(int64_t(y));
  const int32_t ix = int32_t(fx), iy = int32_t(fy);
  const double tx = x - fx, ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = unit(mix(seed, uint32_t(ix), uint32_t(iy)));
  const double b = unit(mix(seed, uint32_t(ix + 1), uint32_t(iy)));
  const double c = unit(mix(seed, uint32_t(ix), uint32_t(iy + 1)));
  const double d = unit(mix(seed, uint32_t(ix + 1), uint32_t(iy + 1)));
  return lerp(lerp(a, b, sx), lerp(c, d, sx), sy);
}

}  // namespace qm_clips
