// A frame's chroma, from its format's description: where the hand reads the
// colour of a cell, and where the frame to send takes its chroma from.
#ifndef QM_FRAME_CHROMA_H_
#define QM_FRAME_CHROMA_H_

#include <cstdint>

#include "frame/format.h"

namespace qm {

// True when a frame of this format and width carries colour: colour bytes,
// or at least one chroma sample a row.
bool has_chroma(const CameraFrameQM& frame);

// Where one chroma component's sample rows lie in a frame: sample (i, j) is
// first[j * rowStride + i * step].
struct ChromaRows {
  const unsigned char* first;
  int64_t rowStride;
  int step;
};
ChromaRows chroma_rows(const CameraFrameQM& frame, const PixelFormat& f, const ChromaSamples& s);

// The stored chroma of pixel (x, y) of a frame with stored chroma
// (Pixels::kYuv) that check_camera_frame accepts: the samples its pixel
// shares; a last odd pixel of packed 4:2:2 takes the pair before it.
struct ChromaBytes {
  unsigned char cb, cr;
};
ChromaBytes stored_chroma_at(const CameraFrameQM& frame, const PixelFormat& f, int x, int y);

// The first byte of pixel (x, y) in planes[0]: its luma byte's pixel, or its
// colour bytes.
inline const unsigned char* pixel_at(const CameraFrameQM& frame, const PixelFormat& f, int x,
                                     int y) {
  const CameraPlaneQM& p = frame.planes[0];
  return p.data + int64_t(y) * p.rowStride + int64_t(x) * f.pixelBytes;
}

}  // namespace qm

#endif  // QM_FRAME_CHROMA_H_
