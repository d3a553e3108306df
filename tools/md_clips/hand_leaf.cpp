#include "hand_leaf.h"

#include <algorithm>
#include <cmath>

#include "clip_math.h"

namespace qm_clips {
namespace {

// Where shadows fall: the light comes from the left and above.
constexpr double kLightX = -0.42, kLightZ = 0.91;
constexpr double kShadowX = 0.46;  // shadow shift to the right per pixel of height

// The edge angle of one row: the lifted corner's rows lead the rest.
double row_edge(const LeafShape& leaf, const Layout& l, double y) {
  double v = (y - l.top) / l.page_h;
  if (leaf.top_corner) v = 1 - v;
  double w = clampd((v - 0.3) / 0.7, 0, 1);
  w = w * std::sqrt(w);
  return leaf.root + (leaf.edge - leaf.root) * (0.35 + 0.65 * w);
}

// The direction of the leaf's row at arc length u: (dx, dz) per unit length.
void tangent(const LeafShape& leaf, const Layout& l, double edge, double u, double* c, double* s) {
  const double t = u / l.page_w;
  const double phi = clampd(leaf.root + (edge - leaf.root) * t * std::sqrt(t), 0, kPi);
  *c = dcos(phi);
  *s = dsin(phi);
  if (leaf.bulge > 0) {
    // The bulge over the first 40 % of the leaf: height b sin^2(pi u / len),
    // its slope tilting the row's direction.
    const double len = 0.4 * l.page_w;
    if (u < len) {
      const double slope = leaf.bulge * kPi / len * dsin(2 * kPi * u / len);
      const double n = 1 / std::sqrt(1 + slope * slope);
      const double ca = n, sa = slope * n;
      const double c2 = *c * ca + *s * sa, s2 = *s * ca - *c * sa;
      *c = c2;
      *s = s2;
    }
  }
  if (leaf.lift > 0) {
    // The free edge's lift over the last 40 %: height h ((u - u0) / len)^2.
    const double len = 0.4 * l.page_w, u0 = l.page_w - len;
    if (u > u0) {
      const double slope = 2 * leaf.lift * (u - u0) / (len * len);
      const double n = 1 / std::sqrt(1 + slope * slope);
      const double ca = n, sa = slope * n;
      const double c2 = *c * ca + *s * sa, s2 = *s * ca - *c * sa;
      *c = c2;
      *s = s2;
    }
  }
}

// The landed leaf's free edge, pixels at 640x480, r seconds after landing:
// a steady creep that slows a little near the end, to a quarter pixel at
// turn.flat, then the last of it within a few tenths of a second.
double edge_lift_at(const Turn& turn, double r) {
  if (turn.edge_lift <= 0) return 0;
  if (r >= turn.flat) return 0.25 * dexp(-(r - turn.flat) / 0.12);
  const double left = 1 - r / turn.flat;
  return 0.25 + (turn.edge_lift - 0.25) * left * std::sqrt(std::sqrt(left));
}

}  // namespace

double corner_row(const LeafShape& leaf, const Layout& l) {
  return leaf.top_corner ? l.top + 0.18 * l.page_h : l.top + 0.82 * l.page_h;
}

namespace {

double ground_shadow(double z, double scale) { return 0.32 * smoothstep(0, 10 * scale, z); }

}  // namespace

TurnTimes turn_times(const Turn& turn) {
  const double d = turn.duration;
  TurnTimes t;
  t.lift = turn.start + 0.25 * d;
  t.release = turn.start + 0.70 * d;
  t.land = t.release + (turn.release ? 0.22 : 0.06) * d;
  const double curl = std::max(turn.curl, 0.3);
  t.tau = turn.settle / dlog(curl / 0.25);
  t.flat = t.land + std::max(turn.settle, turn.flat);
  t.gone = t.land + t.tau * dlog(curl / 0.02);
  // The free edge's tail: a quarter pixel to a fiftieth.
  if (turn.edge_lift > 0) t.gone = std::max(t.gone, t.land + turn.flat + 0.12 * dlog(12.5));
  t.hand_out = turn.start + d + turn.rest;
  return t;
}

LeafShape leaf_at(const Turn& turn, double t, const Layout& layout) {
  const TurnTimes tt = turn_times(turn);
  const double d = turn.duration;
  const double sweep = tt.lift + 0.12 * d;
  const double target = turn.release ? 0.55 * kPi : 0.96 * kPi;
  const double lead_end = turn.release ? 0.25 : 0.0;
  const double curl = turn.curl * layout.scale;
  LeafShape leaf;
  leaf.top_corner = turn.top_corner;
  leaf.parallax = turn.parallax;
  if (t < tt.lift) return leaf;
  if (t < sweep) {
    leaf.edge = 0.7 * ease((t - tt.lift) / (sweep - tt.lift));
  } else if (t < tt.release) {
    const double q = (t - sweep) / (tt.release - sweep);
    leaf.root = target * ease(q);
    leaf.edge = std::min(kPi, leaf.root + 0.7 + (lead_end - 0.7) * q);
  } else if (t < tt.land) {
    const double q = (t - tt.release) / (tt.land - tt.release);
    leaf.root = target + (kPi - target) * q * q;
    leaf.edge = std::min(kPi, leaf.root + lead_end * (1 - q));
    leaf.bulge = curl * q;
    leaf.lift = turn.edge_lift * layout.scale * q;
  } else {
    leaf.root = leaf.edge = kPi;
    leaf.bulge = curl * dexp(-(t - tt.land) / tt.tau);
    leaf.lift = edge_lift_at(turn, t - tt.land) * layout.scale;
  }
  return leaf;
}

double leaf_lift(const LeafShape& leaf, const Layout& l) {
  double top = 0;
  const int steps = 96;
  const double du = double(l.page_w) / steps;
  for (int k = 0; k <= 8; ++k) {
    const double y = l.top + l.page_h * (k / 8.0);
    const double edge = row_edge(leaf, l, y);
    double z = 0;
    for (int i = 0; i < steps; ++i) {
      double c, s;
      tangent(leaf, l, edge, (i + 0.5) * du, &c, &s);
      z += s * du;
      top = std::max(top, z);
    }
  }
  return top / l.scale;
}

void LeafRaster::draw(const LeafShape& leaf, const Layout& l) {
  // Seen in perspective, a lifted free edge lies further out.
  const int pad = leaf.parallax > 0 ? 4 + int(16 * l.scale) : 4;
  x0_ = l.gutter - l.page_w - pad;
  w_ = l.page_w * 2 + l.page_w / 2 + 2 * pad;
  y0_ = l.top;
  h_ = l.page_h;
  const size_t n = size_t(w_) * size_t(h_);
  // Only what the last drawing touched (each row's lo_ to hi_) needs clearing.
  if (u_.size() != n) {
    u_.assign(n, -1.0f);
    light_.assign(n, 0.0f);
    shadow_.assign(n, 1.0f);
    lo_.assign(size_t(h_), w_);
    hi_.assign(size_t(h_), -1);
  }
  zbuf_.resize(size_t(w_));
  left_ = w_;
  right_ = -1;
  const int steps = l.page_w;
  const size_t m = size_t(steps) + 1;
  // The rows' curves change slowly down the page: each is worked out on
  // every 8th row and blended between.
  const int band = 8;
  // A leaf with no lead at its corner (landed, or not yet lifted) has the
  // same curve on every row.
  const int keys = leaf.edge == leaf.root ? 1 : (h_ - 1 + band - 1) / band + 1;
  std::vector<double>& kx = key_x_;
  std::vector<double>& kz = key_z_;
  kx.resize(size_t(keys) * m);
  kz.resize(size_t(keys) * m);
  for (int k = 0; k < keys; ++k) {
    const double y = y0_ + std::min(h_ - 1, k * band);
    const double edge = row_edge(leaf, l, y);
    double x = l.gutter - x0_, z = 0;
    for (int i = 0; i <= steps; ++i) {
      double c, s;
      tangent(leaf, l, edge, std::min(double(steps), i + 0.5), &c, &s);
      const size_t j = size_t(k) * m + size_t(i);
      kx[j] = x;
      kz[j] = z;
      x += c;
      z += s;
    }
  }
  std::vector<double>& xs = row_x_;
  std::vector<double>& zs = row_z_;
  std::vector<float>& dark = dark_;
  std::vector<double>& prefix = prefix_;
  xs.resize(m);
  zs.resize(m);
  dark.resize(size_t(w_));
  prefix.resize(size_t(w_) + 1);
  const int blur = std::max(1, int(3 * l.scale + 0.5));
  for (int row = 0; row < h_; ++row) {
    const int k = std::min(row / band, keys - 2 < 0 ? 0 : keys - 2);
    const int ya = k * band, yb = std::min(h_ - 1, (k + 1) * band);
    const double f = keys < 2 || yb == ya ? 0.0 : double(row - ya) / double(yb - ya);
    const size_t a = size_t(k) * m, b = size_t(std::min(k + 1, keys - 1)) * m;
    for (size_t i = 0; i < m; ++i) {
      xs[i] = lerp(kx[a + i], kx[b + i], f);
      zs[i] = lerp(kz[a + i], kz[b + i], f);
    }
    // Where the camera sees each point: a raised one further from the
    // frame's centre (across the rows only).
    const double* seen = xs.data();
    if (leaf.parallax > 0) {
      seen_x_.resize(m);
      for (size_t i = 0; i < m; ++i)
        seen_x_[i] = xs[i] + zs[i] * (xs[i] + x0_ - 0.5 * l.width) * leaf.parallax;
      seen = seen_x_.data();
    }
    float* u = &u_[size_t(row) * size_t(w_)];
    float* light = &light_[size_t(row) * size_t(w_)];
    for (int col = std::max(0, lo_[size_t(row)]); col <= hi_[size_t(row)]; ++col) {
      u[col] = -1.0f;
      light[col] = 0.0f;
      shadow_[size_t(row) * size_t(w_) + size_t(col)] = 1.0f;
    }
    std::fill(zbuf_.begin(), zbuf_.end(), -1e9f);
    std::fill(dark.begin(), dark.end(), 0.0f);
    int lo = w_, hi = -1, dlo = w_, dhi = -1;
    for (int i = 0; i < steps; ++i) {
      const double xa = xs[size_t(i)], xb = xs[size_t(i) + 1];
      const double va = seen[i], vb = seen[i + 1];
      const double mn = std::min(va, vb), mx = std::max(va, vb);
      const int c0 = std::max(0, int(std::ceil(mn))), c1 = std::min(w_ - 1, int(std::floor(mx)));
      // The segment's direction (unit steps along the leaf).
      const double c = xb - xa, s = zs[size_t(i) + 1] - zs[size_t(i)];
      const double ndl = c > 0 ? -kLightX * s + kLightZ * c : kLightX * s - kLightZ * c;
      const double shade = 0.55 + 0.45 * std::max(0.0, ndl) / kLightZ;
      for (int col = c0; col <= c1; ++col) {
        const double t = mx > mn ? (col - va) / (vb - va) : 0.0;
        const double zc = lerp(zs[size_t(i)], zs[size_t(i) + 1], t);
        if (zc < zbuf_[size_t(col)]) continue;
        zbuf_[size_t(col)] = float(zc);
        u[col] = float(i + t);
        light[col] = float(c > 0 ? shade : -shade);
      }
      if (c0 <= c1) {
        lo = std::min(lo, c0);
        hi = std::max(hi, c1);
      }
      // Its shadow on the surface beneath, shifted away from the light.
      const double za = zs[size_t(i)], zb = zs[size_t(i) + 1];
      if (za < 0.2 && zb < 0.2) continue;
      const double sa = xa + kShadowX * za, sb = xb + kShadowX * zb;
      const int s0 = std::max(0, int(std::ceil(std::min(sa, sb)))),
                s1 = std::min(w_ - 1, int(std::floor(std::max(sa, sb))));
      const float dk = float(ground_shadow(0.5 * (za + zb), l.scale));
      if (dk <= 0) continue;
      for (int col = s0; col <= s1; ++col) dark[size_t(col)] = std::max(dark[size_t(col)], dk);
      if (s0 <= s1) {
        dlo = std::min(dlo, s0);
        dhi = std::max(dhi, s1);
      }
    }
    if (dlo <= dhi) {
      // Soften the shadow's edge: a box of 2 * blur + 1 columns.
      float* sh = &shadow_[size_t(row) * size_t(w_)];
      prefix[0] = 0;
      for (int col = 0; col < w_; ++col)
        prefix[size_t(col) + 1] = prefix[size_t(col)] + dark[size_t(col)];
      dlo = std::max(0, dlo - blur);
      dhi = std::min(w_ - 1, dhi + blur);
      for (int col = dlo; col <= dhi; ++col) {
        const int a0 = std::max(0, col - blur), b0 = std::min(w_, col + blur + 1);
        sh[col] = float(1.0 - (prefix[size_t(b0)] - prefix[size_t(a0)]) / (2 * blur + 1));
      }
      lo = std::min(lo, dlo);
      hi = std::max(hi, dhi);
    }
    lo_[size_t(row)] = lo;
    hi_[size_t(row)] = hi;
    left_ = std::min(left_, lo);
    right_ = std::max(right_, hi);
  }
}

bool LeafRaster::at(double x, double y, double* u, double* light, bool* back,
                    double* shadow) const {
  *shadow = 1.0;
  const int row = int(std::floor(y + 0.5)) - y0_;
  if (y < y0_ || row >= h_) return false;
  const double fx = std::floor(x);
  const int c = int(fx) - x0_;
  if (c < 0 || c + 1 >= w_) return false;
  if (c + 1 < lo_[size_t(row)] || c > hi_[size_t(row)]) return false;
  const double t = x - fx;
  const size_t i = size_t(row) * size_t(w_) + size_t(c);
  *shadow = lerp(shadow_[i], shadow_[i + 1], t);
  const float u0 = u_[i], u1 = u_[i + 1], l0 = light_[i], l1 = light_[i + 1];
  if (u0 >= 0 && u1 >= 0 && (l0 > 0) == (l1 > 0)) {
    *u = lerp(u0, u1, t);
    const double lt = lerp(l0, l1, t);
    *back = lt < 0;
    *light = std::fabs(lt);
    return true;
  }
  // Between a leaf column and one without leaf (or with its other side) the
  // point counts as off the leaf, so that a leaf lying flat covers exactly
  // the page it lies on, texel for texel.
  return false;
}

namespace {

const Rgb kSkins[] = {
    {232, 190, 162}, {214, 160, 126}, {184, 128, 94}, {136, 90, 62}, {96, 64, 46}};

struct Point {
  double x, y;
};

Point lerp_point(Point a, Point b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

// The point of the leaf at arc 97 % out on the lifted corner's row: its
// world x and height.
void held_point(const LeafShape& leaf, const Layout& l, double y, double* x, double* z) {
  const double edge = row_edge(leaf, l, y);
  const int steps = 64;
  const double du = 0.97 * l.page_w / steps;
  *x = l.gutter;
  *z = 0;
  for (int i = 0; i < steps; ++i) {
    double c, s;
    tangent(leaf, l, edge, (i + 0.5) * du, &c, &s);
    *x += c * du;
    *z += s * du;
  }
}

}  // namespace

void leaf_corner(const LeafShape& leaf, const Layout& l, double* x, double* z) {
  held_point(leaf, l, corner_row(leaf, l), x, z);
}

namespace {

HandPose hand_pose(const Turn& turn, double t, const Layout& l) {
  const TurnTimes tt = turn_times(turn);
  HandPose pose;
  if (t < turn.start || t >= tt.hand_out) return pose;
  const double s = l.scale, d = turn.duration;
  pose.present = true;
  pose.length = 0.62 * l.page_h;
  pose.skin = kSkins[turn.skin % 5];
  const double len = pose.length;
  LeafShape corner;
  corner.top_corner = turn.top_corner;
  const double corner_y = corner_row(corner, l);
  const Point grasp{l.gutter + 0.97 * l.page_w, corner_y};
  double dir0;
  Point off;  // just out of view, where the hand comes from and goes back to
  if (turn.from_bottom) {
    dir0 = -kPi / 2 - 0.35;
    off = {grasp.x + 0.25 * len, l.height + 0.1 * len + 30 * s};
  } else {
    dir0 = turn.top_corner ? kPi - 0.15 : kPi + 0.15;
    off = {l.width + 0.1 * len + 30 * s, corner_y + (turn.top_corner ? -0.1 : 0.1) * len};
  }
  pose.dir = dir0;
  if (t < tt.lift) {
    const double q = ease((t - turn.start) / (tt.lift - turn.start));
    const Point p = lerp_point(off, grasp, q);
    pose.x = p.x;
    pose.y = p.y;
    pose.height = lerp(30 * s, 3 * s, q);
    pose.grip = 0.5 * q;
    return pose;
  }
  double hx, hz;
  if (t < tt.release) {
    held_point(leaf_at(turn, t, l), l, corner_y, &hx, &hz);
    pose.x = hx;
    pose.y = corner_y;
    pose.height = hz + 3 * s;
    pose.grip = 0.5;
    pose.dir = dir0 + 0.25 * (t - tt.lift) / (tt.release - tt.lift);
    return pose;
  }
  held_point(leaf_at(turn, tt.release, l), l, corner_y, &hx, &hz);
  const Point let_go{hx, corner_y};
  const double dir1 = dir0 + 0.25;
  double leave_from = tt.release;
  Point from = let_go;
  double from_height = hz + 3 * s, from_dir = dir1;
  if (turn.rest > 0) {
    // To a spot on the new page, resting there and fidgeting, then away.
    const Point spot{l.gutter + 0.5 * l.page_w, l.top + 0.72 * l.page_h};
    const double arrive = tt.release + 0.12 * d, depart = arrive + turn.rest;
    const double rest_dir = dir0 + 0.3;
    if (t < arrive) {
      const double q = ease((t - tt.release) / (arrive - tt.release));
      const Point p = lerp_point(let_go, spot, q);
      pose.x = p.x;
      pose.y = p.y;
      pose.height = lerp(from_height, 1 * s, q);
      pose.grip = lerp(0.5, 0.2, q);
      pose.dir = lerp(dir1, rest_dir, q);
      return pose;
    }
    // Fidgeting grows in over the first half second and fades before leaving.
    const double w = smoothstep(0, 0.5, t - arrive) * smoothstep(depart, depart - 0.2, t);
    const double r = t - arrive;
    const double f1 = draw(turn.seed, 21, 0, 0, 6.28), f2 = draw(turn.seed, 22, 0, 0, 6.28);
    const Point fidget{spot.x + w * 2.5 * s * dsin(2 * kPi * 0.55 * r + f1),
                       spot.y + w * 1.8 * s * dsin(2 * kPi * 0.85 * r + f2)};
    const double grip = 0.2 + w * 0.12 * dsin(2 * kPi * 1.3 * r);
    const double dir = rest_dir + w * 0.03 * dsin(2 * kPi * 0.4 * r + f1);
    if (t < depart) {
      pose.x = fidget.x;
      pose.y = fidget.y;
      pose.height = 1 * s;
      pose.grip = grip;
      pose.dir = dir;
      pose.fidget = r;
      return pose;
    }
    leave_from = depart;
    from = fidget;
    from_height = 1 * s;
    from_dir = dir;
  }
  const double q = ease((t - leave_from) / (tt.hand_out - leave_from));
  const Point p = lerp_point(from, off, q);
  pose.x = p.x;
  pose.y = p.y;
  pose.height = lerp(from_height, 35 * s, q);
  pose.grip = lerp(0.4, 0.1, q);
  pose.dir = lerp(from_dir, dir0, q);
  return pose;
}

}  // namespace

HandPose hand_at(const Turn& turn, double t, const Layout& l) {
  HandPose pose = hand_pose(turn, t, l);
  if (pose.present && turn.parallax > 0) {
    // Seen in perspective, as the leaf it holds.
    pose.x += pose.height * (pose.x - 0.5 * l.width) * turn.parallax;
    pose.y += pose.height * (pose.y - 0.5 * l.height) * turn.parallax;
  }
  return pose;
}

HandShape hand_shape(const HandPose& pose, double scale) {
  HandShape h;
  if (!pose.present) return h;
  h.present = true;
  h.skin = pose.skin;
  h.length = pose.length;
  const double len = pose.length;
  const double fx = dcos(pose.dir), fy = dsin(pose.dir);
  const double nx = -fy, ny = fx;  // across the hand; the thumb lies on -n (a right hand)
  const double wx = pose.x - fx * len, wy = pose.y - fy * len;
  auto at = [&](double a, double b, double* x, double* y) {
    *x = wx + (fx * a + nx * b) * len;
    *y = wy + (fy * a + ny * b) * len;
  };
  auto part = [&](int i, double a0, double b0, double a1, double b1, double r) {
    Capsule& c = h.parts[i];
    at(a0, b0, &c.ax, &c.ay);
    at(a1, b1, &c.bx, &c.by);
    c.r = r * len;
  };
  part(0, 0.0, 0.0, -3.0, 0.02, 0.17);      // forearm
  part(1, 0.06, 0.09, 0.42, 0.09, 0.15);    // palm, little finger's side
  part(2, 0.06, -0.07, 0.42, -0.08, 0.15);  // palm, thumb's side
  static const double kBase[] = {-0.15, -0.05, 0.05, 0.15};
  static const double kLength[] = {0.44, 0.5, 0.46, 0.36};
  static const double kSplay[] = {-0.03, 0.0, 0.02, 0.05};
  for (int i = 0; i < 4; ++i) {
    const double tap = 0.06 * (0.5 + 0.5 * dsin(2 * kPi * 1.7 * pose.fidget + i * 1.9));
    const double reach = kLength[i] * (1 - 0.45 * pose.grip - (pose.fidget > 0 ? tap : 0));
    part(3 + i, 0.5, kBase[i], 0.5 + reach, kBase[i] + kSplay[i], 0.045);
  }
  part(7, 0.14, -0.2, 0.36 + 0.08 * pose.grip, -0.36 + 0.12 * pose.grip, 0.06);  // thumb
  h.shadow_dx = kShadowX * pose.height;
  h.shadow_dy = 0.12 * pose.height;
  h.shadow_soft = 1.5 * scale + 0.25 * pose.height;
  h.x0 = h.y0 = 1e9;
  h.x1 = h.y1 = -1e9;
  for (const Capsule& c : h.parts) {
    const double pad = c.r + h.shadow_soft + 2;
    h.x0 = std::min({h.x0, c.ax - pad, c.bx - pad});
    h.x1 = std::max({h.x1, c.ax + pad + h.shadow_dx, c.bx + pad + h.shadow_dx});
    h.y0 = std::min({h.y0, c.ay - pad, c.by - pad});
    h.y1 = std::max({h.y1, c.ay + pad + h.shadow_dy, c.by + pad + h.shadow_dy});
  }
  h.cells_w = int((h.x1 - h.x0) / HandShape::kCell) + 1;
  h.cells_h = int((h.y1 - h.y0) / HandShape::kCell) + 1;
  h.near.assign(size_t(h.cells_w) * size_t(h.cells_h), 0);
  const double half = 0.71 * HandShape::kCell;  // centre to corner
  for (const Capsule& c : h.parts) {
    for (int shadow = 0; shadow < 2; ++shadow) {
      const double ox = shadow * h.shadow_dx, oy = shadow * h.shadow_dy;
      const double reach = c.r + h.shadow_soft + 2 + half;
      const int i0 =
          std::max(0, int((std::min(c.ax, c.bx) + ox - reach - h.x0) / HandShape::kCell));
      const int i1 = std::min(h.cells_w - 1,
                              int((std::max(c.ax, c.bx) + ox + reach - h.x0) / HandShape::kCell));
      const int j0 =
          std::max(0, int((std::min(c.ay, c.by) + oy - reach - h.y0) / HandShape::kCell));
      const int j1 = std::min(h.cells_h - 1,
                              int((std::max(c.ay, c.by) + oy + reach - h.y0) / HandShape::kCell));
      const double dx = c.bx - c.ax, dy = c.by - c.ay, dd = dx * dx + dy * dy;
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const double px = h.x0 + (i + 0.5) * HandShape::kCell - ox - c.ax;
          const double py = h.y0 + (j + 0.5) * HandShape::kCell - oy - c.ay;
          const double t = dd > 0 ? clampd((px * dx + py * dy) / dd, 0, 1) : 0;
          const double ex = px - dx * t, ey = py - dy * t;
          if (ex * ex + ey * ey <= reach * reach)
            h.near[size_t(j) * size_t(h.cells_w) + size_t(i)] = 1;
        }
    }
  }
  return h;
}

double hand_distance(const HandShape& hand, double x, double y) {
  double best = 1e9;
  for (const Capsule& c : hand.parts) {
    // Parts whose box lies further than the best so far cannot be nearer.
    const double bx =
        std::max({std::min(c.ax, c.bx) - c.r - x, x - std::max(c.ax, c.bx) - c.r, 0.0});
    const double by =
        std::max({std::min(c.ay, c.by) - c.r - y, y - std::max(c.ay, c.by) - c.r, 0.0});
    if (bx >= best || by >= best) continue;
    const double dx = c.bx - c.ax, dy = c.by - c.ay;
    const double px = x - c.ax, py = y - c.ay;
    const double t = clampd((px * dx + py * dy) / (dx * dx + dy * dy), 0, 1);
    const double ex = px - dx * t, ey = py - dy * t;
    best = std::min(best, std::sqrt(ex * ex + ey * ey) - c.r);
  }
  return best;
}

bool hand_touches(const HandShape& hand, double x0, double y0, double x1, double y1) {
  if (!hand.present) return false;
  for (const Capsule& c : hand.parts) {
    for (int k = 0; k <= 32; ++k) {
      const double t = k / 32.0;
      const double px = lerp(c.ax, c.bx, t), py = lerp(c.ay, c.by, t);
      // The hand itself, and its shadow a little further away from the light.
      for (int shadow = 0; shadow < 2; ++shadow) {
        const double sx = px + shadow * hand.shadow_dx, sy = py + shadow * hand.shadow_dy;
        const double reach = c.r + shadow * hand.shadow_soft + 1;
        const double dx = std::max({x0 - sx, sx - x1, 0.0}), dy = std::max({y0 - sy, sy - y1, 0.0});
        if (dx * dx + dy * dy < reach * reach) return true;
      }
    }
  }
  return false;
}

}  // namespace qm_clips
