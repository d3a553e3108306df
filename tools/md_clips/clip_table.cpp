#include "clip_table.h"

#include <algorithm>

#include "clip_math.h"

namespace qm_clips {

std::string ClipSetup::name() const {
  return condition + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
         std::to_string(fps);
}

namespace {

ClipSetup base(const char* condition, const char* what, int fps, int turns, Desk desk, int skin,
               int first_page, uint32_t seed) {
  ClipSetup c;
  c.condition = condition;
  c.what = what;
  c.fps = fps;
  c.turns = turns;
  c.desk = desk;
  c.skin = skin;
  c.first_page = first_page;
  c.seed = seed;
  return c;
}

std::vector<ClipSetup> make_table() {
  std::vector<ClipSetup> t;
  ClipSetup c;
  // The book opens in the reference chapter: consecutive pages of the same
  // layout, as real books have them.
  c = base("clean", "no camera effects; consecutive pages that look alike", 30, 9, Desk::kWood, 0,
           13, 101);
  t.push_back(c);
  c = base("noise3", "sensor noise, sigma 3 at mid grey", 30, 8, Desk::kGrey, 2, 2, 102);
  c.noise = 3;
  t.push_back(c);
  c = base("noise10", "sensor noise, sigma 10 at mid grey (night, analog gain)", 24, 8,
           Desk::kCloth, 3, 6, 103);
  c.noise = 10;
  t.push_back(c);
  c = base("noise10", "sensor noise, sigma 10, short", 15, 4, Desk::kWood, 1, 20, 104);
  c.noise = 10;
  c.turn_min = 0.6;
  c.rest_min = 1.5;
  c.rest_max = 3;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("blotch", "denoised sensor: noise in blotches of a few pixels, sigma 6", 30, 7,
           Desk::kGrey, 4, 9, 105);
  c.noise = 6;
  c.blotch = true;
  t.push_back(c);
  c = base("aestep", "auto-exposure steps of 10-40 % over 200-500 ms after each turn", 30, 8,
           Desk::kWood, 4, 16, 106);
  c.ae = 0.4;
  t.push_back(c);
  c = base("aestep", "auto-exposure steps after each turn, short", 15, 4, Desk::kCloth, 0, 24, 107);
  c.ae = 0.4;
  c.turn_min = 0.6;
  c.rest_min = 1.5;
  c.rest_max = 3;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("drift", "slow exposure drift, 15 %, period of seconds", 24, 7, Desk::kGrey, 1, 3, 108);
  c.drift = 0.15;
  t.push_back(c);
  c = base("flicker", "100 Hz lamp flicker rolling through the rows, 8 %", 30, 7, Desk::kWood, 2,
           11, 109);
  c.flicker = 0.08;
  t.push_back(c);
  c = base("shake07", "handheld: tremor and drift of 0.7 px", 30, 7, Desk::kCloth, 3, 7, 110);
  c.shake = 0.7;
  t.push_back(c);
  c = base("shake25", "handheld: tremor and drift of 2.5 px", 30, 7, Desk::kWood, 0, 14, 111);
  c.shake = 2.5;
  t.push_back(c);
  c = base("bump", "0.7 px shake and a bump of the phone (5-15 px, stays) during rests", 24, 4,
           Desk::kGrey, 2, 18, 112);
  c.shake = 0.7;
  c.bump = true;
  c.turn_min = 0.6;
  c.rest_min = 2.5;
  c.rest_max = 3.2;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("shadow", "a shadow passing over the desk and the left page during rests", 24, 7,
           Desk::kWood, 1, 5, 113);
  c.shadow = true;
  c.rest_min = 3;
  c.rest_max = 5;
  t.push_back(c);
  c = base("curl", "leaves landing curled near the gutter, settling over 1-2 s", 24, 7, Desk::kGrey,
           3, 12, 114);
  c.curl = true;
  t.push_back(c);
  c = base("handrest", "a hand resting on the new page for seconds, fidgeting", 24, 7, Desk::kCloth,
           4, 1, 115);
  c.hand_rest = true;
  c.rest_max = 3.5;
  t.push_back(c);
  c = base("handrest", "a hand resting on the new page, short", 15, 4, Desk::kWood, 2, 22, 116);
  c.hand_rest = true;
  c.turn_min = 0.6;
  c.rest_min = 1.2;
  c.rest_max = 1.8;
  c.hand_rest_max = 2.6;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("quick", "quick turns (0.4-0.7 s) with 1 s rests", 30, 10, Desk::kWood, 1, 4, 117);
  c.turn_min = 0.4;
  c.turn_max = 0.7;
  c.rest_min = 1.0;
  c.rest_max = 1.2;
  t.push_back(c);
  c = base("screen", "a tablet beside the book playing a video", 15, 6, Desk::kWood, 0, 8, 118);
  c.width = 1280;
  c.height = 720;
  c.screen = true;
  c.turn_min = 0.6;
  c.rest_max = 3;
  t.push_back(c);
  c = base("combined1", "noise 3, exposure steps, 0.7 px shake, 4 % flicker", 30, 8, Desk::kGrey, 2,
           10, 119);
  c.noise = 3;
  c.ae = 0.3;
  c.shake = 0.7;
  c.flicker = 0.04;
  t.push_back(c);
  c = base("combined1", "noise 3, exposure steps, 0.7 px shake, 4 % flicker", 24, 4, Desk::kCloth,
           3, 15, 120);
  c.width = 1280;
  c.height = 720;
  c.noise = 3;
  c.ae = 0.3;
  c.shake = 0.7;
  c.flicker = 0.04;
  c.rest_max = 2.5;
  c.length = 16;
  t.push_back(c);
  c = base("combined2", "noise 10, 8 % drift, curled leaves, resting hands", 24, 7, Desk::kWood, 4,
           17, 121);
  c.noise = 10;
  c.drift = 0.08;
  c.curl = true;
  c.hand_rest = true;
  c.rest_max = 3;
  t.push_back(c);
  c = base("combined3", "blotch noise, 2.5 px shake, a passing shadow, a bump; 10 % flicker", 15, 6,
           Desk::kCloth, 1, 19, 122);
  c.noise = 5;
  c.blotch = true;
  c.shake = 2.5;
  c.shadow = true;
  c.bump = true;
  c.flicker = 0.1;
  c.turn_min = 0.6;
  c.rest_min = 2.5;
  c.rest_max = 4.5;
  t.push_back(c);
  return t;
}

}  // namespace

const std::vector<ClipSetup>& clip_table() {
  static const std::vector<ClipSetup> table = make_table();
  return table;
}

bool select_clips(const std::string& set, std::vector<ClipSetup>* clips, std::string* error) {
  clips->clear();
  const std::vector<ClipSetup>& table = clip_table();
  if (set == "all" || set == "ci") {
    for (const ClipSetup& c : table)
      if (set == "all" || c.ci) clips->push_back(c);
    return true;
  }
  size_t i = 0;
  while (i <= set.size()) {
    size_t end = set.find(',', i);
    if (end == std::string::npos) end = set.size();
    const std::string name = set.substr(i, end - i);
    i = end + 1;
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ClipSetup& c) { return c.name() == name; });
    if (it == table.end()) {
      *error = "no clip named \"" + name + "\" (see --list)";
      return false;
    }
    clips->push_back(*it);
  }
  return true;
}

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

}  // namespace

