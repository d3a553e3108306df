/*
 * Models a handheld phone as functions of time: a view map, brightness and colour gains, blur, and
 * noise added to finished planes. The constructor makes the random draws for pose and phases, so
 * the queries change no state and may be asked for any time in any order. offset() sums the
 * movements and view() turns them into a map, which motion_samples() compares across an exposure.
 * lens_offset() feeds both the zoom and focus_blur(), keeping the picture's breathing in step with
 * its softness. frame_schedule() stands apart and decides which frames arrive, and when.
 */
#include "camera.h"

#include <algorithm>
#include <cmath>

#include "clip_math.h"

namespace qm_clips {

Camera::Camera(const CameraSettings& settings, const Layout& layout, uint32_t seed)
    : settings_(settings), layout_(layout), seed_(seed) {
  // The phone is held a little askew, and not quite centred.
  base_angle_ = draw(seed, 31, 0, -1.2, 1.2) * kPi / 180;
  // These offsets hold even with shake at 0, so a steady camera is still slightly off centre.
  base_dx_ = draw(seed, 32, 0, -4, 4) * layout.scale;
  base_dy_ = draw(seed, 33, 0, -4, 4) * layout.scale;
  // offset() uses all twelve phases; gain(), row_light() and white_balance() reuse the first five.
  for (int i = 0; i < 12; ++i) phase_[i] = draw(seed, 34, uint32_t(i), 0, 2 * kPi);
  const int w = layout.width, h = layout.height;
  vignette_.resize(size_t(w) * size_t(h));
  // The squared distance from the centre to a corner, so the corners keep 0.84 of the light and
  // the centre all of it.
  const double r2max = 0.25 * (double(w) * w + double(h) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - 0.5 * w, dy = y + 0.5 - 0.5 * h;
      vignette_[size_t(y) * size_t(w) + size_t(x)] = float(1 - 0.16 * (dx * dx + dy * dy) / r2max);
    }
}

namespace {

// Where a hunting lens stands at time t, in parts of the hunt's furthest
// reach: out of focus one way and back over the first 70 %, a third as far
// the other way over the rest; 0 in focus.
double lens_offset(const FocusHunt& h, double t) {
  // With q the part of the hunt gone by, the swing peaks at 1 for q = 0.35 and at -0.35 for q =
  // 0.85. Both arcs are zero at q = 0.7, so they join without a jump.
  const double q = (t - h.start) / h.duration;
  if (q <= 0 || q >= 1) return 0;
  if (q < 0.7) return dsin(kPi * q / 0.7);
  return -0.35 * dsin(kPi * (q - 0.7) / 0.3);
}

}  // namespace

// Sets the four outputs from the resting pose and the shake, then adds bumps, moves and breathing.
// Each wave's weights sum to 1, so shake moves the view by at most 1.8 * a along an axis. A
// rotation setting above 0 takes precedence over the small turn derived from shake; the divisor
// 0.51 is sqrt((0.6 * 0.6 + 0.4 * 0.4) / 2).
void Camera::offset(double t, double* dx, double* dy, double* angle, double* zoom) const {
  const double s = layout_.scale, a = settings_.shake * s;
  const double* p = phase_;
  // Tremor at 8 to 12 Hz, and a slow drift of about the same size.
  const double tx = 0.5 * dsin(2 * kPi * 8.7 * t + p[0]) + 0.3 * dsin(2 * kPi * 10.9 * t + p[1]) +
                    0.2 * dsin(2 * kPi * 11.8 * t + p[2]);
  const double ty = 0.5 * dsin(2 * kPi * 9.4 * t + p[3]) + 0.3 * dsin(2 * kPi * 8.2 * t + p[4]) +
                    0.2 * dsin(2 * kPi * 11.3 * t + p[5]);
  const double sx = 0.6 * dsin(2 * kPi * 0.21 * t + p[6]) + 0.4 * dsin(2 * kPi * 0.47 * t + p[7]);
  const double sy = 0.6 * dsin(2 * kPi * 0.17 * t + p[8]) + 0.4 * dsin(2 * kPi * 0.39 * t + p[9]);
  *dx = base_dx_ + a * (tx + 0.8 * sx);
  *dy = base_dy_ + a * (ty + 0.8 * sy);
  // The rotation's wave has an RMS of 0.51 of its amplitude.
  const double turn = settings_.rotation > 0 ? settings_.rotation / 0.51
                      : settings_.shake > 0  ? 0.1 * std::min(1.0, settings_.shake)
                                             : 0.0;
  *angle = base_angle_ +
           turn * kPi / 180 *
               (0.6 * dsin(2 * kPi * 0.3 * t + p[10]) + 0.4 * dsin(2 * kPi * 9.6 * t + p[11]));
  *zoom = 1;
  for (const Bump& b : settings_.bumps) {
    if (t <= b.time) continue;
    const double r = t - b.time;
    // The ringing is a 6 Hz sine that starts at zero, so it adds no jump, and after a second it is
    // down to about half a percent of the bump.
    const double move = ease(r / 0.06) + 0.15 * dexp(-r / 0.3) * dsin(2 * kPi * 6 * r);
    *dx += b.dx * s * move;
    *dy += b.dy * s * move;
  }
  // Shifts add but zooms multiply: two finished moves of 0.04 enlarge the picture by 1.0816.
  for (const PhoneMove& m : settings_.moves) {
    if (t <= m.time) continue;
    const double q = ease((t - m.time) / m.duration);
    *dx += m.dx * s * q;
    *dy += m.dy * s * q;
    *zoom *= 1 + m.zoom * q;
  }
  // The offset is signed, so a picture that grows on the way out of focus shrinks a little during
  // the overshoot.
  for (const FocusHunt& h : settings_.hunts) *zoom *= 1 + h.breathing * lens_offset(h, t);
}

// Maps frame pixels to world points, turning and scaling about the frame's centre: the centre
// itself lands on (cx + dx, cy + dy) whatever the angle and zoom.
View Camera::view(double t) const {
  double dx, dy, angle, zoom;
  offset(t, &dx, &dy, &angle, &zoom);
  // A picture zoom times larger shows a world zoom times smaller.
  const double c = dcos(angle) / zoom, s = dsin(angle) / zoom;
  const double cx = 0.5 * layout_.width, cy = 0.5 * layout_.height;
  View v;
  v.a = c;
  v.b = -s;
  v.c = s;
  v.d = c;
  v.e = cx - c * cx + s * cy + dx;
  v.f = cy - s * cx - c * cy + dy;
  v.zoom2 = zoom * zoom;
  return v;
}

// Compares the views at the start and end of the exposure. The map is affine, so no pixel moves
// further than the furthest corner. A shift of 0.9 pixels takes 1 sample, 1.2 takes 2, and 2 or
// more takes 3.
int Camera::motion_samples(double t) const {
  const double e = settings_.exposure_time;
  const View a = view(t), b = view(t + e);
  double most = 0;
  const double corners[4][2] = {{0, 0},
                                {double(layout_.width), 0},
                                {0, double(layout_.height)},
                                {double(layout_.width), double(layout_.height)}};
  for (const auto& p : corners) {
    const double dx = a.x(p[0], p[1]) - b.x(p[0], p[1]), dy = a.y(p[0], p[1]) - b.y(p[0], p[1]);
    most = std::max(most, std::sqrt(dx * dx + dy * dy));
  }
  if (most < 0.5) return 1;
  return std::min(3, 1 + int(most / 1.0));
}

// Steps multiply, so 0.25 followed by -0.2 comes back to 1.25 * 0.8 = 1.
double Camera::gain(double t) const {
  double g = 1;
  for (const ExposureStep& s : settings_.steps) g *= 1 + s.size * ease((t - s.start) / s.ramp);
  if (settings_.drift > 0) {
    const double p = settings_.drift_period;
    g *= 1 + settings_.drift * (0.7 * dsin(2 * kPi * t / p + phase_[0]) +
                                0.3 * dsin(2 * kPi * t / (0.43 * p) + phase_[1]));
  }
  return g;
}

double Camera::row_light(double t, int y) const {
  if (settings_.flicker <= 0) return 1;
  // Row y is read y / height of the readout later. At the default 0.02 s the lamp goes through two
  // periods from top to bottom, which shows as two bands.
  const double row_time = t + settings_.readout_time * y / layout_.height;
  return 1 + settings_.flicker * dsin(2 * kPi * 100 * row_time + phase_[2]);
}

void Camera::white_balance(double t, double gains[3]) const {
  double warm = 0, tint = 0;
  for (const ColourStep& c : settings_.casts) {
    const double q = ease((t - c.start) / c.ramp);
    warm += c.warm * q;
    tint += c.tint * q;
  }
  if (settings_.cast_drift > 0) {
    const double p = settings_.drift_period;
    warm += settings_.cast_drift * dsin(2 * kPi * t / (1.3 * p) + phase_[3]);
    tint += 0.3 * settings_.cast_drift * dsin(2 * kPi * t / (0.7 * p) + phase_[4]);
  }
  const double r = 1 + warm, g = 1 - tint, b = 1 - warm;
  // Grey keeps its luma.
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  // With warm = 0.1 and no tint, y is 1.0185 and the gains are about 1.080, 0.982 and 0.884: the
  // colour shifts while the weighted sum stays 1.
  gains[0] = r / y;
  gains[1] = g / y;
  gains[2] = b / y;
}

// Overlapping hunts give the strongest blur, not the sum. The sign is dropped because the lens
// blurs on either side of focus.
double Camera::focus_blur(double t) const {
  double sigma = 0;
  for (const FocusHunt& h : settings_.hunts)
    sigma = std::max(sigma, h.sigma * std::fabs(lens_offset(h, t)));
  return sigma * layout_.scale;
}

void Camera::expose(const std::vector<float>& yuv, int64_t frame, std::vector<uint8_t>* out) const {
  const int w = layout_.width, h = layout_.height, cw = w / 2, ch = h / 2;
  out->resize(size_t(w) * size_t(h) + 2 * size_t(cw) * size_t(ch));
  const double sigma = settings_.noise;
  // Hashing the frame number makes the noise differ between frames yet repeat exactly for the same
  // seed.
  const uint32_t fseed = mix(seed_, uint32_t(frame), 77);
  // Signal-dependent: variance a * Y + b, sigma at Y = 128.
  const double b = (0.4 * sigma) * (0.4 * sigma), a = (sigma * sigma - b) / 128.0;
  // A denoised sensor: most of the noise (0.85 of sigma) in blotches, cells
  // of 3 pixels at 640x480 blended bilinearly (which keeps about 4/9 of the
  // variance: times 1.5), the rest (0.53) fine.
  const double cell = 3 * layout_.scale;
  // The parts add as variances: 0.85 squared plus 0.53 squared is about 1, so blotchy noise is as
  // strong overall as fine noise.
  const double fine = settings_.blotch ? 0.53 : 1.0, coarse = settings_.blotch ? 0.85 * 1.5 : 0.0;
  // The blotches' lattice, one value per cell corner for luma and each
  // chroma plane, drawn once a frame.
  const int gw = int(w / cell) + 2, gh = int(h / cell) + 2;
  std::vector<double> lattice;
  if (coarse > 0) {
    lattice.resize(size_t(gw) * size_t(gh) * 3);
    for (int c = 0; c < 3; ++c) {
      const uint32_t plane = c == 0 ? 3 : 5 + uint32_t(c);
      for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i)
          lattice[(size_t(c) * size_t(gh) + size_t(j)) * size_t(gw) + size_t(i)] =
              gauss(mix(fseed, plane, uint32_t(i), uint32_t(j)),
                    mix(fseed, plane + 9, uint32_t(i), uint32_t(j)));
    }
  }
  // Call this only when coarse is above 0; otherwise the lattice is empty.
  auto blotch = [&](double x, double y, int c) {
    const double gx = x / cell, gy = y / cell;
    const int ix = int(gx), iy = int(gy);
    const double tx = gx - ix, ty = gy - iy;
    const double* g = &lattice[(size_t(c) * size_t(gh) + size_t(iy)) * size_t(gw) + size_t(ix)];
    return lerp(lerp(g[0], g[1], tx), lerp(g[gw], g[gw + 1], tx), ty);
  };
  uint8_t* o = out->data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      double v = yuv[i];
      if (sigma > 0) {
        // With sigma = 2 the deviation is 0.8 at black, 2 at 128 and about 2.7 at 255.
        const double sd = std::sqrt(std::max(0.0, a * std::max(0.0, v) + b));
        // Sample i takes the even multiple 2i of the constant and the odd one after it, so its two
        // hashes have inputs of their own. The index runs on through the chroma planes, which
        // keeps their noise apart from luma's.
        const uint32_t k = 2 * uint32_t(i) * 0x9E3779B1u;
        double n = fine * gauss(quick_hash(k ^ fseed), quick_hash((k + 0x9E3779B1u) ^ fseed));
        if (coarse > 0) n += coarse * blotch(x, y, 0);
        v += sd * n;
      }
      o[i] = uint8_t(clampd(std::floor(v + 0.5), 0, 255));
    }
  const size_t plane = size_t(cw) * size_t(ch);
  for (int c = 0; c < 2; ++c)
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const size_t i =
            size_t(w) * size_t(h) + size_t(c) * plane + size_t(y) * size_t(cw) + size_t(x);
        double v = yuv[i];
        if (sigma > 0) {
          const uint32_t k = 2 * uint32_t(i) * 0x9E3779B1u;
          double n = fine * gauss(quick_hash(k ^ fseed), quick_hash((k + 0x9E3779B1u) ^ fseed));
          // Chroma has half the resolution, so doubling the coordinates gives its blotches the
          // same size in the picture as luma's.
          if (coarse > 0) n += coarse * blotch(2 * x, 2 * y, 1 + c);
          v += 0.5 * sigma * n;
        }
        o[i] = uint8_t(clampd(std::floor(v + 0.5), 0, 255));
      }
}

