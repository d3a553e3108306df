#include "clip_render.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "blur.h"
#include "clip_math.h"
#include "clip_plan.h"

namespace qm_clips {
namespace {

class Renderer {
 public:
  Renderer(const ClipSetup& setup, const ClipPlan& plan, const std::vector<Grey>& sources)
      : setup_(setup),
        plan_(plan),
        sources_(sources),
        scene_(plan.layout, plan.look, setup.seed, !plan.slides.empty()),
        camera_(plan.camera, plan.layout, setup.seed),
        slid_(!plan.slides.empty()) {
    const size_t n = size_t(plan.layout.width) * size_t(plan.layout.height);
    for (std::vector<float>* v : {&r_, &g_, &b_, &lr_, &lg_, &lb_, &tmp_}) v->resize(n);
    yuv_.resize(n + n / 2);
    const View v = camera_.view(0);
    start_x_ = v.x(0.5 * plan.layout.width, 0.5 * plan.layout.height);
    start_y_ = v.y(0.5 * plan.layout.width, 0.5 * plan.layout.height);
  }

  const Camera& camera() const { return camera_; }

  // The page image j of the clip's book, at its size in the texture.
  const Grey& print(int j) {
    auto it = prints_.find(j);
    if (it != prints_.end()) return it->second;
    const Layout& l = plan_.layout;
    const Grey& src = sources_[size_t(setup_.first_page + j) % sources_.size()];
    const uint32_t seed = mix(setup_.seed, uint32_t(j), 71);
    // Pages of other proportions (A4 in a letter-sized book) fit whole on the
    // paper; a drawn set places the print afresh.
    const double aspect = double(l.page_w) / double(l.page_h);
    const bool fits = std::fabs(double(src.w) / double(src.h) / aspect - 1) < 0.02;
    if (fits && !setup_.place_print)
      return prints_[j] = print_at_size(src, 2 * l.page_w, 2 * l.page_h, seed);
    const bool place = setup_.place_print;
    const Grey paper = page_on_paper(src, aspect, place ? draw(seed, 72, 0, 0, 0.08) : 0,
                                     place ? draw(seed, 73, 0, 0.2, 0.8) : 0.5,
                                     place ? draw(seed, 74, 0, 0.2, 0.8) : 0.5);
    return prints_[j] = print_at_size(paper, 2 * l.page_w, 2 * l.page_h, seed);
  }

  void frame(const FrameTime& f, std::vector<uint8_t>* out);

 private:
  Rgb point(double x, double y, double t, int sample);
  // The book's point beneath a world point.
  double book_x(double x, double y) const { return slid_ ? book_.x(x, y) : x; }
  double book_y(double x, double y) const { return slid_ ? book_.y(x, y) : y; }
  // The lamp's highlight on glossy paper at a world point (0 for none).
  double glare(double x, double y) const {
    return plan_.glare.strength > 0 ? plan_.glare.at(x, y, glare_x_, glare_y_, plan_.layout.scale)
                                    : 0.0;
  }
  // The scene over rows y0 to y1 and columns x0 to x1 (inclusive) into
  // r_, g_, b_; the moving parts' samples inside the box sx0..sy1.
  void scene_picture(double t, int k_in, int k_cam, const std::vector<View>& views_in,
                     const std::vector<View>& views_out, int sx0, int sy0, int sx1, int sy1, int x0,
                     int y0, int x1, int y1);
  // The lens's blur of r_, g_, b_ into lr_, lg_, lb_ over the same box.
  void lens_blur(int x0, int y0, int x1, int y1);
  // lr_, lg_, lb_ through the focus, the exposure and the white balance
  // into the frame's bytes.
  void colour(double t, int64_t sensor, std::vector<uint8_t>* out);
  void set_pages(int left, int right);

