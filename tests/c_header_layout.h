/* The documented layout of the public records (qm_imgproc.h, motion_detect_c.h,
 * camera_frame_c.h), every field in its order, for the data models the
 * library ships on:
 *   LP64   x86-64 and arm64: int 4 bytes; pointers, size_t and long 8
 *   ILP32  armv7 hard-float: int, pointers and size_t 4 bytes; int64_t 8,
 *          aligned to 8 in a record (the ARM EABI)
 * tests/c_header_test.c holds both C and C++ to it. Each X(expression, LP64,
 * ILP32) is a size or an offset and the value it must have in each model.
 * A field gives two: its offset and its size, since a field that grows into
 * padding moves nothing after it.
 */
#ifndef QM_TEST_C_HEADER_LAYOUT_H_
#define QM_TEST_C_HEADER_LAYOUT_H_

/* Record, field: offset and size in LP64, then offset and size in ILP32. */
#define QM_LAYOUT_FIELD(X, r, f, off64, size64, off32, size32) \
  X(offsetof(r, f), off64, off32) X(sizeof(((r*)0)->f), size64, size32)

/* clang-format off */
#define QM_LAYOUT_ENTRIES(X)                                                 \
  X(sizeof(QM_IMAGE_TYPE), 4, 4)                                             \
  X(sizeof(IplImageQM), 40, 32)                                              \
  QM_LAYOUT_FIELD(X, IplImageQM, nSize,                     0,  4,    0,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, nChannels,                 4,  4,    4,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, depth,                     8,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, width,                    12,  4,   12,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, height,                   16,  4,   16,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, imageSize,                20,  4,   20,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, imageData,                24,  8,   24,  4) \
  QM_LAYOUT_FIELD(X, IplImageQM, widthStep,                32,  4,   28,  4) \
  X(sizeof(MotionDetection), 88, 88)                                         \
  QM_LAYOUT_FIELD(X, MotionDetection, dstHeight,            0,  4,    0,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, min_thr,              4,  4,    4,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, max_thr,              8,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, minThrWaitTime,      12,  4,   12,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, fps,                 16,  4,   16,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, number_of_changes,   20,  4,   20,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, state,               24,  4,   24,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, sever_wait_state,    28,  4,   28,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, send_state,          32,  4,   32,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, cropRate,            36,  4,   36,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, serverWaitTime,      40,  4,   40,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, lastSend,            44,  4,   44,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, lossFrame,           48,  4,   48,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, lossFrameThr,        52,  4,   52,  4) \
  QM_LAYOUT_FIELD(X, MotionDetection, compareTimer,        56,  8,   56,  8) \
  QM_LAYOUT_FIELD(X, MotionDetection, lastTimer,           64,  8,   64,  8) \
  QM_LAYOUT_FIELD(X, MotionDetection, lastMdTimer,         72,  8,   72,  8) \
  QM_LAYOUT_FIELD(X, MotionDetection, frame1,              80,  8,   80,  4) \
  X(sizeof(CameraPlaneQM), 24, 16)                                           \
  QM_LAYOUT_FIELD(X, CameraPlaneQM, data,                   0,  8,    0,  4) \
  QM_LAYOUT_FIELD(X, CameraPlaneQM, length,                 8,  8,    4,  4) \
  QM_LAYOUT_FIELD(X, CameraPlaneQM, rowStride,             16,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, CameraPlaneQM, pixelStride,           20,  4,   12,  4) \
  X(sizeof(CameraFrameQM), 88, 60)                                           \
  QM_LAYOUT_FIELD(X, CameraFrameQM, width,                  0,  4,    0,  4) \
  QM_LAYOUT_FIELD(X, CameraFrameQM, height,                 4,  4,    4,  4) \
  QM_LAYOUT_FIELD(X, CameraFrameQM, format,                 8,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, CameraFrameQM, planes,                16, 72,   12, 48) \
  X(sizeof(SteadySettingsQM), 112, 112)                                      \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, size,                0,  4,    0,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, cells,               4,  4,    4,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, cellRows,            8,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, average,            12,  4,   12,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, light,              16,  4,   16,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, adaptive,           20,  4,   20,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, threshold,          24,  4,   24,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, thresholdMin,       28,  4,   28,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, thresholdMax,       32,  4,   32,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, noiseFactor,        36,  4,   36,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, shake,              40,  4,   40,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, despeckle,          44,  4,   44,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, stillShare,         48,  4,   48,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, moveShare,          52,  4,   52,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, settleMs,           56,  4,   56,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, sendWaitMs,         60,  4,   60,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, guard,              64,  4,   64,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, guardLevel,         68,  4,   68,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, hand,               72,  4,   72,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, handShare,          76,  4,   76,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, sendWhole,          80,  4,   80,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, guardSearch,        84,  4,   84,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, guardPrint,         88,  4,   88,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, handFollow,         92,  4,   92,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, creepLevel,         96,  4,   96,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, handWatch,         100,  4,  100,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, quickLearn,        104,  4,  104,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingsQM, creepPace,         108,  4,  108,  4) \
  X(sizeof(SteadyResultQM), 64, 64)                                          \
  QM_LAYOUT_FIELD(X, SteadyResultQM, size,                  0,  4,    0,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, state,                 4,  4,    4,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, held,                  8,  4,    8,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, sent,                 12,  4,   12,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, changed,              16,  4,   16,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, light,                20,  4,   20,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, noise,                24,  4,   24,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, threshold,            28,  4,   28,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, skin,                 32,  4,   32,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, pageDifference,       36,  4,   36,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, stillMs,              40,  8,   40,  8) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, lastSendMs,           48,  8,   48,  8) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, gridWidth,            56,  4,   56,  4) \
  QM_LAYOUT_FIELD(X, SteadyResultQM, gridHeight,           60,  4,   60,  4) \
  X(sizeof(SteadySettingInfoQM), 48, 36)                                     \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, name,             0,  8,    0,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, unit,             8,  8,    4,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, help,            16,  8,    8,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, offset,          24,  4,   12,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, code,            28,  4,   16,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, lowest,          32,  4,   20,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, highest,         36,  4,   24,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, lowestSetting,   40,  4,   28,  4) \
  QM_LAYOUT_FIELD(X, SteadySettingInfoQM, shipped,         44,  4,   32,  4)
/* clang-format on */

#endif /* QM_TEST_C_HEADER_LAYOUT_H_ */
