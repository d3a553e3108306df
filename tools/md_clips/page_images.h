// The printed pages the books in the clips show: grey images read from
// binary PGM files (as pdftoppm -gray writes them), or drawn here as lines of
// word blocks when no files are at hand (the tests), and each page brought
// to the size it has in a clip, in print values: 1 for bare paper, down to
// kInk for solid ink.
#ifndef QM_TOOLS_CLIPS_PAGE_IMAGES_H_
#define QM_TOOLS_CLIPS_PAGE_IMAGES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qm_clips {

// Printed ink still reflects a tenth of the light.
constexpr double kInk = 0.1;

struct Grey {
  int w = 0, h = 0;
  std::vector<float> v;  // row by row
  float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
  // Bilinear between texel centres at integer positions; clamped at the
  // borders.
  double sample(double x, double y) const;
};

// A P5 PGM (maxval up to 255; '#' comments in the header) into values 0-255.
// False with a message for anything else.
bool parse_pgm(const std::vector<uint8_t>& bytes, Grey* image, std::string* error);

// The *.pgm files of dir, read in the order of their names.
bool read_page_dir(const std::string& dir, std::vector<Grey>* pages, std::string* error);

// A page of made-up print, w x h, 0-255: margins, a heading, and lines of
// words drawn as dark blocks; the seed varies the words.
Grey drawn_page(int w, int h, uint32_t seed);

// A source page set on bare paper of proportions aspect (width / height),
// ready for print_at_size: fitted within it whole, made smaller by shrink
// (0.05: 5 %), and placed by (u, v) in the room left over ((0.5, 0.5):
// centred).
Grey page_on_paper(const Grey& source, double aspect, double shrink, double u, double v);

// A source page (0-255) as print values at w x h: box-filtered to the size,
// softened by a [1 4 6 4 1]/16 kernel each way, with a faint paper grain.
Grey print_at_size(const Grey& source, int w, int h, uint32_t seed);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_PAGE_IMAGES_H_