  const ClipSetup& setup_;
  const ClipPlan& plan_;
  const std::vector<Grey>& sources_;
  BookScene scene_;
  Camera camera_;
  std::map<int, Grey> prints_;
  int left_ = -1, right_ = -1;
  // This frame's moving parts, per sub-frame sample.
  int leaf_turn_ = -1;
  const Grey* leaf_front_ = nullptr;
  const Grey* leaf_back_ = nullptr;
  std::vector<LeafRaster> leaves_;
  std::vector<HandShape> hands_;
  std::vector<float> r_, g_, b_;     // the scene
  std::vector<float> lr_, lg_, lb_;  // through the lens
  std::vector<float> fr_, fg_, fb_;  // out of focus
  std::vector<float> tmp_, yuv_;
  // The book's place this frame, when it slides.
  bool slid_ = false;
  View book_;
  // Where the camera looked at first; the highlight's centre this frame.
  double start_x_ = 0, start_y_ = 0, glare_x_ = 0, glare_y_ = 0;
  // The planes hold a still frame's pictures: its pages, its view, the book's place.
  bool kept_ = false;
  int kept_left_ = -1, kept_right_ = -1;
  View kept_view_, kept_book_;
};

void Renderer::set_pages(int left, int right) {
  if (left != left_) scene_.set_page(0, print(left));
  if (right != right_) scene_.set_page(1, print(right));
  left_ = left;
  right_ = right;
}

Rgb Renderer::point(double x, double y, double t, int sample) {
  const Layout& l = plan_.layout;
  // The hand, the leaf and the print are drawn on the book, which may have
  // slid; the light, the desk and the tablet stay.
  const double bx = book_x(x, y), by = book_y(x, y);
  // The hand lies over everything: where it covers the point fully, nothing
  // beneath needs working out.
  const HandShape* hand =
      sample >= 0 && hands_[size_t(sample)].near_at(bx, by) ? &hands_[size_t(sample)] : nullptr;
  double d = 1e9;
  Rgb skin;
  if (hand) {
    d = hand_distance(*hand, bx, by);
    if (d < 1)
      skin = hand->skin *
             ((0.78 + 0.22 * smoothstep(0, 0.05 * hand->length, -d)) * scene_.light(x, y));
    if (d <= -0.5) return skin;
  }
  Rgb c;
  if (scene_.in_screen(x, y)) {
    c = scene_.screen_rgb(x, y, t);
  } else {
    double u, light, shadow = 1;
    bool back;
    const Rgb kHighlight{252, 248, 240};
    if (sample >= 0 && leaf_turn_ >= 0 &&
        leaves_[size_t(sample)].at(bx, by, &u, &light, &back, &shadow)) {
      const Grey& p = back ? *leaf_back_ : *leaf_front_;
      const double px = back ? 2 * (l.page_w - u) : 2 * u;
      c = scene_.page_rgb(p.sample(px, 2 * (by - l.top)), u, x, y) * light;
      const double g = glare(x, y);
      if (g > 0) c = mix_rgb(c, kHighlight, g);
    } else {
      c = (slid_ ? scene_.sample_slid(x, y, bx, by) : scene_.sample(x, y)) * shadow;
      const double g = glare(x, y);
      if (g > 0 && scene_.on_page(bx, by)) c = mix_rgb(c, kHighlight * shadow, g);
    }
    for (const PassingShadow& s : plan_.shadows) c = c * s.factor(x, y, t);
  }
  if (hand) {
    const double ds = hand_distance(*hand, bx - hand->shadow_dx, by - hand->shadow_dy);
    c = c * (1 - 0.38 * smoothstep(hand->shadow_soft, -hand->shadow_soft, ds));
    if (d < 1) c = mix_rgb(c, skin, clampd(0.5 - d, 0, 1));
  }
  return c;
}

void Renderer::frame(const FrameTime& f, std::vector<uint8_t>* out) {
  const Layout& l = plan_.layout;
  const int w = l.width, h = l.height;
  const double t = f.t, e = plan_.camera.exposure_time;
  // Which leaf is turning, which hand is in the picture, which pages lie open.
  leaf_turn_ = -1;
  int hand_turn = -1, done = 0;
  for (size_t k = 0; k < plan_.turns.size(); ++k) {
    const Turn& turn = plan_.turns[k];
    const TurnTimes tt = turn_times(turn);
    if (t + e >= tt.lift && t <= tt.gone) leaf_turn_ = int(k);
    if (tt.gone < t) done = int(k) + 1;
    if (t + e >= turn.start && t < tt.hand_out) hand_turn = int(k);
  }
  if (leaf_turn_ >= 0) {
    set_pages(2 * leaf_turn_, 2 * leaf_turn_ + 3);
    // The leaf's front is the old right page, its back the new left one.
    leaf_front_ = &print(2 * leaf_turn_ + 1);
    leaf_back_ = &print(2 * leaf_turn_ + 2);
  } else
    set_pages(2 * done, 2 * done + 1);
  // How many samples the exposure needs: the moving edge or fingertip
  // should step about 5 pixels between them, at most 4 samples.
  int k_move = 1;
  if (leaf_turn_ >= 0) {
    const Turn& turn = plan_.turns[size_t(leaf_turn_)];
    double xa, za, xb, zb;
    leaf_corner(leaf_at(turn, t, l), l, &xa, &za);
    leaf_corner(leaf_at(turn, t + e, l), l, &xb, &zb);
    k_move = std::max(k_move, 1 + int((std::fabs(xa - xb) + 0.3 * std::fabs(za - zb)) / 5));
  }
  if (hand_turn >= 0) {
    const Turn& turn = plan_.turns[size_t(hand_turn)];
    const HandPose a = hand_at(turn, t, l), b = hand_at(turn, t + e, l);
    const double d = !a.present || !b.present
                         ? 0.0
                         : std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)) +
                               std::fabs(a.dir - b.dir) * a.length;
    k_move = std::max(k_move, 1 + int(d / 5));
  }
  k_move = std::min(k_move, 4);
  const int k_cam = camera_.motion_samples(t);
  const bool moving = leaf_turn_ >= 0 || hand_turn >= 0;
  const int k_in = moving ? std::max(k_move, k_cam) : k_cam;
  std::vector<View> views_in(static_cast<size_t>(k_in)), views_out(static_cast<size_t>(k_cam));
  for (int j = 0; j < k_cam; ++j) views_out[size_t(j)] = camera_.view(t + (j + 0.5) / k_cam * e);
  if (slid_) book_ = book_place(plan_.slides, l, t + 0.5 * e);
  if (plan_.glare.strength > 0) {
    // The lamp mirrored in the page moves by half the camera's shift.
    const View& v = views_out[0];
    glare_x_ = plan_.glare.x + 0.5 * (v.x(0.5 * w, 0.5 * h) - start_x_);
    glare_y_ = plan_.glare.y + 0.5 * (v.y(0.5 * w, 0.5 * h) - start_y_);
  }
  leaves_.resize(size_t(k_in));
  hands_.assign(size_t(k_in), HandShape());
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;  // the moving parts' world bounds
  for (int j = 0; j < k_in; ++j) {
    const double tj = t + (j + 0.5) / k_in * e;
    views_in[size_t(j)] = camera_.view(tj);
    if (leaf_turn_ >= 0) {
      leaves_[size_t(j)].draw(leaf_at(plan_.turns[size_t(leaf_turn_)], tj, l), l);
      x0 = std::min(x0, double(leaves_[size_t(j)].x0()));
      x1 = std::max(x1, double(leaves_[size_t(j)].x1()));
      y0 = std::min(y0, double(leaves_[size_t(j)].y0()));
      y1 = std::max(y1, double(leaves_[size_t(j)].y1()));
    }
    if (hand_turn >= 0) {
      HandShape& hs = hands_[size_t(j)];
      hs = hand_shape(hand_at(plan_.turns[size_t(hand_turn)], tj, l), l.scale);
      if (hs.present) {
        x0 = std::min(x0, hs.x0);
        x1 = std::max(x1, hs.x1);
        y0 = std::min(y0, hs.y0);
        y1 = std::max(y1, hs.y1);
      }
    }
  }
  // The moving parts' bounds on the screen (drawn on the book, which may
  // have slid).
  int sx0 = w, sy0 = h, sx1 = -1, sy1 = -1;
  if (moving && x1 > x0) {
    const View& v = views_in[0];
    for (int c = 0; c < 4; ++c) {
      double wx = (c & 1) ? x1 : x0, wy = (c & 2) ? y1 : y0;
      if (slid_) {
        const double bx = wx;
        wx = book_.back_x(bx, wy);
        wy = book_.back_y(bx, wy);
      }
      const double sx = v.back_x(wx, wy), sy = v.back_y(wx, wy);
      sx0 = std::min(sx0, int(std::floor(sx)) - 8);
      sx1 = std::max(sx1, int(std::ceil(sx)) + 8);
      sy0 = std::min(sy0, int(std::floor(sy)) - 8);
      sy1 = std::max(sy1, int(std::ceil(sy)) + 8);
    }
  }
  // A still frame seen from where the last still frame was seen looks the
  // same before the exposure: its pictures are kept and reused, all but the
  // tablet's video, which is drawn again.
  bool still = !moving && k_cam == 1;
  for (const PassingShadow& s : plan_.shadows) still = still && (t + e <= s.start || t >= s.end);
  const View& v0 = views_out[0];
  const bool reuse = still && kept_ && kept_left_ == left_ && kept_right_ == right_ &&
                     v0 == kept_view_ && (!slid_ || book_ == kept_book_);
  if (!reuse) {
    scene_picture(t, k_in, k_cam, views_in, views_out, sx0, sy0, sx1, sy1, 0, 0, w - 1, h - 1);
    lens_blur(0, 0, w - 1, h - 1);
    kept_ = still;
    kept_left_ = left_;
    kept_right_ = right_;
    kept_view_ = v0;
    kept_book_ = book_;
  } else if (l.screen) {
    // The tablet's bounds on the screen, and a pixel more for the blur.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int c = 0; c < 4; ++c) {
      const double wx = (c & 1) ? l.screen_x1 : l.screen_x0;
      const double wy = (c & 2) ? l.screen_y1 : l.screen_y0;
      const double sx = v0.back_x(wx, wy), sy = v0.back_y(wx, wy);
      x0 = std::min(x0, int(std::floor(sx)) - 3);
      x1 = std::max(x1, int(std::ceil(sx)) + 3);
      y0 = std::min(y0, int(std::floor(sy)) - 3);
      y1 = std::max(y1, int(std::ceil(sy)) + 3);
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    scene_picture(t, 1, 1, views_in, views_out, w, h, -1, -1, x0, y0, x1, y1);
    lens_blur(x0, y0, x1, y1);
  }
  colour(t, f.sensor, out);
}

