/*
 * Supplies the grey page images and turns them into printed paper. Pages come either from a
 * directory of PGM files or from a seed, and both give row-by-row floats with white at 255.
 * page_on_paper sets such a page on a larger white sheet, and print_at_size resamples it to its
 * final size. That last step leaves the 0-255 scale for print values, so padding with 255 has to
 * come before it. The reading functions return false and fill in *error when something fails.
 */
#include "page_images.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "clip_math.h"

namespace qm_clips {

// Bilinear, with points outside the image taking the border's value. The left column stops at w -
// 2 so that a right neighbour exists: with w = 10 and x = 9, x0 is 8 and tx is 1, which gives
// column 9 alone. An image one pixel wide uses column 0 for both.
double Grey::sample(double x, double y) const {
  x = clampd(x, 0.0, double(w - 1));
  y = clampd(y, 0.0, double(h - 1));
  const int x0 = std::min(int(x), w - 2 < 0 ? 0 : w - 2);
  const int y0 = std::min(int(y), h - 2 < 0 ? 0 : h - 2);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double tx = x - x0, ty = y - y0;
  const double top = lerp(at(x0, y0), at(x1, y0), tx);
  const double bottom = lerp(at(x0, y1), at(x1, y1), tx);
  return lerp(top, bottom, ty);
}

namespace {

// The next header number of a PGM, past white space and comments.
bool pgm_number(const std::vector<uint8_t>& b, size_t* i, int* value) {
  while (*i < b.size()) {
    if (b[*i] == '#') {
      while (*i < b.size() && b[*i] != '\n') ++*i;
    } else if (b[*i] == ' ' || b[*i] == '\t' || b[*i] == '\r' || b[*i] == '\n') {
      ++*i;
    } else {
      break;
    }
  }
  int v = 0, digits = 0;
  // Nine digits keep v within an int. *i stops on the byte after the number, which parse_pgm
  // counts on when it steps to the pixels.
  while (*i < b.size() && b[*i] >= '0' && b[*i] <= '9' && digits < 9) {
    v = v * 10 + (b[*i] - '0');
    ++*i;
    ++digits;
  }
  *value = v;
  return digits > 0;
}

// One axis of a box filter: out[j] averages in over [j * n / m, (j + 1) * n / m).
void box_axis(const float* in, int n, int stride_in, float* out, int m, int stride_out) {
  // With n = 5 and m = 2 the step is 2.5, so out[0] is (in[0] + in[1] + in[2] / 2) / 2.5. The
  // strides let one loop run along a row (1) or down a column (the row width).
  const double step = double(n) / double(m);
  for (int j = 0; j < m; ++j) {
    const double a = j * step, b = (j + 1) * step;
    double sum = 0;
    for (int k = int(a); k < n && double(k) < b; ++k) {
      const double lo = std::max(a, double(k)), hi = std::min(b, double(k + 1));
      sum += double(in[size_t(k) * size_t(stride_in)]) * (hi - lo);
    }
    out[size_t(j) * size_t(stride_out)] = float(sum / (b - a));
  }
}

}  // namespace

bool parse_pgm(const std::vector<uint8_t>& bytes, Grey* image, std::string* error) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') {
    *error = "not a binary PGM (P5)";
    return false;
  }
  size_t i = 2;
  int w = 0, h = 0, maxval = 0;
  if (!pgm_number(bytes, &i, &w) || !pgm_number(bytes, &i, &h) || !pgm_number(bytes, &i, &maxval)) {
    *error = "PGM header cut short";
    return false;
  }
  // A maxval of at most 255 means one byte per pixel, which the size check below relies on.
  if (w < 1 || h < 1 || w > 20000 || h > 20000 || maxval < 1 || maxval > 255) {
    *error = "PGM size or maxval out of range";
    return false;
  }
  ++i;  // the one white-space byte after maxval
  if (bytes.size() < i + size_t(w) * size_t(h)) {
    *error = "PGM pixels cut short";
    return false;
  }
  // Written only once every check has passed, so a failed parse leaves *image as it was.
  image->w = w;
  image->h = h;
  image->v.resize(size_t(w) * size_t(h));
  for (size_t k = 0; k < image->v.size(); ++k)
    image->v[k] = float(double(bytes[i + k]) * 255.0 / double(maxval));
  return true;
}

bool read_page_dir(const std::string& dir, std::vector<Grey>* pages, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  // The error_code forms report a missing or unreadable directory through ec instead of throwing.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".pgm") names.push_back(it->path().string());
  }
  if (ec) {
    *error = dir + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting fixes the page order. It compares text, so "10.pgm"
  // comes before "2.pgm".
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    *error = dir + ": no .pgm pages";
    return false;
  }
  pages->clear();
  for (const std::string& name : names) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
      *error = name + ": cannot open";
      return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    Grey page;
    if (!parse_pgm(bytes, &page, error)) {
      *error = name + ": " + *error;
      return false;
    }
    pages->push_back(std::move(page));
  }
  return true;
}

