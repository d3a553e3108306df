// The working image straight from the caller's frame: only the sampled pixels
// are read, and only those of the rows the crop keeps, so the cost follows
// the working image, not the frame.
#ifndef QM_MOTION_SAMPLE_H_
#define QM_MOTION_SAMPLE_H_

#include <cstdint>

#include "frame/luma_rows.h"

namespace qm {

// One row of the working image: count samples, step bytes apart from src,
// as grey.
using SampleRow = void (*)(const unsigned char* src, unsigned char* dst, int count, int64_t step);

void sample_row_luma(const unsigned char* src, unsigned char* dst, int count, int64_t step);
void sample_row_rgb(const unsigned char* src, unsigned char* dst, int count, int64_t step);
void sample_row_bgr(const unsigned char* src, unsigned char* dst, int count, int64_t step);

// How a frame is sampled, chosen once a call: the row function for where its
// grey comes from, the first byte of the first sample and the steps between
// samples, for a working image workWidth pixels wide.
struct Sampler {
  SampleRow row;      // NULL for a code without a layout: zeros
  int64_t firstByte;  // within a row: the luma byte of packed 4:2:2
  int64_t step;       // between samples of a row: ratio times pixel bytes
  int64_t ratio;      // n = frame width / working width, for both axes
};
Sampler sampler_for(const LumaRows& frame, int workWidth);

// Rows firstRow .. firstRow + rows - 1 of the working image, back to back
// into dst (rows of workWidth bytes): working pixel (i, j) is the grey of
// frame pixel (min(i*n, height-1), j*n), exactly as converting the frame to
// grey (cvCreateImageGRAYQMByUChar) and sampling that with cvRsizeNear would
// give it, or sampling the luma plane with cvGrayRsizeNear for 4:2:0.
void sample_rows(const LumaRows& frame, const Sampler& s, int workWidth, int firstRow, int rows,
                 unsigned char* dst);

}  // namespace qm

#endif  // QM_MOTION_SAMPLE_H_