void Renderer::scene_picture(double t, int k_in, int k_cam, const std::vector<View>& views_in,
                             const std::vector<View>& views_out, int sx0, int sy0, int sx1, int sy1,
                             int x0, int y0, int x1, int y1) {
  const int w = plan_.layout.width;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const bool in = x >= sx0 && x <= sx1 && y >= sy0 && y <= sy1;
      const double px = x + 0.5, py = y + 0.5;
      auto at = [&](const View& v, int j) {
        return point(v.x(px, py) - 0.5, v.y(px, py) - 0.5, t, j);
      };
      Rgb acc;
      int n = 0;
      if (!in) {
        for (const View& v : views_out) acc = acc + at(v, -1);
        n = k_cam;
      } else {
        bool near = false, leaf = false;
        for (int j = 0; j < k_in && !near; ++j) {
          const View& v = views_in[size_t(j)];
          const double wx = v.x(px, py), wy = v.y(px, py);
          near = hands_[size_t(j)].near_at(book_x(wx, wy), book_y(wx, wy));
          leaf =
              leaf || (leaf_turn_ >= 0 && leaves_[size_t(j)].touches(book_x(wx - 0.5, wy - 0.5),
                                                                     book_y(wx - 0.5, wy - 0.5)));
        }
        if (!near && !leaf) {
          // Nothing moving reaches it: seen as outside.
          for (const View& v : views_out) acc = acc + at(v, -1);
          n = k_cam;
        } else if (k_in == 1) {
          acc = at(views_in[0], 0);
          n = 1;
        } else {
          // Where no hand comes near and the first and last samples agree,
          // nothing moves across the pixel: those two stand for all.
          const Rgb a = at(views_in[0], 0);
          const Rgb c = at(views_in[size_t(k_in - 1)], k_in - 1);
          acc = a + c;
          n = 2;
          const bool same =
              std::fabs(a.r - c.r) + std::fabs(a.g - c.g) + std::fabs(a.b - c.b) < 0.05;
          if (k_in > 2 && (near || !same)) {
            for (int j = 1; j + 1 < k_in; ++j) acc = acc + at(views_in[size_t(j)], j);
            n = k_in;
          }
        }
      }
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const double inv = 1.0 / n;
      r_[i] = float(acc.r * inv);
      g_[i] = float(acc.g * inv);
      b_[i] = float(acc.b * inv);
    }
  }
}