std::vector<FrameTime> frame_schedule(int fps, double seconds, double drop_rate, double burst_rate,
                                      uint32_t seed) {
  std::vector<FrameTime> frames;
  const int64_t count = int64_t(seconds * fps + 0.5);
  int64_t skip_until = -1;
  for (int64_t n = 0; n < count; ++n) {
    const uint32_t k = uint32_t(n);
    if (n > 0 && n < skip_until) continue;
    if (n > 0 && unit(mix(seed, k, 41)) < burst_rate) {
      // Frame n is lost as well, so a remainder of 3 at n = 10 gives 15 and loses frames 10 to 14,
      // five in all. The run's other frames make no draws of their own.
      skip_until = n + 2 + int64_t(mix(seed, k, 42) % 5);
      continue;
    }
    if (n > 0 && unit(mix(seed, k, 43)) < drop_rate) continue;
    // Two uniform draws less 1 give a triangular spread, with small errors likelier than ones near
    // a millisecond.
    const double jitter = (unit(mix(seed, k, 44)) + unit(mix(seed, k, 45)) - 1) * 0.001;
    FrameTime f;
    f.sensor = n;
    // The fixed 2 ms outweigh the jitter, so the first frame's time stays above zero.
    f.t = double(n) / fps + 0.002 + jitter;
    f.ms = int64_t(std::floor(f.t * 1000 + 0.5));
    frames.push_back(f);
  }
  return frames;
}

}  // namespace qm_clips
