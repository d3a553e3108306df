// Argument checks and the output length of the Java bridge.
#include "md_args.h"

#include <initializer_list>

#include "motion_detect_c.h"

namespace {

constexpr int kOverflow = -1;

// a * b in 32 bits, or kOverflow when it does not fit or an operand is
// negative (a step that already failed, or a size below 0).
int times(int a, int b) {
  int product;
  if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &product)) return kOverflow;
  return product;
}

int over(int a, int b) { return a < 0 ? kOverflow : a / b; }

}  // namespace

int md_out_length(int width, int height, int channels, int imageType, int ocrFlag) {
  const bool yuv420 = imageType == QM_CV_YUV2GRAY_420;
  if (ocrFlag) {
    const int pixels = times(width, height);
    return yuv420 ? over(times(pixels, 3), 2) : times(pixels, channels);
  }
  const int halfPixels = over(times(over(width, 2), height), 2);
  return yuv420 ? over(times(halfPixels, 3), 2) : times(halfPixels, channels);
}

bool md_frame_args_ok(int64_t arrayLength, int width, int height, int channels, int imageType) {
  if (width < 1 || height < 1) return false;
  // A 4:2:0 frame's size does not depend on the channel count.
  if (imageType != QM_CV_YUV2GRAY_420 && channels < 1) return false;
  // More pixels than 32 bits count is no frame, and pixels * channels then
  // stays inside 64 bits.
  const int64_t pixels = int64_t(width) * height;
  if (pixels > INT32_MAX) return false;
  const int full = getOutImgSize(width, height, channels, QM_IMAGE_TYPE(imageType), 1);
  if (full < 0 || full > arrayLength) return false;
  for (int ocrFlag : {0, 1}) {
    const int n = md_out_length(width, height, channels, imageType, ocrFlag);
    if (n < 0 || n > arrayLength) return false;
  }
  return true;
}

const char* md_planes_argument(int code, const char* const planes[3]) {
  switch (code) {
    case QM_FRAME_E_WIDTH:
      return "width";
    case QM_FRAME_E_HEIGHT:
      return "height";
    case QM_FRAME_E_TOO_LARGE:
      return "width, height, yRowStride, uvRowStride";
    case QM_FRAME_E_Y_ROW_STRIDE:
      return "yRowStride";
    case QM_FRAME_E_U_ROW_STRIDE:
    case QM_FRAME_E_V_ROW_STRIDE:
      return "uvRowStride";
    case QM_FRAME_E_U_PIXEL_STRIDE:
    case QM_FRAME_E_V_PIXEL_STRIDE:
      return "uvPixelStride";
    case QM_FRAME_E_U_DATA:
    case QM_FRAME_E_U_LENGTH:
      return planes[1];
    case QM_FRAME_E_V_DATA:
    case QM_FRAME_E_V_LENGTH:
      return planes[2];
    default:
      return planes[0];
  }
}

const char* md_buffer_argument(int code, const char* frame, const char* format) {
  switch (code) {
    case QM_FRAME_E_FORMAT:
      return format;
    case QM_FRAME_E_WIDTH:
      return "width";
    case QM_FRAME_E_HEIGHT:
      return "height";
    case QM_FRAME_E_TOO_LARGE:
      return "width, height, rowStride";
    case QM_FRAME_E_Y_ROW_STRIDE:
      return "rowStride";
    default:
      return frame;
  }
}