Grey drawn_page(int w, int h, uint32_t seed) {
  Grey g;
  g.w = w;
  g.h = h;
  g.v.assign(size_t(w) * size_t(h), 255.0f);
  const int left = w / 8, right = w - w / 8, top = h / 10, bottom = h - h / 10;
  // For h = 1000 a line is 20 pixels and its letters 10 high, with rows running from 100 to 900.
  const int line = std::max(4, h / 50), x_height = std::max(2, line * 5 / 10);
  for (int row = 0, y = top; y + line <= bottom; ++row, y += line) {
    const bool heading = row == 0;
    int x = left + ((mix(seed, uint32_t(row), 7) % 4 == 0) ? w / 20 : 0);
    const int end = (mix(seed, uint32_t(row), 9) % 6 == 0) ? left + (right - left) / 2 : right;
    for (uint32_t word = 0; x < end; ++word) {
      // With line = 20 a word is 10 to 49 pixels long, three times that in the heading.
      const int len =
          (heading ? 3 : 1) * (line / 2 + int(mix(seed, uint32_t(row), word) % uint32_t(2 * line)));
      for (int yy = y; yy < y + (heading ? line * 8 / 10 : x_height); ++yy)
        for (int xx = x; xx < std::min(x + len, end); ++xx)
          if ((xx - x) % std::max(2, line / 3) != 0)
            g.v[size_t(yy) * size_t(w) + size_t(xx)] = 20.0f;
      x += len + std::max(2, line / 2);
    }
  }
  return g;
}

Grey page_on_paper(const Grey& source, double aspect, double shrink, double u, double v) {
  // aspect is width over height, and shrink must stay below 1. An 800x1000 source at aspect 0.75
  // and shrink 0.2 needs max(800, 750) / 0.8 = 1000, giving a 1000x1333 sheet.
  const double fit_w = std::max(double(source.w), source.h * aspect) / (1 - shrink);
  Grey out;
  out.w = int(fit_w + 0.5);
  out.h = int(fit_w / aspect + 0.5);
  out.v.assign(size_t(out.w) * size_t(out.h), 255.0f);
  // u and v share out the spare margin and must lie in 0 to 1 for the copy to stay on the sheet:
  // 200 spare columns at u = 0.5 put 100 on the left.
  const int x0 = int((out.w - source.w) * u), y0 = int((out.h - source.h) * v);
  for (int y = 0; y < source.h; ++y)
    std::copy(source.v.begin() + long(y) * source.w, source.v.begin() + long(y + 1) * source.w,
              out.v.begin() + long(y + y0) * out.w + x0);
  return out;
}

Grey print_at_size(const Grey& source, int w, int h, uint32_t seed) {
  // Box filter columns, then rows.
  std::vector<float> across(size_t(w) * size_t(source.h));
  for (int y = 0; y < source.h; ++y)
    box_axis(&source.v[size_t(y) * size_t(source.w)], source.w, 1, &across[size_t(y) * size_t(w)],
             w, 1);
  Grey out;
  out.w = w;
  out.h = h;
  out.v.resize(size_t(w) * size_t(h));
  for (int x = 0; x < w; ++x) box_axis(&across[size_t(x)], source.h, w, &out.v[size_t(x)], h, w);
  // Soften: [1 4 6 4 1]/16 along each axis, clamped at the edges.
  static const double k[5] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
  // The row pass writes here because each pixel still needs its neighbours' unsoftened values; the
  // column pass can then overwrite out.
  std::vector<float> tmp(out.v.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -2; i <= 2; ++i) s += k[i + 2] * out.at(std::min(w - 1, std::max(0, x + i)), y);
      tmp[size_t(y) * size_t(w) + size_t(x)] = float(s);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -2; i <= 2; ++i)
        s += k[i + 2] * tmp[size_t(std::min(h - 1, std::max(0, y + i))) * size_t(w) + size_t(x)];
      // 0-255 to print values, with a grain of a few texels of +-1.5 %.
      const double grain = 1.0 + 0.03 * (value_noise(x * 0.35, y * 0.35, seed) - 0.5);
      // White (255) maps to 1 and black (0) to kInk before the grain, so bright paper can end
      // slightly above 1.
      out.v[size_t(y) * size_t(w) + size_t(x)] = float((kInk + (1.0 - kInk) * s / 255.0) * grain);
    }
  return out;
}

}  // namespace qm_clips
