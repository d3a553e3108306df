/* The record layout entries that tests/c_header_test.c compares between C
 * and C++: each X(expression) is a size or an offset. */
#ifndef QM_TEST_C_HEADER_LAYOUT_H_
#define QM_TEST_C_HEADER_LAYOUT_H_

#define QM_LAYOUT_ENTRIES(X)                  \
  X(sizeof(IplImageQM))                       \
  X(offsetof(IplImageQM, nChannels))          \
  X(offsetof(IplImageQM, width))              \
  X(offsetof(IplImageQM, imageSize))          \
  X(offsetof(IplImageQM, imageData))          \
  X(offsetof(IplImageQM, widthStep))          \
  X(sizeof(MotionDetection))                  \
  X(offsetof(MotionDetection, min_thr))       \
  X(offsetof(MotionDetection, state))         \
  X(offsetof(MotionDetection, lossFrameThr))  \
  X(offsetof(MotionDetection, compareTimer))  \
  X(offsetof(MotionDetection, lastTimer))     \
  X(offsetof(MotionDetection, lastMdTimer))   \
  X(offsetof(MotionDetection, frame1))        \
  X(sizeof(QM_IMAGE_TYPE))

#endif /* QM_TEST_C_HEADER_LAYOUT_H_ */
