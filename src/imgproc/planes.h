// Planes whose rows lie any distance apart, written packed into a separate
// buffer: whole, or every second row and unit as the half-size output keeps
// them. The half-size operations run on these with their rows back to back;
// the camera-frame entry points with the rows where the camera put them.
//
// Units are pixels of 1 to 4 bytes (any count for half_plane), 4:2:0 chroma
// pairs and packed 4:2:2 groups. Sources are only read. dst may be the source
// itself when its rows lie back to back (srcStride the row's bytes): each
// source byte is read before anything at or after it is written.
#ifndef QM_IMGPROC_PLANES_H_
#define QM_IMGPROC_PLANES_H_

#include <cstdint>

namespace qm {

// rows rows of rowBytes bytes each, srcStride apart, to dst back to back.
void copy_rows(const unsigned char* src, int64_t srcStride, unsigned char* dst, int rows,
               int64_t rowBytes);

// Rows 0, 2, 4, ... of rows, and of each the units 0, 2, 4, ... as outUnits
// units of unit bytes; a source row holds srcUnits units, and nothing past
// them is read. Writes ((rows + 1) / 2) * outUnits * unit bytes.
void half_plane(const unsigned char* src, int64_t srcStride, unsigned char* dst, int rows,
                int outUnits, int unit, int64_t srcUnits);

// Pairs of a 4:2:0 chroma plane pair: for rows 0, 2, 4, ... of rows, and m
// below pairs, the bytes first[2*m*firstStep] and second[2*m*secondStep] of
// that row. An NV21 or NV12 row is first = row, second = row + 1, steps 2,
// and holds rowPairs pairs from first (the rest of a row is not read).
// Writes ((rows + 1) / 2) * pairs * 2 bytes.
struct ChromaPlanes {
  const unsigned char* first;
  const unsigned char* second;
  int64_t firstStride, secondStride;  // row to row
  int firstStep, secondStep;          // sample to sample
};
void half_chroma(const ChromaPlanes& c, unsigned char* dst, int rows, int pairs, int64_t rowPairs);

// Every chroma row whole, interleaved: pairs pairs a row.
void interleave_chroma(const ChromaPlanes& c, unsigned char* dst, int rows, int pairs);

// The packed 4:2:2 halving of a frame width pixels wide and height high, rows
// srcStride apart: rows 0, 2, 4, ..., and of each the four-byte groups 0, 2,
// 4, ... With a width of 4k + 1 each kept row also takes the group at its
// last pixel, whose second pixel is the next row's first; the last row has
// none, and its own first pixel stands in. Returns the bytes written,
// half_422_bytes (size_rules.h), which never passes the frame's
// 2*width*height.
int64_t half_422(const unsigned char* src, int64_t srcStride, unsigned char* dst, int width,
                 int height);

}  // namespace qm

#endif  // QM_IMGPROC_PLANES_H_