void Renderer::lens_blur(int x0, int y0, int x1, int y1) {
  // [1 2 1] / 4 each way, the frame's edge pixels repeated.
  const int w = plan_.layout.width, h = plan_.layout.height;
  const int ty0 = std::max(0, y0 - 1), ty1 = std::min(h - 1, y1 + 1);
  const std::vector<float>* in[] = {&r_, &g_, &b_};
  std::vector<float>* out[] = {&lr_, &lg_, &lb_};
  for (int c = 0; c < 3; ++c) {
    const std::vector<float>& p = *in[c];
    for (int y = ty0; y <= ty1; ++y) {
      const float* row = &p[size_t(y) * size_t(w)];
      float* o = &tmp_[size_t(y) * size_t(w)];
      for (int x = x0; x <= x1; ++x)
        o[x] =
            0.25f * row[std::max(0, x - 1)] + 0.5f * row[x] + 0.25f * row[std::min(w - 1, x + 1)];
    }
    std::vector<float>& q = *out[c];
    for (int y = y0; y <= y1; ++y) {
      const float* up = &tmp_[size_t(std::max(0, y - 1)) * size_t(w)];
      const float* mid = &tmp_[size_t(y) * size_t(w)];
      const float* down = &tmp_[size_t(std::min(h - 1, y + 1)) * size_t(w)];
      float* o = &q[size_t(y) * size_t(w)];
      for (int x = x0; x <= x1; ++x) o[x] = 0.25f * up[x] + 0.5f * mid[x] + 0.25f * down[x];
    }
  }
}

