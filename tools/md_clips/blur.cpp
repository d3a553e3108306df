/*
 * Blurs a plane in two one-dimensional passes, along rows into tmp and then down columns into out,
 * which costs far less than one square kernel.
 */
#include "blur.h"

#include <algorithm>

#include "clip_math.h"

namespace qm_clips {

void gaussian_blur(const std::vector<float>& in, int w, int h, double sigma,
                   std::vector<float>* tmp, std::vector<float>* out) {
  // Three sigmas each way, rounded, and at least 1: sigma 1.5 gives r = 5 and 11 weights.
  const int r = std::max(1, int(3 * sigma + 0.5));
  std::vector<float> k(size_t(2 * r + 1));
  // Dividing by the sum makes the weights add up to about 1, so a flat area keeps its level.
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += dexp(-0.5 * i * i / (sigma * sigma));
  for (int i = -r; i <= r; ++i)
    k[size_t(i + r)] = float(dexp(-0.5 * i * i / (sigma * sigma)) / sum);
  tmp->resize(in.size());
  out->resize(in.size());
  for (int y = 0; y < h; ++y) {
    const float* row = &in[size_t(y) * size_t(w)];
    float* o = &(*tmp)[size_t(y) * size_t(w)];
    for (int x = 0; x < w; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i)
        s += k[size_t(i + r)] * row[std::min(w - 1, std::max(0, x + i))];
      o[x] = s;
    }
  }
  for (int y = 0; y < h; ++y) {
    float* o = &(*out)[size_t(y) * size_t(w)];
    // Whole weighted rows are added up below, so out has to start from zero.
    std::fill(o, o + w, 0.0f);
    for (int i = -r; i <= r; ++i) {
      const float* row = &(*tmp)[size_t(std::min(h - 1, std::max(0, y + i))) * size_t(w)];
      const float ki = k[size_t(i + r)];
      for (int x = 0; x < w; ++x) o[x] += ki * row[x];
    }
  }
}

}  // namespace qm_clips
