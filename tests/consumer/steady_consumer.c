/* The steady detector as a C99 application uses it, with its own header and
 * no other: steady_detect_c.h brings the camera-frame record and its codes
 * (camera_frame_c.h) along. A grey page held still is sent once, halved, as
 * soon as it has settled; a frame of an unknown format is refused. */
#include <string.h>

#include "steady_detect_c.h"

enum { W = 64, H = 48 };

/* 0 when all holds, else a line that says what did not. */
const char* steady_scene(void) {
  static unsigned char page[W * H];
  static unsigned char out[W * H];
  CameraFrameQM frame;
  SteadySettingsQM settings;
  SteadyDetectorQM* d;
  int i, error, sends = 0, halved = 0, refused;

  for (i = 0; i < W * H; ++i) page[i] = (unsigned char)(60 + ((i % W / 4 + i / W / 4) % 2) * 100);
  memset(&frame, 0, sizeof frame);
  frame.width = W;
  frame.height = H;
  frame.format = QM_CV_GRAY2GRAY;
  frame.planes[0].data = page;
  frame.planes[0].length = sizeof page;
  frame.planes[0].rowStride = W;

  steadySettingsDefaults(&settings);
  d = steadyDetectorCreate(&settings, &error);
  if (!d) return "steadyDetectorCreate refused the shipped settings";
  for (i = 0; i < 30; ++i) {
    const int n = steadyDetectorFrame(d, &frame, 33 * i, out, sizeof out);
    if (n < 0) break;
    if (n > 0) ++sends, halved = n == steadyOutSize(d, &frame) && out[1] == page[2];
  }
  frame.format = 99;
  refused = steadyDetectorFrame(d, &frame, 33 * i, out, sizeof out);
  steadyDetectorFree(d);
  if (sends != 1 || !halved) return "the still page is not sent once, halved";
  if (refused != QM_FRAME_E_FORMAT || !*getFrameErrorText(refused))
    return "a frame of an unknown format is not refused by its QM_FRAME_E_ code";
  return 0;
}
