/* motion_detect_c: notices when the scene in front of the camera has moved
 * and come to rest again, and hands back the frame to send at that moment.
 *
 * Use
 *   MotionDetection md;
 *   initMotionDetection(&md, 40, 200, 100, 50, 33, 1000, 200, now_ms);
 *   for each camera frame, in timestamp order:
 *     unsigned char* out = getMotionResult(&md, frame, w, h, channels, code,
 *                                          t_ms, ocrFlag, fingerFlag);
 *     if (out) send it: out == frame, full size when ocrFlag is set,
 *              otherwise halved in place in the frame's own format.
 *   cvFreeImageQM(md.frame1); md.frame1 = NULL;   when done
 *
 * The frame road (getMotionResult)
 *   1. compare gate: a frame less than compareTimer ms after the last accepted
 *      one is dropped, with no work and no change to the record;
 *   2. the working image: the frame's grey, sampled to dstHeight rows by
 *      nearest neighbour, aspect kept (640x480 at 50 rows is 66x50);
 *   3. the top cropRate percent of its rows are cut, the rest is compared
 *      with the previous working image; a byte difference above 35 is a
 *      changed pixel;
 *   4. state: 0 at rest, 1 moving (more than max_thr changed), k >= 2
 *      settling (k-1 frames with fewer than min_thr changed);
 *   5. send gate: settled (state >= send_state) and at least serverWaitTime
 *      ms since the last send. The frame after a send resets state to 0.
 *
 * Frames: the caller's buffer holds width*height*channels bytes, or
 *   (width*height*3)/2 for code 106 (codes in qm_imgproc.h). It is borrowed for
 *   the call and written only when the halved frame is returned. A frame the
 *   detector cannot read whole as described (too few channels for its code,
 *   sizes below 1, byte counts beyond 32 bits), and one whose working image
 *   would be empty (dstHeight below 1, or a working width dstHeight*width /
 *   height below 1), gives NULL and changes nothing.
 *
 * Camera frames as the camera hands them over: getMotionResultFrame (below)
 *   reads a frame described by planes and strides in place, such as Android's
 *   YUV_420_888, and writes the frame to send into a buffer of the caller's.
 *
 * Threads: none inside. A record has no lock; use it from one thread at a
 * time. Timestamps and intervals are milliseconds.
 */
#ifndef MOTION_DETECT_C_H_
#define MOTION_DETECT_C_H_

#include <stddef.h>
#include <stdint.h>

#include "camera_frame_c.h"
#include "qm_imgproc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A byte difference above this, between a working image and the reference,
 * counts as a changed pixel. */
#define QM_CHANGE_THRESHOLD 35

typedef struct _MotionDetection {
  int dstHeight;         /* working height in rows */
  int min_thr;           /* fewer changed pixels than this: a still frame */
  int max_thr;           /* more than this: the rest state ends */
  int minThrWaitTime;    /* stored only */
  int fps;               /* stored only */
  int number_of_changes; /* changed pixels of the last compared frame */
  int state;             /* 0 rest, 1 moving, >= 2 settling */
  int sever_wait_state;  /* stored only */
  int send_state;        /* state from which the scene counts as settled */
  int cropRate;          /* percent of working rows cut off the top */
  int serverWaitTime;    /* minimum ms between two sends */
  int lastSend;          /* 1 when the previous accepted frame was sent */
  int lossFrame;         /* stored only */
  int lossFrameThr;      /* stored only */
  int64_t compareTimer;  /* minimum ms between two accepted frames */
  int64_t lastTimer;     /* timestamp of the last accepted frame */
  int64_t lastMdTimer;   /* timestamp of the last send */
  IplImageQM* frame1;    /* reference: the last compared working image; owned */
} MotionDetection;

/* The values the Java bridge's global_md starts with, in field order: a
 * record that works before any initialisation (50 working rows, crop 33 %,
 * thresholds 26 / 134 until the first accepted frame sets its own, settled at
 * state 3, 1000 ms between sends, compare interval 0, every frame at or after
 * 0 ms accepted). MotionDetection md = QM_MOTION_STATIC_DEFAULTS; */
#define QM_MOTION_STATIC_DEFAULTS \
  { 50, 26, 134, 100, 10, 0, 0, 0, 3, 33, 1000, 0, 0, 0, 0, 0, 0, NULL }

/* Sets every field. Thresholds are scaled by (100 - cropRate) / 100; both
 * timers start one interval ahead of nowTime. Does not release frame1. */
QM_API void initMotionDetection(MotionDetection* md, int min_thr, int max_thr, int minThrWaitTime,
                                int dstHeight, int cropRate, int serverWaitTime, int timer,
                                int64_t nowTime);
/* Thresholds for the host's modes (a flag is set when non-zero):
 * ocr+finger 5/15, finger 25/30, ocr 5/60, neither 20/60. Finger mode also
 * sets cropRate to 0, for good. */
