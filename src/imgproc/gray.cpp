// Grey conversion of camera frames: BT.601 luma in 16-bit fixed point for
// RGB/BGR, the stored luma byte for 4:2:0 and packed 4:2:2, a copy for grey.
#include <algorithm>
#include <cstring>

#include "imgproc/luma.h"
#include "imgproc/size_rules.h"

namespace {

using qm::luma;

// One row of interleaved colour: a pixel starts every `channels` bytes while
// it starts before rowBytes; r, g, b are the components' offsets in a pixel.
void weighted_row(const unsigned char* src, unsigned char* dst, int rowBytes, int channels, int r,
                  int g, int b) {
  for (int p = 0, x = 0; p < rowBytes; p += channels, ++x)
    dst[x] = luma(src[p + r], src[p + g], src[p + b]);
}

void weighted_plane(const unsigned char* src, unsigned char* dst, int srcStep, int height,
                    int channels, int dstStep, int r, int g, int b) {
  // Three bytes are read at every pixel; fewer channels cannot be walked.
  // Rows of no bytes need no walk, however many there are.
  if (!src || !dst || channels < 3 || srcStep <= 0) return;
  for (int i = 0; i < height; ++i)
    weighted_row(src + int64_t(i) * srcStep, dst + int64_t(i) * dstStep, srcStep, channels, r, g,
                 b);
}

// Packed 4:2:2: rows of 2 * width bytes, luma at byte 2x + lumaOffset.
void luma422_plane(const unsigned char* src, unsigned char* dst, int height, int width, int dstStep,
                   int lumaOffset) {
  if (!src || !dst || width <= 0) return;
  for (int i = 0; i < height; ++i) {
    const unsigned char* s = src + int64_t(i) * 2 * width + lumaOffset;
    unsigned char* d = dst + int64_t(i) * dstStep;
    for (int x = 0; x < width; ++x) d[x] = s[2 * x];
  }
}

// The raw workers know their buffers only from their arguments: height rows
// of srcStep bytes in, height rows of dstStep bytes out. They work only when
// each row's reads and writes stay inside its own row of those.
bool raw_rows_fit(int height, int64_t srcStep, int64_t srcRowBytes, int64_t dstStep,
                  int64_t dstRowBytes) {
  if (height > 0 && (srcStep < 0 || dstStep < 0)) return false;  // rows before the buffer
  return qm::plane_fits(height, srcStep, srcRowBytes, height * srcStep) &&
         qm::plane_fits(height, dstStep, dstRowBytes, height * dstStep);
}

// Pixels in a colour row of srcStep bytes.
int64_t colour_columns(int srcStep, int channels) {
  return srcStep > 0 && channels > 0 ? (int64_t(srcStep) + channels - 1) / channels : 0;
}

bool colour_rows_fit(int srcStep, int height, int channels, int dstStep) {
  const int64_t columns = colour_columns(srcStep, channels);
  return raw_rows_fit(height, srcStep, columns ? (columns - 1) * channels + 3 : 0, dstStep,
                      columns);
}

void copy_block(const unsigned char* src, unsigned char* dst, int64_t bytes) {
  if (src && dst && bytes > 0) std::memcpy(dst, src, size_t(bytes));
}

// Grey from colour rows, the colour bytes where the format's description
// puts them.
void colour_to_grey(const unsigned char* src, unsigned char* dst, int srcStep, int height,
                    int channels, int dstStep, const qm::ColourBytes& c) {
  if (!colour_rows_fit(srcStep, height, channels, dstStep)) return;
  weighted_plane(src, dst, srcStep, height, channels, dstStep, c.red, c.green, c.blue);
}

// Grey from packed 4:2:2 rows of 2 * width bytes, the luma byte where the
// format's description puts it.
void packed_422_to_grey(const unsigned char* src, unsigned char* dst, int height, int width,
                        int dstStep, const qm::PixelFormat& f) {
  if (!raw_rows_fit(height, 2 * int64_t(width), 2 * int64_t(width), dstStep, width)) return;
  luma422_plane(src, dst, height, width, dstStep, f.lumaOffset);
}

const qm::PixelFormat& format_of(int code) { return *qm::packed_format(code); }

}  // namespace

extern "C" {

QM_API unsigned char rgbToGray(unsigned char R, unsigned char G, unsigned char B) {
  return luma(R, G, B);
}

QM_API void cvRgbToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                        int srcHeight, int srcChannels, int dstWidthStep) {
  colour_to_grey(srcData, dstData, srcWidthStep, srcHeight, srcChannels, dstWidthStep,
                 format_of(QM_CV_RGB2GRAY).colour);
}

