// The same-page guard's view and comparison. Run once a settled scene, not a
// frame, so they are written plainly.
#include "steady/page.h"

#include <algorithm>
#include <cstdlib>

namespace qm {
namespace steady {

void page_view(const Grid& g, const Cell* cells, int16_t* view) {
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      int sum = 0, n = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        const int yy = std::clamp(y + dy, 0, g.height - 1);
        for (int dx = -2; dx <= 2; ++dx) {
          sum += cells[g.at(std::clamp(x + dx, 0, g.width - 1), yy)];
          ++n;
        }
      }
      const int mean = sum / n;
      view[g.at(x, y)] =
          int16_t(std::min(int(cells[g.at(x, y)]) * 1024 / (mean + kCellOne), 16383));
    }
  }
  replicate_border(g, view);
}

double page_difference(const Grid& g, const int16_t* a, const int16_t* b, int tolerance) {
  const int st = g.stride();
  double best = 1.0;
  for (int dy = -kPageShift; dy <= kPageShift; ++dy) {
    for (int dx = -kPageShift; dx <= kPageShift; ++dx) {
      // The cells of a whose shifted cell lies inside b, away from b's edge.
      const int x0 = std::max(0, -dx), x1 = std::min(g.width, g.width - dx);
      const int y0 = std::max(0, -dy), y1 = std::min(g.height, g.height - dy);
      if (x1 <= x0 || y1 <= y0) continue;
      int differ = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const int v = a[g.at(x, y)];
          const int j = g.at(x + dx, y + dy);
          // Half a cell of shift forgiven towards any neighbour of b.
          const int w = b[j];
          const int lo = std::min({w, (w + b[j - 1]) / 2, (w + b[j + 1]) / 2, (w + b[j - st]) / 2,
                                   (w + b[j + st]) / 2});
          const int hi = std::max({w, (w + b[j - 1]) / 2, (w + b[j + 1]) / 2, (w + b[j - st]) / 2,
                                   (w + b[j + st]) / 2});
          differ += v > hi + tolerance || v < lo - tolerance;
        }
      }
      best = std::min(best, double(differ) / double((x1 - x0) * (y1 - y0)));
    }
  }
  return best;
}

}  // namespace steady
}  // namespace qm