void Renderer::colour(double t, int64_t sensor, std::vector<uint8_t>* out) {
  const int w = plan_.layout.width, h = plan_.layout.height;
  // Exposure (white balance moving with it), flicker, vignetting; then
  // full-range YUV, chroma averaged over each 2x2 block.
  const double gain = camera_.gain(t);
  double wr = gain * (1 + 0.04 * (gain - 1)), wg = gain, wb = gain * (1 - 0.04 * (gain - 1));
  const CameraSettings& cs = plan_.camera;
  if (!cs.casts.empty() || cs.cast_drift > 0) {
    double k[3];
    camera_.white_balance(t, k);
    wr *= k[0];
    wg *= k[1];
    wb *= k[2];
  }
  // Out of focus: the lens's picture blurred further.
  const std::vector<float>*r = &lr_, *g = &lg_, *b = &lb_;
  const double sigma = camera_.focus_blur(t + 0.5 * cs.exposure_time);
  if (sigma > 0.05) {
    gaussian_blur(lr_, w, h, sigma, &tmp_, &fr_);
    gaussian_blur(lg_, w, h, sigma, &tmp_, &fg_);
    gaussian_blur(lb_, w, h, sigma, &tmp_, &fb_);
    r = &fr_;
    g = &fg_;
    b = &fb_;
  }
  const int cw = w / 2, ch = h / 2;
  float* yp = yuv_.data();
  float* up = yp + size_t(w) * size_t(h);
  float* vp = up + size_t(cw) * size_t(ch);
  std::fill(up, up + 2 * size_t(cw) * size_t(ch), 0.0f);
  for (int y = 0; y < h; ++y) {
    const double row = camera_.row_light(t, y);
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const double k = row * camera_.vignette(x, y);
      const double rv = (*r)[i] * wr * k, gv = (*g)[i] * wg * k, bv = (*b)[i] * wb * k;
      yp[i] = float(0.299 * rv + 0.587 * gv + 0.114 * bv);
      if (x / 2 < cw && y / 2 < ch) {
        const size_t c = size_t(y / 2) * size_t(cw) + size_t(x / 2);
        up[c] += float(0.25 * (-0.168736 * rv - 0.331264 * gv + 0.5 * bv));
        vp[c] += float(0.25 * (0.5 * rv - 0.418688 * gv - 0.081312 * bv));
      }
    }
  }
  for (size_t c = 0; c < 2 * size_t(cw) * size_t(ch); ++c) up[c] += 128.0f;
  camera_.expose(yuv_, sensor, out);
}

}  // namespace

bool render_clip(const ClipSetup& setup, const std::vector<Grey>& sources, const ByteSink& sink,
                 ClipResult* result, std::string* error) {
  if (sources.empty()) {
    *error = "no page images";
    return false;
  }
  result->plan = plan_clip(setup);
  const ClipPlan& plan = result->plan;
  Renderer renderer(setup, plan, sources);
  result->frames = frame_schedule(setup.fps, plan.seconds, setup.drop_rate, setup.burst_rate,
                                  mix(setup.seed, 81));
  if (!truth_pages(plan, renderer.camera(), result->frames, &result->pages, error)) {
    *error = setup.name() + ": " + *error;
    return false;
  }
  result->page_images.clear();
  // The opening page shows the book's first two images; each turn's page the
  // next two.
  const int opening = plan.opens_on_page ? 1 : 0;
  for (size_t k = 0; k < result->pages.size(); ++k)
    result->page_images.push_back((setup.first_page + 2 * (int(k) - opening) + 2) %
                                  int(sources.size()));
  // The bundled clips' header (tools/md_replay/input/clip_paint.h): 4:2:0, full range.
  const std::string header = "YUV4MPEG2 W" + std::to_string(setup.width) + " H" +
                             std::to_string(setup.height) + " F" + std::to_string(setup.fps) +
                             ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  static const char kFrame[] = "FRAME\n";
  std::vector<uint8_t> planes;
  for (const FrameTime& f : result->frames) {
    bytes.insert(bytes.end(), kFrame, kFrame + 6);
    if (!sink(bytes.data(), bytes.size())) {
      *error = "cannot write the clip";
      return false;
    }
    bytes.clear();
    renderer.frame(f, &planes);
    if (!sink(planes.data(), planes.size())) {
      *error = "cannot write the clip";
      return false;
    }
  }
  return true;
}

}  // namespace qm_clips
