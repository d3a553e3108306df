// The background followed: each cell's centre taken back to where it lay
// when the background was learned.
#include "steady/follow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {
namespace steady {

void follow_background(const Grid& g, int width, int height, const Similarity& pageToScene,
                       const uint8_t* background, uint8_t* followed) {
  const Similarity back = pageToScene.inverse();
  const double cx = 0.5 * width, cy = 0.5 * height;
  std::memset(followed, 0, size_t(g.padded()));
  for (int y = 0; y < g.height; ++y) {
    const double py = g.y0 + (y + 0.5) * g.cellH - cy;
    for (int x = 0; x < g.width; ++x) {
      const double px = g.x0 + (x + 0.5) * g.cellW - cx;
      double bx, by;
      back.map(px, py, &bx, &by);
      const int ux = std::clamp(int(std::floor((bx + cx - g.x0) / g.cellW)), 0, g.width - 1);
      const int uy = std::clamp(int(std::floor((by + cy - g.y0) / g.cellH)), 0, g.height - 1);
      followed[g.at(x, y)] = background[g.at(ux, uy)] | background[g.at(x, y)];
    }
  }
}

}  // namespace steady
}  // namespace qm