ClipPlan plan_clip(const ClipSetup& setup) {
  ClipPlan p;
  const uint32_t seed = setup.seed;
  p.layout = make_layout(setup.width, setup.height, setup.screen, seed);
  p.look = make_look(setup.desk, seed);
  CameraSettings& cam = p.camera;
  cam.noise = setup.noise;
  cam.blotch = setup.blotch;
  cam.drift = setup.drift;
  cam.drift_period = draw(seed, 51, 0, 3.5, 8);
  cam.flicker = setup.flicker;
  cam.shake = setup.shake;
  cam.exposure_time = setup.fps >= 30 ? 1 / 60.0 : (setup.fps >= 24 ? 1 / 48.0 : 1 / 25.0);
  const double w = setup.width, h = setup.height;
  double gain = 1;  // where the exposure steps have taken it
  double t = 0;
  for (int k = 0; k < setup.turns; ++k) {
    const uint32_t kk = uint32_t(k);
    Turn turn;
    turn.duration = draw(seed, 52, kk, setup.turn_min, setup.turn_max);
    // The clip opens on the first turn under way.
    turn.start = k == 0 ? -0.15 * turn.duration : t;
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
    const TurnTimes tt = turn_times(turn);
    p.turns.push_back(turn);
    const double still = std::max(tt.land + turn.settle, tt.hand_out) + 0.05;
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
    if (turn.rest > 0) add(&note, "after a resting hand");
    if (turn.curl > 5) add(&note, "the leaf landed curled");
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
        const View v = camera.view(s);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int c = 0; c < 4; ++c) {
          const double sx = (c & 1) ? l.width : 0, sy = (c & 2) ? l.height : 0;
          x0 = std::min(x0, v.x(sx, sy));
          x1 = std::max(x1, v.x(sx, sy));
          y0 = std::min(y0, v.y(sx, sy));
          y1 = std::max(y1, v.y(sx, sy));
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
  bool in_page = false, moved = false;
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
  if (pages->size() != plan.turns.size()) {
    *error = std::to_string(pages->size()) + " still stretches for " +
             std::to_string(plan.turns.size()) + " turns";
    return false;
  }
  return true;
}

}  // namespace qm_clips
