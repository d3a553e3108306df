// The page measure: light evened out, print found, the differences' share
// taken over the print cells.
#include "steady/page_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

struct Histogram {
  static constexpr int kBins = 512;  // eighths of a level up to 64
  int n[kBins] = {};
  int count = 0;
  void add(float d) {
    ++n[std::min(int(d * 8), kBins - 1)];
    ++count;
  }
  double quantile(double q) const {
    if (count == 0) return 0;
    int seen = 0, b = 0;
    while (b < kBins - 1 && (seen += n[b]) < q * count) ++b;
    return (b + 0.5) / 8;
  }
};


// The paper's level around each cell, worked out on cells of 2 x 2: the
// brightest within 2 of them either way, the mean of 3 x 3 of those, then
// sampled back between them (edges repeated). Print does not lower it while
// paper shows between lines; a shadow or the lens's falloff does.
void paper_level(int w, int h, const float* in, float* scratch, float* out) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  float* half = scratch;
  float* tmp = scratch + cw * ch;
  float* level = tmp + cw * ch;
  for (int y = 0; y < ch; ++y) {
    const float* r0 = in + std::min(2 * y, h - 1) * w;
    const float* r1 = in + std::min(2 * y + 1, h - 1) * w;
    for (int x = 0; x < cw; ++x) {
      const int a = std::min(2 * x, w - 1), b = std::min(2 * x + 1, w - 1);
      half[y * cw + x] = 0.25f * (r0[a] + r0[b] + r1[a] + r1[b]);
    }
  }
  auto at = [](int v, int n) { return std::clamp(v, 0, n - 1); };
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      float m = 0;
      for (int d = -2; d <= 2; ++d) m = std::max(m, half[y * cw + at(x + d, cw)]);
      tmp[y * cw + x] = m;
    }
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      float m = 0;
      for (int d = -2; d <= 2; ++d) m = std::max(m, tmp[at(y + d, ch) * cw + x]);
      half[y * cw + x] = m;
    }
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      tmp[y * cw + x] = half[y * cw + at(x - 1, cw)] + half[y * cw + x] + half[y * cw + at(x + 1, cw)];
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      level[y * cw + x] =
          (tmp[at(y - 1, ch) * cw + x] + tmp[y * cw + x] + tmp[at(y + 1, ch) * cw + x]) / 9;
  // Back on the cells: cell x lies at (x - 0.5) / 2 of the halved ones, a
  // quarter and three quarters of the way between two of them.
  float row[kMaxCells];
  for (int y = 0; y < h; ++y) {
    const int near = y / 2, far = at(y % 2 ? near + 1 : near - 1, ch);
    for (int x = 0; x < cw; ++x) row[x] = 0.75f * level[near * cw + x] + 0.25f * level[far * cw + x];
    for (int x = 0; x < w; ++x) {
      const int n = x / 2, f = at(x % 2 ? n + 1 : n - 1, cw);
      out[y * w + x] = 0.75f * row[n] + 0.25f * row[f];
    }
  }
}

}  // namespace

PageMeasure measure_difference(const Grid& g, const float* page, const float* scene,
                               const uint8_t* valid, const MeasureOptions& o,
                               const MeasureScratch& s) {
  const int w = g.width, h = g.height;
  paper_level(w, h, page, s.spare, s.pagePaper);
  paper_level(w, h, scene, s.spare, s.scenePaper);

  // The page in the scene's light: each cell times the ratio of the paper
  // levels around it (a shadow, the lens's falloff moved with the phone),
  // then the tone curve and the row gains fitted as between frames (an
  // exposure step that clips paper, flicker's bands).
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      const float ratio = o.evenLight ? s.scenePaper[i] / std::max(s.pagePaper[i], 1.0f) : 1.0f;
      s.page[g.at(x, y)] = Cell(std::clamp(page[i] * ratio * kCellOne + 0.5f, 0.0f, 255.0f * kCellOne));
      s.scene[g.at(x, y)] = Cell(std::clamp(scene[i] * kCellOne + 0.5f, 0.0f, 255.0f * kCellOne));
    }
  replicate_border(g, s.page);
  replicate_border(g, s.scene);
  const CompareOptions fit{o.evenLight, false, 0, 0, 3 * kCellOne};
  compare(g, s.scene, s.page, fit, s.compare);
  float* d = s.spare;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d[y * w + x] = float(s.scene[g.at(x, y)] - s.compare.predicted[g.at(x, y)]) / kCellOne;
  Histogram all, print, block, blockAll, print10;
  auto is_print = [&](int i, float t) {
    return s.pagePaper[i] - page[i] > t || s.scenePaper[i] - scene[i] > t;
  };
  for (int i = 0; i < w * h; ++i) {
    if (!valid[i]) continue;
    all.add(std::fabs(d[i]));
    if (is_print(i, 5)) print.add(std::fabs(d[i]));
    if (is_print(i, 10)) print10.add(std::fabs(d[i]));
  }
  for (int y = 0; y + 1 < h; y += 2)
    for (int x = 0; x + 1 < w; x += 2) {
      const int i = y * w + x;
      if (!(valid[i] && valid[i + 1] && valid[i + w] && valid[i + w + 1])) continue;
      const float m = 0.25f * std::fabs(d[i] + d[i + 1] + d[i + w] + d[i + w + 1]);
      blockAll.add(m);
      if (is_print(i, 5) || is_print(i + 1, 5) || is_print(i + w, 5) || is_print(i + w + 1, 5))
        block.add(m);
    }
  PageMeasure m;
  m.cells = all.count;
  m.printShare = all.count ? double(print.count) / all.count : 0;
  const Histogram& used = o.printOnly ? print : all;
  m.levels = used.quantile(0.9);
  if (std::getenv("QM_GUARD_TRACE"))
    std::fprintf(stderr, " all %.2f %.2f %.2f p6 %.2f %.2f %.2f p12 %.2f %.2f %.2f b %.2f %.2f %.2f ba %.2f %.2f %.2f p10 %.2f %.2f %.2f share %.3f %.3f",
                 all.quantile(.5), all.quantile(.75), all.quantile(.9), print.quantile(.5),
                 print.quantile(.75), print.quantile(.9), print.quantile(.95),
                 print.quantile(.98), print.quantile(.99), block.quantile(.5), block.quantile(.75), block.quantile(.9),
                 blockAll.quantile(.5), blockAll.quantile(.75), blockAll.quantile(.9),
                 print10.quantile(.5), print10.quantile(.75), print10.quantile(.9),
                 all.count ? double(print.count) / all.count : 0,
                 all.count ? double(print10.count) / all.count : 0);
  return m;
}

}  // namespace steady
}  // namespace qm
