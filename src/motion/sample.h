// The working image straight from the caller's frame: only the sampled pixels
// are converted to grey, so the cost follows the working size, not the
// frame's.
#ifndef QM_MOTION_SAMPLE_H_
#define QM_MOTION_SAMPLE_H_

#include "qm_imgproc.h"

namespace qm {

// Fills work (one channel, rows widthStep bytes apart) exactly as converting
// the frame to grey (cvCreateImageGRAYQMByUChar) and sampling that with
// cvRsizeNear would, or sampling the luma plane with cvGrayRsizeNear for
// 4:2:0: work (i, j) is the grey of frame pixel (min(i*n, height-1),
// min(j*n, width-1)) with n = width / work->width. A code without a layout
// gives zeros. The frame must hold what its code reads: width*height bytes
// for grey and 4:2:0, rows of width*channels (channels >= 3) for BGR/RGB,
// rows of 2*width for packed 4:2:2.
void sample_grey(const unsigned char* frame, int width, int height, int channels,
                 QM_IMAGE_TYPE code, IplImageQM* work);

}  // namespace qm

#endif  // QM_MOTION_SAMPLE_H_
