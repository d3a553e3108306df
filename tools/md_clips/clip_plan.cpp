#include "clip_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clip_math.h"

namespace qm_clips {

double PassingShadow::factor(double x, double y, double t) const {
  if (t <= start || t >= end) return 1;
  const double q = ease((t - start) / (end - start));
  const double dx = (x - lerp(x0, x1, q)) / rx, dy = (y - lerp(y0, y1, q)) / ry;
  const double d = dx * dx + dy * dy;
  if (d >= 1) return 1;
  return 1 - depth * smoothstep(1.0, 0.45, d);
}

namespace {

void add(std::string* note, const std::string& what) {
  *note += (note->empty() ? "; " : ", ") + what;
}

// The camera's height over the desk in pixels at 640x480: a phone 35 cm up
// whose frame spans 40 cm.
constexpr double kCameraHeight = 560;

// An autofocus hunt: at the start (k 0) or as the scene comes to rest after
// a turn (k = turn + 1).
void add_hunt(uint32_t seed, uint32_t k, double still, CameraSettings* cam) {
  FocusHunt h;
  h.start = k == 0 ? draw(seed, 95, 0, 0, 0.15) : still + draw(seed, 95, k, -0.25, 0.2);
  h.duration = draw(seed, 96, k, 0.4, 1.0);
  h.sigma = draw(seed, 97, k, 1.2, 2.5);
  const double b = draw(seed, 98, k, 0.001, 0.005);
  h.breathing = mix(seed, k, 99) % 2 ? b : -b;
  cam->hunts.push_back(h);
}

// A short re-lock of the focus during a rest, in about half the rests.
bool add_pulse(uint32_t seed, uint32_t k, double still, double rest, CameraSettings* cam) {
  if (rest < 2.2 || mix(seed, k, 100) % 2) return false;
  FocusHunt h;
  h.start = still + 1.0 + draw(seed, 101, k, 0, 0.6) * (rest - 1.6);
  h.duration = draw(seed, 102, k, 0.15, 0.3);
  h.sigma = draw(seed, 103, k, 0.6, 1.4);
  h.breathing = draw(seed, 104, k, -0.002, 0.002);
  cam->hunts.push_back(h);
  return true;
}

std::string whole(double v) { return std::to_string(int(v + 0.5)); }

// The phone moved in the middle of a rest, well clear of the next turn.
std::string move_phone(uint32_t seed, uint32_t k, double still, double rest, CameraSettings* cam) {
  PhoneMove m;
  m.duration = draw(seed, 105, k, 0.5, 1.0);
  m.time = still + 0.6 + draw(seed, 106, k, 0, 0.5) * std::max(0.0, rest - m.duration - 1.4);
  const double zoom = draw(seed, 107, k, 0.01, 0.06);
  m.zoom = mix(seed, k, 108) % 2 ? zoom : -zoom / (1 + zoom);
  const double size = draw(seed, 109, k, 4, 20), angle = draw(seed, 110, k, 0, 2 * kPi);
  m.dx = size * dcos(angle);
  m.dy = size * dsin(angle);
  cam->moves.push_back(m);
  return std::string("the phone moved ") + (m.zoom > 0 ? "closer " : "away ") + whole(zoom * 100) +
         " %, " + whole(size) + " px aside";
}

// The book knocked in the middle of a rest, back toward where it lay when
// it has gone far.
std::string slide_book(uint32_t seed, uint32_t k, double still, double rest, double* book_x,
                       double* book_y, std::vector<BookSlide>* slides) {
  BookSlide b;
  b.duration = draw(seed, 111, k, 0.15, 0.35);
  b.time = still + 0.6 + draw(seed, 112, k, 0, 0.5) * std::max(0.0, rest - b.duration - 1.4);
  const double size = draw(seed, 113, k, 10, 40), angle = draw(seed, 114, k, 0, 2 * kPi);
  b.dx = size * dcos(angle);
  b.dy = size * dsin(angle);
  if (b.dx * *book_x + b.dy * *book_y > 0) {
    b.dx = -b.dx;
    b.dy = -b.dy;
  }
  b.angle = draw(seed, 115, k, -1.5, 1.5);
  *book_x += b.dx;
  *book_y += b.dy;
  slides->push_back(b);
  return "the book slid " + whole(size) + " px";
}

struct Cast {
  double warm = 0, tint = 0;
};

// The white balance re-converging after a turn to a new cast within
// largest (a warm gain) of neutral, a third of it in tint; each step a
// fifth of largest to all of it.
std::string step_cast(uint32_t seed, uint32_t k, double still, double largest, Cast* cast,
                      CameraSettings* cam) {
  ColourStep s;
  s.start = still + draw(seed, 116, k, -0.2, 0.3);
  s.ramp = draw(seed, 117, k, 0.3, 0.8);
  auto step = [&](double now, uint32_t salt, double most) {
    const double d = draw(seed, salt, k, 0.2, 1) * most * (mix(seed, k, salt + 10) % 2 ? 1 : -1);
    return std::fabs(now + d) > most ? -d : d;
  };
  s.warm = step(cast->warm, 118, largest);
  s.tint = step(cast->tint, 119, largest / 3);
  cast->warm += s.warm;
  cast->tint += s.tint;
  cam->casts.push_back(s);
  return std::string("white balance ") + (s.warm > 0 ? "warmer" : "cooler");
}

// Where the lamp's highlight lies on glossy paper: somewhere on the pages.
Glare place_glare(const Layout& l, double strongest, uint32_t seed) {
  Glare g;
  g.x = l.gutter + draw(seed, 120, 0, -0.7, 0.7) * l.page_w;
  g.y = l.top + draw(seed, 121, 0, 0.2, 0.8) * l.page_h;
  g.radius = draw(seed, 122, 0, 70, 120);
  g.strength = draw(seed, 123, 0, 0.35, strongest);
  return g;
}

}  // namespace

ClipPlan plan_clip(const ClipSetup& setup) {
  ClipPlan p;
  const uint32_t seed = setup.seed;
  // A phone moved further away sees more of the desk.
  p.layout =
      make_layout(setup.width, setup.height, setup.screen, seed, setup.phone_moves ? 60 : 32);
  p.look = make_look(setup.desk, seed);
  CameraSettings& cam = p.camera;
  cam.noise = setup.noise;
  cam.blotch = setup.blotch;
  cam.drift = setup.drift;
  cam.drift_period = draw(seed, 51, 0, 3.5, 8);
  cam.flicker = setup.flicker;
  cam.shake = setup.shake;
  cam.rotation = setup.rotation;
  cam.cast_drift = setup.cast_drift;
  cam.exposure_time = setup.fps >= 30 ? 1 / 60.0 : (setup.fps >= 24 ? 1 / 48.0 : 1 / 25.0);
  const double w = setup.width, h = setup.height;
  double gain = 1;  // where the exposure steps have taken it
  double t = 0;
  Cast cast;                      // where the white balance has gone
  double book_x = 0, book_y = 0;  // where the slides have taken the book
  if (setup.focus) add_hunt(seed, 0, 0.0, &cam);
  if (setup.glare > 0) p.glare = place_glare(p.layout, setup.glare, seed);
  if (setup.open_on_page) {
    // A spread in view from the first frame, still until the first turn.
    p.opens_on_page = true;
    t = draw(seed, 94, 0, 1.8, 3.2);
    p.page_notes.push_back("; in view from the start");
  }
  for (int k = 0; k < setup.turns; ++k) {
    const uint32_t kk = uint32_t(k);
    Turn turn;
    turn.duration = draw(seed, 52, kk, setup.turn_min, setup.turn_max);
    // The clip opens on the first turn under way.
    turn.start = k == 0 && !setup.open_on_page ? -0.15 * turn.duration : t;
    turn.skin = setup.skin;
    turn.seed = mix(seed, kk, 53);
    turn.from_bottom = mix(seed, kk, 54) % 4 == 0;
    turn.release = mix(seed, kk, 55) % 4 != 0;
    turn.top_corner = mix(seed, kk, 56) % 5 == 0;
    if (setup.hand_rest && k % 2 == 0) turn.rest = draw(seed, 57, kk, 2, setup.hand_rest_max);
    if (setup.curl && k % 3 != 2) {
      turn.curl = draw(seed, 58, kk, 10, 16);
      turn.settle = draw(seed, 59, kk, 1, 2);
    } else {
      turn.curl = draw(seed, 58, kk, 1.5, 3);
      turn.settle = draw(seed, 59, kk, 0.15, 0.3);
    }
    if (setup.slow_leaves) {
      turn.edge_lift = draw(seed, 91, kk, 4, 14);
      turn.flat = draw(seed, 92, kk, 1.0, 1.7);
      turn.parallax = 1 / (kCameraHeight * p.layout.scale);
    }
    const TurnTimes tt = turn_times(turn);
    p.turns.push_back(turn);
    const double still = std::max(tt.flat, tt.hand_out) + 0.05;
    double rest = draw(seed, 60, kk, setup.rest_min, setup.rest_max);
    if (k == setup.turns - 1) rest = setup.length > 0 ? setup.length - still : std::max(rest, 2.5);
    std::string note;
    if (setup.ae > 0) {
      ExposureStep s;
      s.start = still + draw(seed, 61, kk, -0.25, 0.2);
      s.ramp = draw(seed, 62, kk, 0.2, 0.5);
      const double size = draw(seed, 63, kk, 0.1, setup.ae);
      // Up or down, whichever brings the exposure back toward its start.
      const bool up = gain < 0.95 ? true : (gain > 1.05 ? false : mix(seed, kk, 64) % 2 == 0);
      s.size = up ? size : -size / (1 + size);
      gain *= 1 + s.size;
      cam.steps.push_back(s);
      add(&note, std::string("exposure ") + (up ? "+" : "-") +
                     std::to_string(int(size * 100 + 0.5)) + " %");
    }
    if (setup.bump && k % 2 == 1) {
      Bump b;
      b.time = still + draw(seed, 65, kk, 0.35, 0.6) * rest;
      const double size = draw(seed, 66, kk, 5, 15), angle = draw(seed, 67, kk, 0, 2 * kPi);
      b.dx = size * dcos(angle);
      b.dy = size * dsin(angle);
      cam.bumps.push_back(b);
      add(&note, "bump " + std::to_string(int(size + 0.5)) + " px");
    }
    if (setup.shadow && k % 2 == 1) {
      PassingShadow s;
      s.start = still + 0.3;
      s.end = s.start + std::min(draw(seed, 68, kk, 2, 3), rest - 0.6);
      s.x0 = -0.35 * w;
      s.y0 = 0.55 * h;
      s.x1 = 0.3 * w;
      s.y1 = -0.45 * h;
      s.rx = 0.3 * w;
      s.ry = 0.28 * h;
      s.depth = draw(seed, 69, kk, 0.25, 0.4);
      p.shadows.push_back(s);
      add(&note, "a shadow passing");
    }
    if (setup.phone_moves && k % 2 == 0) add(&note, move_phone(seed, kk, still, rest, &cam));
    if (setup.book_slides && k % 2 == 1)
      add(&note, slide_book(seed, kk, still, rest, &book_x, &book_y, &p.slides));
    if (setup.focus) {
      add_hunt(seed, kk + 1, still, &cam);
      if (add_pulse(seed, kk, still, rest, &cam)) add(&note, "focus re-locks");
    }
    if (setup.cast > 0) add(&note, step_cast(seed, kk, still, setup.cast, &cast, &cam));
    if (turn.rest > 0) add(&note, "after a resting hand");
    if (turn.curl > 5) add(&note, "the leaf landed curled");
    if (turn.edge_lift > 0) {
      char what[80];
      std::snprintf(what, sizeof what, "the leaf's edge landed %.0f px up, flat %.1f s later",
                    turn.edge_lift, turn.flat);
      add(&note, what);
    }
    p.page_notes.push_back(note);
    t = still + rest;
  }
  p.seconds = t;
  return p;
}

FrameState frame_state(const ClipPlan& plan, const Camera& camera, double t) {
  FrameState st;
  const double e = plan.camera.exposure_time;
  const Layout& l = plan.layout;
  for (size_t k = 0; k < plan.turns.size(); ++k) {
    const Turn& turn = plan.turns[k];
    if (turn.start <= t + e) st.turn = int(k);
    const TurnTimes tt = turn_times(turn);
    for (int i = 0; i <= 2; ++i) {
      const double s = t + e * i / 2;
      if (s >= tt.lift && s <= tt.gone)
        st.lift = std::max(st.lift, leaf_lift(leaf_at(turn, s, l), l));
      if (s >= turn.start && s < tt.hand_out && !st.hand) {
        // The frame's bounds on the book, where the hand is drawn.
        const View v = camera.view(s);
        const View book = book_place(plan.slides, l, s);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int c = 0; c < 4; ++c) {
          const double sx = (c & 1) ? l.width : 0, sy = (c & 2) ? l.height : 0;
          double wx = v.x(sx, sy), wy = v.y(sx, sy);
          if (!plan.slides.empty()) {
            const double bx = book.x(wx, wy), by = book.y(wx, wy);
            wx = bx;
            wy = by;
          }
          x0 = std::min(x0, wx);
          x1 = std::max(x1, wx);
          y0 = std::min(y0, wy);
          y1 = std::max(y1, wy);
        }
        st.hand = hand_touches(hand_shape(hand_at(turn, s, l), l.scale), x0, y0, x1, y1);
      }
    }
  }
  return st;
}

bool truth_pages(const ClipPlan& plan, const Camera& camera, const std::vector<FrameTime>& frames,
                 std::vector<PageRange>* pages, std::string* error) {
  pages->clear();
  // A clip that opens on a page has that page before any movement.
  bool in_page = false, moved = plan.opens_on_page;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameState st = frame_state(plan, camera, frames[i].t);
    const bool still = st.lift < 0.25 && !st.hand;
    if (!still) {
      in_page = false;
      moved = true;
      continue;
    }
    if (in_page) {
      pages->back().last = int64_t(i);
      continue;
    }
    if (!moved) {
      *error = "frame " + std::to_string(i) + " lies still before any movement";
      return false;
    }
    pages->push_back({int64_t(i), int64_t(i)});
    in_page = true;
    moved = false;
  }
  if (pages->size() != plan.turns.size() + (plan.opens_on_page ? 1 : 0)) {
    *error = std::to_string(pages->size()) + " still stretches for " +
             std::to_string(plan.turns.size()) + " turns" +
             (plan.opens_on_page ? " and the opening page" : "");
    return false;
  }
  return true;
}

}  // namespace qm_clips
