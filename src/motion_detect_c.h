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
 *   sizes below 1, byte counts beyond 32 bits) gives NULL and changes nothing.
 *
 * Threads: none inside. A record has no lock; use it from one thread at a
 * time. Timestamps and intervals are milliseconds.
 */
#ifndef MOTION_DETECT_C_H_
#define MOTION_DETECT_C_H_

#include <stdint.h>

#include "qm_imgproc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _MotionDetection {
  int dstHeight;          /* working height in rows */
  int min_thr;            /* fewer changed pixels than this: a still frame */
  int max_thr;            /* more than this: the rest state ends */
  int minThrWaitTime;     /* stored only */
  int fps;                /* stored only */
  int number_of_changes;  /* changed pixels of the last compared frame */
  int state;              /* 0 rest, 1 moving, >= 2 settling */
  int sever_wait_state;   /* stored only */
  int send_state;         /* state from which the scene counts as settled */
  int cropRate;           /* percent of working rows cut off the top */
  int serverWaitTime;     /* minimum ms between two sends */
  int lastSend;           /* 1 when the previous accepted frame was sent */
  int lossFrame;          /* stored only */
  int lossFrameThr;       /* stored only */
  int64_t compareTimer;   /* minimum ms between two accepted frames */
  int64_t lastTimer;      /* timestamp of the last accepted frame */
  int64_t lastMdTimer;    /* timestamp of the last send */
  IplImageQM* frame1;     /* reference: the last compared working image; owned */
} MotionDetection;

/* Sets every field. Thresholds are scaled by (100 - cropRate) / 100; both
 * timers start one interval ahead of nowTime. Does not release frame1. */
QM_API void initMotionDetection(MotionDetection* md, int min_thr, int max_thr,
                                int minThrWaitTime, int dstHeight,
                                int cropRate, int serverWaitTime, int timer,
                                int64_t nowTime);
/* Thresholds for the host's modes (a flag is set when non-zero):
 * ocr+finger 5/15, finger 25/30, ocr 5/60, neither 20/60. Finger mode also
 * sets cropRate to 0, for good. */
QM_API void setUserMode(MotionDetection* md, int ocrFlag, int fingerFlag);
/* One step on a one-channel working image: crop in place (frame->height is
 * lowered), count changes against frame1, keep the frame as the new frame1,
 * step the state. imageType is the code the reference is created with. */
QM_API void detectMotion(MotionDetection* md, IplImageQM* frame,
                         QM_IMAGE_TYPE imageType);
/* Adds to number_of_changes the pixels of frame2 that differ from frame1 by
 * more than 35. */
QM_API void imageCompare(MotionDetection* md, const IplImageQM* frame2);
/* Adds to number_of_changes the bytes equal to 255 in a change mask. */
QM_API void getDifference(MotionDetection* md, const IplImageQM* motion);
/* Steps the state machine on number_of_changes. */
QM_API void updateState(MotionDetection* md);
QM_API int getNumOfChanges(const MotionDetection* md);
/* Wall clock in ms since the Unix epoch. The library never calls it. */
QM_API int64_t cTtime(void);

/* The frame road above, thresholds from the two mode flags. Returns image
 * itself (full size or halved) when the frame is to be sent, else NULL. */
QM_API unsigned char* getMotionResult(MotionDetection* md, unsigned char* image,
                                      int width, int height, int channels,
                                      QM_IMAGE_TYPE imageType, int64_t nowTime,
                                      int ocrFlag, int fingerFlag);
/* The same with explicit thresholds, stored unscaled; cropRate untouched. */
QM_API unsigned char* getMotionResultThreshold(
    MotionDetection* md, unsigned char* image, int width, int height,
    int channels, QM_IMAGE_TYPE imageType, int64_t nowTime, int min_thr,
    int max_thr, int ocrFlag);
/* The frame to send: image untouched when ocrFlag is set; otherwise image
 * halved in place (codes 0, 6, 7, 106, 123, 124) or NULL for other codes.
 * Note: height before width. */
QM_API unsigned char* getOutImgData(unsigned char* image,
                                    QM_IMAGE_TYPE imageType, int srcHeight,
                                    int srcWidth, int ocrFlag);

#ifdef __cplusplus
}
#endif

#endif /* MOTION_DETECT_C_H_ */