QM_API void cvBgrToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                        int srcHeight, int srcChannels, int dstWidthStep) {
  colour_to_grey(srcData, dstData, srcWidthStep, srcHeight, srcChannels, dstWidthStep,
                 format_of(QM_CV_BGR2GRAY).colour);
}

QM_API void cvGrayToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                         int srcHeight) {
  if (srcWidthStep < 0 || srcHeight < 0) return;  // two negatives make no block
  copy_block(srcData, dstData, int64_t(srcWidthStep) * srcHeight);
}

QM_API void cvYuvToGray_UYVY(const unsigned char* srcData, unsigned char* dstData, int srcHeight,
                             int srcWidth, int dstWidthStep) {
  packed_422_to_grey(srcData, dstData, srcHeight, srcWidth, dstWidthStep,
                     format_of(QM_CV_YUV2GRAY_UYVY));
}

QM_API void cvYuvToGray_YUYV(const unsigned char* srcData, unsigned char* dstData, int srcHeight,
                             int srcWidth, int dstWidthStep) {
  packed_422_to_grey(srcData, dstData, srcHeight, srcWidth, dstWidthStep,
                     format_of(QM_CV_YUV2GRAY_YUY2));
}

QM_API void cvYuvToGray_420(const unsigned char* srcData, unsigned char* dstData, int srcWidth,
                            int srcHeight) {
  if (srcWidth < 0 || srcHeight < 0) return;
  copy_block(srcData, dstData, int64_t(srcWidth) * srcHeight);
}

QM_API IplImageQM* cvCreateImageGRAYQMByUChar(const unsigned char* srcData, int srcWidth,
                                              int srcHeight, int srcChannel, QM_IMAGE_TYPE code) {
  // A negative channel count makes rows of no bytes: nothing can be read.
  const int64_t srcStep = std::max<int64_t>(0, int64_t(srcWidth) * srcChannel);
  if (!srcData || srcStep > qm::kMaxBytes || srcStep * srcHeight > qm::kMaxBytes) return nullptr;
  IplImageQM* grey = cvCreateImageQM(srcWidth, srcHeight, 1, code);
  if (!grey) return nullptr;
  unsigned char* dst = grey->imageData;
  const int64_t plane = int64_t(srcWidth) * srcHeight;

  const qm::PixelFormat* f = qm::packed_format(code);
  if (!f) return grey;  // no layout: the grey image stays zero
  switch (f->pixels) {
    case qm::Pixels::kColour:
      colour_to_grey(srcData, dst, int(srcStep), srcHeight, srcChannel, grey->widthStep, f->colour);
      break;
    case qm::Pixels::kGrey:
      // A grey frame that claims several channels fills the grey image only.
      copy_block(srcData, dst, std::min(srcStep * srcHeight, plane));
      break;
    case qm::Pixels::kYuv:
      // The luma plane of 4:2:0 is the grey image; 4:2:2 holds it in every
      // second byte.
      if (f->pixelBytes == 1)
        copy_block(srcData, dst, plane);
      else
        packed_422_to_grey(srcData, dst, srcHeight, srcWidth, grey->widthStep, *f);
      break;
  }
  return grey;
}

QM_API void cvtColorQM(const IplImageQM* src, IplImageQM* dst, QM_IMAGE_TYPE code) {
  if (!qm::rows_fit(src) || !dst || !dst->imageData || dst->imageSize < 0) return;
  const int W = src->width, H = src->height, S = src->widthStep;
  const int N = src->nChannels, D = dst->widthStep;
  const unsigned char* in = src->imageData;
  unsigned char* out = dst->imageData;

  const qm::PixelFormat* f = qm::packed_format(code);
  if (!f) return;  // no layout: dst is left as it was
  switch (f->pixels) {
    case qm::Pixels::kColour: {
      if (N < 3 || S <= 0) return;
      const int64_t columns = (int64_t(S) + N - 1) / N;
      if (!qm::plane_fits(H, S, (columns - 1) * N + 3, src->imageSize) ||
          !qm::plane_fits(H, D, columns, dst->imageSize))
        return;
      colour_to_grey(in, out, S, H, N, D, f->colour);
      return;
    }
    case qm::Pixels::kGrey:
      copy_block(in, out, std::min<int64_t>(int64_t(S) * H, dst->imageSize));
      return;
    case qm::Pixels::kYuv:
      if (f->pixelBytes == 1) {  // the 4:2:0 luma plane
        copy_block(in, out,
                   std::min({int64_t(W) * H, int64_t(src->imageSize), int64_t(dst->imageSize)}));
        return;
      }
      if (!qm::plane_fits(H, 2 * int64_t(W), 2 * int64_t(W), src->imageSize) ||
          !qm::plane_fits(H, D, W, dst->imageSize))
        return;
      luma422_plane(in, out, H, W, D, f->lumaOffset);
      return;
  }
}

}  // extern "C"
