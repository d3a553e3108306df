// The working image straight from the caller's frame: only the sampled pixels
// are converted to grey, so the cost follows the working size, not the
// frame's.
#ifndef QM_MOTION_SAMPLE_H_
#define QM_MOTION_SAMPLE_H_

#include <cstdint>

#include "qm_imgproc.h"

namespace qm {

// Fills work (one channel, rows widthStep bytes apart) exactly as converting
// the frame to grey (cvCreateImageGRAYQMByUChar) and sampling that with
// cvRsizeNear would, or sampling the luma plane with cvGrayRsizeNear for
// 4:2:0: work (i, j) is the grey of frame pixel (min(i*n, height-1),
// min(j*n, width-1)) with n = width / work->width. Frame row y starts at
// frame + y * rowStride; a BGR/RGB pixel takes pixelBytes (>= 3) bytes, a
// packed 4:2:2 one 2, grey and 4:2:0 luma 1. A code without a layout gives
// zeros. Every row must be readable whole.
void sample_grey(const unsigned char* frame, int64_t rowStride, int width, int height,
                 int pixelBytes, QM_IMAGE_TYPE code, IplImageQM* work);

}  // namespace qm

#endif  // QM_MOTION_SAMPLE_H_