QM_API void setUserMode(MotionDetection* md, int ocrFlag, int fingerFlag);
/* One step on a one-channel working image: crop in place (frame->height is
 * lowered), count changes against frame1, keep the frame as the new frame1,
 * step the state. imageType is the code the reference is created with. */
QM_API void detectMotion(MotionDetection* md, IplImageQM* frame, QM_IMAGE_TYPE imageType);
/* Adds to number_of_changes the pixels of frame2 that differ from frame1 by
 * more than 35. */
QM_API void imageCompare(MotionDetection* md, const IplImageQM* frame2);
/* Adds to number_of_changes the bytes equal to 255 in a change mask. */
QM_API void getDifference(MotionDetection* md, const IplImageQM* motion);
/* Steps the state machine on number_of_changes. */
QM_API void updateState(MotionDetection* md);
QM_API int getNumOfChanges(const MotionDetection* md);
/* 1 when a frame stamped nowTime passes the compare gate (at least
 * compareTimer ms after lastTimer, in exact arithmetic), else 0. */
QM_API int isCompareDue(const MotionDetection* md, int64_t nowTime);
/* Wall clock in ms since the Unix epoch. The library never calls it. */
QM_API int64_t cTtime(void);

/* The frame road above, thresholds from the two mode flags. Returns image
 * itself (full size or halved) when the frame is to be sent, else NULL. */
QM_API unsigned char* getMotionResult(MotionDetection* md, unsigned char* image, int width,
                                      int height, int channels, QM_IMAGE_TYPE imageType,
                                      int64_t nowTime, int ocrFlag, int fingerFlag);
/* The same with explicit thresholds, stored unscaled; cropRate untouched. */
QM_API unsigned char* getMotionResultThreshold(MotionDetection* md, unsigned char* image, int width,
                                               int height, int channels, QM_IMAGE_TYPE imageType,
                                               int64_t nowTime, int min_thr, int max_thr,
                                               int ocrFlag);
/* The frame to send: image untouched when ocrFlag is set; otherwise image
 * halved in place (codes 0, 6, 7, 106, 123, 124) or NULL for other codes.
 * Note: height before width. */
QM_API unsigned char* getOutImgData(unsigned char* image, QM_IMAGE_TYPE imageType, int srcHeight,
                                    int srcWidth, int ocrFlag);
/* Bytes of the frame getMotionResult hands back for a width x height frame
 * of channels channels and code imageType: with ocrFlag set the caller's
 * whole buffer, width*height*channels or (width*height*3)/2 for code 106
 * (the frame length of "Frames" above); otherwise the bytes getOutImgData's
 * halving leaves at the buffer's start, for codes 0, 6, 7, 106, 123 and 124
 * (0 for a grey or colour frame one pixel wide or high). -1 when width or
 * height is below 1, the whole length is negative or beyond 2^31-1 bytes,
 * or, halved, for any other code. Note: width before height. */
QM_API int getOutImgSize(int width, int height, int channels, QM_IMAGE_TYPE imageType, int ocrFlag);

/* Camera frames as the camera hands them over (CameraFrameQM, its formats and
 * the QM_FRAME_E_ refusals: camera_frame_c.h)
 *
 * A YUV_420_888 frame works as its NV21 packing (code 106) does in
 * getMotionResult with one channel; a packed frame works as the same frame
 * with the padding at the row ends removed does in getMotionResult (channels
 * 1, 3, 3, 1, 2, 2 for codes 0, 6, 7, 106, 123, 124). Same sends at the same
 * frames, the same record after every call and the same bytes to send as
 * those calls give; only where the frame to send goes differs.
 */

/* The frame road on a camera frame, thresholds from the two mode flags.
 * Returns the bytes written to out when the frame is sent (the frame packed:
 * whole when ocrFlag is set, else halved), 0 when there is nothing to send,
 * or a QM_FRAME_E_ code. A grey or colour frame one pixel wide or high halves
 * to no bytes, and its send returns 0 too. out must not overlap the planes;
 * its bytes past what a send writes, and all of it without a send, are left
 * as they were. */
QM_API int getMotionResultFrame(MotionDetection* md, const CameraFrameQM* frame, int64_t nowTime,
                                int ocrFlag, int fingerFlag, unsigned char* out,
                                size_t outCapacity);
/* The same with explicit thresholds, stored unscaled; cropRate untouched. */
QM_API int getMotionResultFrameThreshold(MotionDetection* md, const CameraFrameQM* frame,
                                         int64_t nowTime, int min_thr, int max_thr, int ocrFlag,
                                         unsigned char* out, size_t outCapacity);
/* Bytes a send of this frame writes (the capacity out needs), or the
 * QM_FRAME_E_ code that refuses the frame. */
QM_API int getFrameOutSize(const CameraFrameQM* frame, int ocrFlag);

#ifdef __cplusplus
}
#endif

#endif /* MOTION_DETECT_C_H_ */
