// A sent frame converted to RGB (or grey) for viewing, in the shape
// replay/sent_shape.h gives it.
#ifndef QM_TOOLS_REPORT_VIEW_H_
#define QM_TOOLS_REPORT_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "replay/sent_shape.h"

namespace qm_tools {

struct ViewImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  std::vector<uint8_t> pixels;
};

// Converts the sent frame, at the start of the size bytes of data, for
// viewing. YUV is read as full-range BT.601, as Android cameras deliver it.
ViewImage view_sent_frame(PixelFormat format, const uint8_t* data, int64_t size, int src_width,
                          int src_height, bool halved);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_VIEW_H_
