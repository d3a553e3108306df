// Pages of print as the camera sees them, shared by the steady detector's
// benchmarks: bright paper with a gentle falloff and a fixed grain, lines of
// words whose glyphs are hashed strokes, and the shadow of a turning leaf.
#ifndef QM_BENCH_PAGES_H_
#define QM_BENCH_PAGES_H_

#include <cstdint>
#include <vector>

#include "frames.h"

namespace qmbench {

// A hash of up to three words, for textures that repeat nowhere.
uint32_t mix(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// The luma plane and the NV21 chroma (V,U pairs, near neutral, the paper a
// little warm) of one page.
struct Page {
  int w = 0, h = 0;
  std::vector<unsigned char> y, vu;
};

// Page number seed: each its own type size, margins and paragraphs.
Page make_page(const Size& s, uint32_t seed);

// The page half under the turning leaf: its shadow darkens the left part of
// the view to half and more.
Page shadowed(Page p);

}  // namespace qmbench

#endif  // QM_BENCH_PAGES_H_
