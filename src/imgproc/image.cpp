// The image record: creation by pixel-format code, copy, export, release.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgproc/size_rules.h"

extern "C" {

QM_API IplImageQM* cvCreateImageQM(int width, int height, int nChannels, QM_IMAGE_TYPE imageType) {
  if (width < 0 || height < 0 || nChannels < 0) return nullptr;
  const int64_t size = qm::image_size_for_code(width, height, imageType);
  const int64_t step = int64_t(width) * nChannels;
  if (size > qm::kMaxBytes || step > qm::kMaxBytes) return nullptr;

  IplImageQM* img = static_cast<IplImageQM*>(std::calloc(1, sizeof(IplImageQM)));
  if (!img) return nullptr;
  // calloc(0) may return NULL; a one-byte buffer keeps "absent" meaning
  // "no memory" and lets empty images be freed like any other.
  img->imageData = static_cast<unsigned char*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
  if (!img->imageData) {
    std::free(img);
    return nullptr;
  }
  img->width = width;
  img->height = height;
  img->nChannels = nChannels;
  img->widthStep = int(step);
  img->imageSize = int(size);
  return img;
}

QM_API IplImageQM* cvCreateImageQMByUChar(const unsigned char* src, int width, int height,
                                          int nChannels, QM_IMAGE_TYPE imageType) {
  if (!src) return nullptr;
  IplImageQM* img = cvCreateImageQM(width, height, nChannels, imageType);
  if (img && img->imageSize > 0) std::memcpy(img->imageData, src, size_t(img->imageSize));
  return img;
}

QM_API void cvFreeImageQM(IplImageQM* image) {
  if (!image) return;
  std::free(image->imageData);
  std::free(image);
}

QM_API void cvCopyImageQM(const IplImageQM* src, IplImageQM* dst) {
  if (!src || !dst) return;
  if (src->widthStep != dst->widthStep || src->height != dst->height ||
      src->nChannels != dst->nChannels) {
    std::fputs("error copyImage shape is different\n", stdout);
    return;
  }
  if (!qm::rows_fit(src) || !qm::rows_fit(dst)) return;
  // Equal strides and unpadded rows: the rows form one block.
  const size_t bytes = size_t(src->height) * size_t(src->widthStep);
  if (bytes) std::memmove(dst->imageData, src->imageData, bytes);
}

QM_API unsigned char* cvImageQMToUChar(const IplImageQM* image, QM_IMAGE_TYPE imageType) {
  if (!image || !image->imageData || image->width < 0 || image->height < 0 || image->nChannels < 0)
    return nullptr;
  const int64_t w = image->width, h = image->height;
  // No buffer holds more than 2^31 - 1 bytes, and past that the products
  // below could pass 64 bits.
  if (w * h > qm::kMaxBytes) return nullptr;
  const int64_t size = qm::export_bytes(w, h, image->nChannels, imageType);
  // A record whose buffer is shorter than the export would be read past.
  if (size > image->imageSize) return nullptr;

  unsigned char* out = static_cast<unsigned char*>(std::malloc(size > 0 ? size_t(size) : 1));
  if (out && size > 0) std::memcpy(out, image->imageData, size_t(size));
  return out;
}

}  // extern "C"
