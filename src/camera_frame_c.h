/* camera_frame_c: the camera frame as both detectors take it (the exact one of
 * motion_detect_c.h, the steady one of steady_detect_c.h), the pixel formats
 * it may hold, and why a frame is refused.
 *
 * A CameraFrameQM describes where a frame's bytes are, plane by plane, rows
 * rowStride bytes apart. The detectors only read it, in place, during the
 * call; the frame to send is written, packed, into the caller's out buffer,
 * and only on a send.
 *
 *   QM_FRAME_YUV_420_888  three planes, Y, U and V (Android's YUV_420_888,
 *       from Camera2's ImageReader or CameraX's ImageAnalysis): Y rows of
 *       width bytes; U and V rows of width/2 samples, pixelStride (1 or 2)
 *       bytes apart, height/2 rows. U and V may overlap, as they do on most
 *       devices (pixel stride 2, V one byte before U or after it). width and
 *       height even. The frame to send is its NV21 packing (the Y rows, then
 *       rows of interleaved V,U pairs: code 106), whole or halved.
 *   a packed code of qm_imgproc.h (0, 6, 7, 106, 123, 124)  planes[0] only:
 *       rows of width bytes for 0, 3*width for 6 and 7, 2*width for 123 and
 *       124; for 106, height luma rows of width bytes, then height/2 chroma
 *       rows of width bytes, all at the one rowStride, width and height even.
 *       The frame to send is the packed frame with the padding at the row
 *       ends removed, whole or halved as getOutImgData halves it.
 *
 * A plane's length is the bytes that can be read from its data: it must
 * reach the last byte of its last row, rowStride*(rows-1) plus the bytes of
 * one row (a chroma row of pixel stride p: p*(width/2-1)+1), which is what
 * devices hand out; a whole last row of rowStride bytes is not needed.
 * pixelStride is read for the U and V planes only.
 */
#ifndef CAMERA_FRAME_C_H_
#define CAMERA_FRAME_C_H_

#include <stddef.h>

#include "qm_imgproc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QM_FRAME_YUV_420_888 35 /* Android's ImageFormat.YUV_420_888 */

typedef struct _CameraPlaneQM {
  const unsigned char* data; /* the first byte of the first row */
  size_t length;             /* bytes readable from data */
  int rowStride;             /* bytes from one row to the next */
  int pixelStride;           /* U and V: bytes from one sample to the next */
} CameraPlaneQM;

typedef struct _CameraFrameQM {
  int width;               /* pixels a row */
  int height;              /* rows */
  int format;              /* QM_FRAME_YUV_420_888 or a packed code */
  CameraPlaneQM planes[3]; /* Y, U, V; a packed frame uses planes[0] only */
} CameraFrameQM;

/* Why a call was refused: negative results of the calls that take a camera
 * frame. A refused call changes nothing: the checks come before the
 * detector's first step. getFrameErrorText names each one. */
enum {
  QM_FRAME_E_RECORD = -1,       /* md or frame absent */
  QM_FRAME_E_FORMAT = -2,       /* format none of the seven above */
  QM_FRAME_E_WIDTH = -3,        /* width below 1, or odd for 4:2:0 */
  QM_FRAME_E_HEIGHT = -4,       /* height below 1, or odd for 4:2:0 */
  QM_FRAME_E_TOO_LARGE = -5,    /* a plane or the frame passes 2^31-1 bytes */
  QM_FRAME_E_Y_DATA = -6,       /* planes[0].data absent */
  QM_FRAME_E_Y_ROW_STRIDE = -7, /* planes[0].rowStride below its row's bytes */
  QM_FRAME_E_Y_LENGTH = -8,     /* planes[0].length short of its last row */
  QM_FRAME_E_U_DATA = -9,       /* planes[1] (U), as above */
  QM_FRAME_E_U_ROW_STRIDE = -10,
  QM_FRAME_E_U_PIXEL_STRIDE = -11, /* not 1 or 2 */
  QM_FRAME_E_U_LENGTH = -12,
  QM_FRAME_E_V_DATA = -13, /* planes[2] (V), as above */
  QM_FRAME_E_V_ROW_STRIDE = -14,
  QM_FRAME_E_V_PIXEL_STRIDE = -15,
  QM_FRAME_E_V_LENGTH = -16,
  QM_FRAME_E_OUT = -17,      /* out absent, or outCapacity below what a send writes */
  QM_FRAME_E_NO_MEMORY = -18 /* no memory for the working or reference image */
};

/* A line that says what a QM_FRAME_E_ code means; "" for other values. */
QM_API const char* getFrameErrorText(int code);

#ifdef __cplusplus
}
#endif

#endif /* CAMERA_FRAME_C_H_ */
