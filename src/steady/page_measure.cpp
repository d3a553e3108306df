// The page measure: the page in the scene's light (the ratio of their
// paper levels, then the tone curve and row gains of the frames' light fit),
// print found, and the level that most of the print cells' differences stay
// within.
#include "steady/page_measure.h"

#include <algorithm>
#include <cmath>

#include "steady/limits.h"

namespace qm {
namespace steady {
namespace {

// Print: a cell darker than the paper around it by more than this, grey
// levels (in either image).
constexpr float kPrintLevels = 5;
// The difference is the level this share of the cells measured stays
// within: a new page's print differs in most of its cells, the same page's
// in a few (glare moved with the phone, the edges of a misread cell).
constexpr double kShare = 0.9;

// The differences, in eighths of a level up to 64.
struct Histogram {
  static constexpr int kBins = 512;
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
      tmp[y * cw + x] =
          half[y * cw + at(x - 1, cw)] + half[y * cw + x] + half[y * cw + at(x + 1, cw)];
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      level[y * cw + x] =
          (tmp[at(y - 1, ch) * cw + x] + tmp[y * cw + x] + tmp[at(y + 1, ch) * cw + x]) / 9;
  // Back on the cells: cell x lies at (x - 0.5) / 2 of the halved ones, a
  // quarter and three quarters of the way between two of them.
  float row[kMaxCells];
  for (int y = 0; y < h; ++y) {
    const int near = y / 2, far = at(y % 2 ? near + 1 : near - 1, ch);
    for (int x = 0; x < cw; ++x)
      row[x] = 0.75f * level[near * cw + x] + 0.25f * level[far * cw + x];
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
      s.page[g.at(x, y)] =
          Cell(std::clamp(page[i] * ratio * kCellOne + 0.5f, 0.0f, 255.0f * kCellOne));
      s.scene[g.at(x, y)] = Cell(std::clamp(scene[i] * kCellOne + 0.5f, 0.0f, 255.0f * kCellOne));
    }
  replicate_border(g, s.page);
  replicate_border(g, s.scene);
  const CompareOptions fit{o.evenLight, false, 0, 0, 3 * kCellOne};
  compare(g, s.scene, s.page, fit, s.compare);
  // The differences over the cells in view, and over those of them with
  // print in either image: darker than the paper around them by more than
  // kPrintLevels (margins, blank paper, a plain desk have none).
  Histogram all, print;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (!valid[i]) continue;
      const float d =
          std::fabs(float(s.scene[g.at(x, y)] - s.compare.predicted[g.at(x, y)]) / kCellOne);
      all.add(d);
      if (s.pagePaper[i] - page[i] > kPrintLevels || s.scenePaper[i] - scene[i] > kPrintLevels)
        print.add(d);
    }
  PageMeasure m;
  m.cells = all.count;
  m.printShare = all.count ? double(print.count) / all.count : 0;
  m.levels = (o.printOnly && print.count > 0 ? print : all).quantile(kShare);
  return m;
}

}  // namespace steady
}  // namespace qm
