// The lines that name the refusals of a camera frame, for both detectors'
// callers (steadyErrorText names these too).
#include "camera_frame_c.h"

extern "C" {

// Each result is a string literal, so it is never null, stays valid for the whole run and must not
// be freed by the caller.
QM_API const char* getFrameErrorText(int code) {
  switch (code) {
    case QM_FRAME_E_RECORD:
      return "no detector record or no frame";
    case QM_FRAME_E_FORMAT:
      // The codes are spelled out by hand here, so a format added to camera_format needs this text
      // changed too.
      return "format is not YUV_420_888 (35) nor one of the codes 0, 6, 7, 106, 123, 124";
    case QM_FRAME_E_WIDTH:
      return "width below 1, or odd for a 4:2:0 frame";
    case QM_FRAME_E_HEIGHT:
      return "height below 1, or odd for a 4:2:0 frame";
    case QM_FRAME_E_TOO_LARGE:
      return "the frame or a plane holds more than 2^31 - 1 bytes";
    case QM_FRAME_E_Y_DATA:
      return "no Y plane (or packed frame)";
    case QM_FRAME_E_Y_ROW_STRIDE:
      return "Y (or packed) row stride below the bytes of a row";
    case QM_FRAME_E_Y_LENGTH:
      // By the header's rule, 480 rows of 640 bytes at stride 704 need 704 * 479 + 640 = 337856
      // bytes, not 704 * 480.
      return "Y (or packed) plane ends before its last row's last byte";
    case QM_FRAME_E_U_DATA:
      return "no U plane";
    case QM_FRAME_E_U_ROW_STRIDE:
      // At width 640 and pixel stride 2 such a row is 2 * 319 + 1 = 639 bytes.
      return "U row stride below the bytes of a chroma row";
    case QM_FRAME_E_U_PIXEL_STRIDE:
      return "U pixel stride neither 1 nor 2";
    case QM_FRAME_E_U_LENGTH:
      return "U plane ends before its last row's last byte";
    case QM_FRAME_E_V_DATA:
      return "no V plane";
    case QM_FRAME_E_V_ROW_STRIDE:
      return "V row stride below the bytes of a chroma row";
    case QM_FRAME_E_V_PIXEL_STRIDE:
      return "V pixel stride neither 1 nor 2";
    case QM_FRAME_E_V_LENGTH:
      return "V plane ends before its last row's last byte";
    case QM_FRAME_E_OUT:
      return "no output buffer, or one smaller than a send writes";
    case QM_FRAME_E_NO_MEMORY:
      return "no memory for the detector's images";
    default:
      // Zero, positive values and unlisted negatives end here, so callers can print the result
      // unchecked.
      return "";
  }
}

}  // extern "C"
