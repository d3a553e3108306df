// The page measure: light evened out, print found, the differences' share
// taken over the print cells.
#include "steady/page_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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


// The paper's level around each cell: the brightest of the 7 x 7 cells
// around it, then the mean of 5 x 5 of those (edges repeated). Print does
// not lower it while paper shows between lines; a shadow or the lens's
// falloff does.
void paper_level(int w, int h, const float* in, float* tmp, float* out) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float m = 0;
      for (int dx = -3; dx <= 3; ++dx) m = std::max(m, in[y * w + std::clamp(x + dx, 0, w - 1)]);
      tmp[y * w + x] = m;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float m = 0;
      for (int dy = -3; dy <= 3; ++dy) m = std::max(m, tmp[std::clamp(y + dy, 0, h - 1) * w + x]);
      out[y * w + x] = m;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float m = 0;
      for (int dx = -2; dx <= 2; ++dx) m += out[y * w + std::clamp(x + dx, 0, w - 1)];
      tmp[y * w + x] = m;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float m = 0;
      for (int dy = -2; dy <= 2; ++dy) m += tmp[std::clamp(y + dy, 0, h - 1) * w + x];
      out[y * w + x] = m / 25;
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
  m.levels = used.quantile(0.75);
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
