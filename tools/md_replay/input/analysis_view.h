// Frames as an app's analysis stream would see the scene a recording holds.
// A camera app records 16:9 (1280x720) where an app's analysis stream is
// often 4:3 (640x480), and the detector's working image, its counts of
// changed pixels and the calls that ship a setting all follow the frame's
// shape and size. The view cuts each frame's centre to the stream's shape
// (the part of the scene both hold) and scales it to the stream's size by
// area averaging (libyuv's box filter; bilinear where it grows), into a
// packed NV21 frame, or grey for grey frames: once a frame, the same for
// every setting that then reads it.
#ifndef QM_TOOLS_INPUT_ANALYSIS_VIEW_H_
#define QM_TOOLS_INPUT_ANALYSIS_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "motion_detect_c.h"

namespace qm_tools {

// A frame's part in pixels: at even offsets and of even size, so that 4:2:0
// chroma stays with its luma, unless the frame is grey.
struct FrameCrop {
  int x = 0, y = 0, width = 0, height = 0;
};

// The centre of a from_width x from_height frame in the shape of
// to_width x to_height, as large as the frame holds.
FrameCrop centre_crop(int from_width, int from_height, int to_width, int to_height, bool grey);

class AnalysisView {
 public:
  // Frames of from_width x from_height (grey or 4:2:0) seen at
  // to_width x to_height (even, for 4:2:0).
  AnalysisView(int from_width, int from_height, bool grey, int to_width, int to_height);

  // The frame as the analysis stream has it, packed into *out: NV21 (code
  // 106) or grey. frame is 4:2:0 (QM_FRAME_YUV_420_888 of pixel stride 1 or
  // 2, or packed 106) or grey (0), of the size given at construction; false
  // for any other.
  bool convert(const CameraFrameQM& frame, std::vector<uint8_t>* out);

  int width() const { return to_width_; }
  int height() const { return to_height_; }
  bool grey() const { return grey_; }
  const FrameCrop& crop() const { return crop_; }
  // "the centre 960x720 of its 1280x720 frames scaled down to 640x480 by
  // area averaging (libyuv's box filter), once per frame"
  std::string text() const;

 private:
  int from_width_, from_height_, to_width_, to_height_;
  bool grey_;
  FrameCrop crop_;
  // Chroma in planes: a crop split from interleaved pairs, and scaled.
  std::vector<uint8_t> u_in_, v_in_, u_out_, v_out_;
};

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_ANALYSIS_VIEW_H_
