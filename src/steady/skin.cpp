// Skin-toned cells from the frame's own chroma, sampled at four points of
// each cell. Run on the first frame, at each decision and at each send.
#include "steady/skin.h"

#include <cstring>

#include "frame/chroma.h"

namespace qm {
namespace steady {
namespace {

struct Chroma {
  int cb, cr;
};

// BT.601 full-range colour differences of an RGB pixel.
Chroma from_rgb(int r, int g, int b) {
  return {128 + (-43 * r - 85 * g + 128 * b) / 256, 128 + (128 * r - 107 * g - 21 * b) / 256};
}

// The chroma at pixel (x, y) of a frame that has_colour accepts: its stored
// samples, or the colour differences of its colour bytes.
Chroma chroma_at(const CameraFrameQM& f, const PixelFormat& pf, int x, int y) {
  if (pf.pixels == Pixels::kYuv) {
    const ChromaBytes c = stored_chroma_at(f, pf, x, y);
    return {c.cb, c.cr};
  }
  const unsigned char* px = pixel_at(f, pf, x, y);
  return from_rgb(px[pf.colour.red], px[pf.colour.green], px[pf.colour.blue]);
}

// The mean of four points of the cell, at its quarters.
Chroma cell_chroma(const CameraFrameQM& f, const PixelFormat& pf, const Grid& g, int cx, int cy) {
  int cb = 0, cr = 0;
  for (int k = 0; k < 4; ++k) {
    const int x = g.x0 + cx * g.cellW + (k & 1 ? 3 * g.cellW / 4 : g.cellW / 4);
    const int y = g.y0 + cy * g.cellH + (k & 2 ? 3 * g.cellH / 4 : g.cellH / 4);
    const Chroma c = chroma_at(f, pf, x, y);
    cb += c.cb;
    cr += c.cr;
  }
  return {cb / 4, cr / 4};
}

// Warm as skin against the paper's chroma: more red than blue difference, and
// orange rather than red (a red cover or cloth has little blue difference),
// neither black nor blown out.
bool skin_toned(int dcb, int dcr, int level) {
  return level >= 24 && level <= 245 && dcr >= 8 && dcr <= 70 && dcb <= -4 && dcb >= -60 &&
         2 * dcr >= -dcb && 20 * -dcb >= 7 * dcr;
}

}  // namespace

bool has_colour(const CameraFrameQM& f) { return has_chroma(f); }

int skin_cells(const CameraFrameQM& f, const Grid& g, const Cell* luma, int16_t* chroma,
               uint8_t* skin) {
  std::memset(skin, 0, size_t(g.padded()));
  // The paper: the cells at or above the brightest quarter's level.
  int histogram[256] = {};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) ++histogram[luma[g.at(x, y)] / kCellOne];
  int level = 255;
  for (int seen = 0; level > 0 && (seen += histogram[level]) * 4 < g.cells();) --level;
  const PixelFormat& pf = *camera_format(f.format);
  int64_t paperCb = 0, paperCr = 0, paper = 0;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const Chroma c = cell_chroma(f, pf, g, x, y);
      chroma[2 * (y * g.width + x)] = int16_t(c.cb);
      chroma[2 * (y * g.width + x) + 1] = int16_t(c.cr);
      if (luma[g.at(x, y)] / kCellOne >= level) {
        paperCb += c.cb;
        paperCr += c.cr;
        ++paper;
      }
    }
  }
  const int cb0 = paper ? int(paperCb / paper) : 128, cr0 = paper ? int(paperCr / paper) : 128;
  int count = 0;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int cb = chroma[2 * (y * g.width + x)], cr = chroma[2 * (y * g.width + x) + 1];
      const bool on = skin_toned(cb - cb0, cr - cr0, luma[g.at(x, y)] / kCellOne);
      skin[g.at(x, y)] = uint8_t(on);
      count += on;
    }
  }
  return count;
}

void grow_cells(const Grid& g, const uint8_t* skin, uint8_t* grown) {
  const int st = g.stride();
  std::memset(grown, 0, size_t(g.padded()));
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int i = g.at(x, y);
      grown[i] = skin[i - st - 1] | skin[i - st] | skin[i - st + 1] | skin[i - 1] | skin[i] |
                 skin[i + 1] | skin[i + st - 1] | skin[i + st] | skin[i + st + 1];
    }
  }
}

double new_skin_share(const Grid& g, const uint8_t* skin, const uint8_t* background) {
  // Cells of a region, not specks: a new skin-toned cell counts with at
  // least two new ones around it.
  const int st = g.stride();
  auto fresh = [&](int i) { return skin[i] & !background[i]; };
  int n = 0;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int i = g.at(x, y);
      if (!fresh(i)) continue;
      const int around = fresh(i - st - 1) + fresh(i - st) + fresh(i - st + 1) + fresh(i - 1) +
                         fresh(i + 1) + fresh(i + st - 1) + fresh(i + st) + fresh(i + st + 1);
      n += around >= 2;
    }
  }
  return double(n) / double(g.cells());
}

}  // namespace steady
}  // namespace qm
