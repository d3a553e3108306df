/* steady_detect_c: the steady detector, a second detector beside
 * motion_detect_c's, for real phone footage: it sends each page once through
 * sensor noise, exposure steps and drift, lamp flicker, handheld shake, passing
 * shadows, slowly settling leaves and a hand resting on the page.
 *
 * Use
 *   SteadySettingsQM s;
 *   steadySettingsDefaults(&s);            the shipped settings
 *   s.sendWaitMs = 800;                    change what you need
 *   int err;
 *   SteadyDetectorQM* d = steadyDetectorCreate(&s, &err);   NULL and err < 0
 *   for each camera frame, in timestamp order:                if refused
 *     int n = steadyDetectorFrame(d, &frame, t_ms, out, outCapacity);
 *     if (n > 0) send the n bytes of out;  (n < 0: refused, nothing changed)
 *   steadyDetectorFree(d);
 *
 * Frames are CameraFrameQM records (camera_frame_c.h): Android's YUV_420_888
 * planes or a packed code (0, 6, 7, 106, 123, 124) with its row stride, read
 * in place, refused by the same QM_FRAME_E_ codes and rules as
 * getMotionResultFrame. The frame to send is written, packed, into the
 * caller's out buffer exactly as getMotionResultFrame writes it: the NV21 (or
 * packed) frame halved, or whole with sendWhole set. steadyOutSize tells the
 * capacity out needs.
 *
 * What it does with each frame
 *   1. Working image: a grid of square cells (cells across the frame's longer
 *      side), each the mean of the luma of cellRows rows across the cell's
 *      width, so that noise and sub-pixel shake shrink instead of turning
 *      into changes. Only those rows are read.
 *   2. Light: the working image is compared with a reference (the anchor: the
 *      scene as it was when it last came to rest or last moved) after fitting
 *      the whole-frame light change between them (a gain and an offset, and
 *      a gain per cell row for the bands of lamp flicker), so that exposure
 *      steps and drift, flicker and a dimming lamp do not count as motion. A
 *      page turn, which changes the picture and not only its brightness,
 *      still does.
 *   3. Changes: a cell has changed when its difference is above the threshold
 *      and above what a shift of up to `shake` hundredths of a cell would
 *      explain; a changed cell with no changed neighbour is dropped as a
 *      speck. The threshold follows the camera's measured noise (noiseFactor
 *      times the spread of a resting frame's differences), within
 *      thresholdMin and thresholdMax.
 *   4. State: moving while more than stillShare of the cells change; settled
 *      when no more than that has changed for settleMs milliseconds (time, not
 *      frames: 15 and 30 fps cameras behave alike); at rest once a settled
 *      scene has been decided on, until more than moveShare of the cells
 *      differ from it.
 *   5. Send: a settled scene is sent unless it is too soon (less than
 *      sendWaitMs after the last send: it is sent when the wait is over, if
 *      still settled), it is the page sent last, or a hand is in view. The
 *      same-page guard reads the scene on a grid twice as fine, every pixel
 *      of a cell, registers it on the last sent page to the pixel (a bump of
 *      the phone of up to a fifteenth of the frame), evens out the light
 *      (each cell against its surroundings: a shadow, an exposure step) and
 *      measures how far the two differ beyond the scene's own noise and
 *      tremor, which it measures against the scene as it came to rest. Up to
 *      guardLevel it is the same page; a new page of similar print differs
 *      by its print.
 *
 * The hand: where the frame has colour (4:2:0 and 4:2:2 chroma, BGR, RGB), a
 *   cell is skin-toned when its chroma, taken against the scene's paper (its
 *   bright, near-neutral cells), is warm as skin is, at any skin's brightness.
 *   Skin-toned cells that were not so in the last page sent (or, before the
 *   first send, in the first frame) count as a hand; more than handShare of
 *   the cells hold a settled scene back until they leave. It cannot tell a
 *   hand from a skin-toned object brought into view (a wooden ruler, a
 *   photograph of a face on the new page), and sees no hand in a grey frame,
 *   nor in a gloved or strongly tinted one. A skin-toned desk or cover that
 *   was in view at the last send (or from the first frame) is not a hand.
 *
 * Each part is a setting that can be turned off (average, light, adaptive,
 * shake, despeckle, guard, hand), so that its worth can be measured.
 *
 * Memory: steadyDetectorCreate allocates all the detector ever uses; a frame
 * or a send allocates nothing. Threads: none inside, no global state. A
 * detector is used by one thread at a time; any number of detectors may run
 * side by side. Timestamps are milliseconds. A frame of another size than the
 * last, or stamped before it, starts the detector over (steadyDetectorReset).
 */
#ifndef STEADY_DETECT_C_H_
#define STEADY_DETECT_C_H_

#include <stddef.h>
#include <stdint.h>

#include "camera_frame_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The detector: opaque, made by steadyDetectorCreate, one a camera stream. */
typedef struct _SteadyDetectorQM SteadyDetectorQM;

/* The settings record. size is the record's size as the caller was built
 * with it (steadySettingsDefaults sets it): a later library that adds fields
 * takes their shipped values for a caller that does not know them. Shares
 * are in per mille of the cells, thresholds in tenths of a grey level.
 * Shipped values in brackets; the ranges steadySettingsCheck accepts after. */
typedef struct _SteadySettingsQM {
  uint32_t size;    /* sizeof(SteadySettingsQM) */
  int cells;        /* cells across the frame's longer side [64]; 8..128 */
  int cellRows;     /* rows read across each cell [4]; 1..32 */
  int average;      /* 1: a cell is its pixels' mean; 0: its centre pixel [1] */
  int light;        /* 1: whole-frame light changes compensated [1] */
  int adaptive;     /* 1: threshold follows the noise; 0: fixed threshold [1] */
  int threshold;    /* the fixed threshold, tenths of a level [80]; 1..2550 */
  int thresholdMin; /* bounds of the adaptive threshold [25]; 1..2550 */
  int thresholdMax; /* [300]; thresholdMin..2550 */
  int noiseFactor;  /* adaptive threshold over the noise, tenths [60]; 10..200 */
  int shake;        /* shift forgiven, hundredths of a cell [30]; 0 (off)..100 */
  int despeckle;    /* 1: a changed cell needs a changed neighbour [1] */
  int stillShare;   /* at most this changed: still, per mille [12]; 0..1000 */
  int moveShare;    /* more than this from the rest scene: moved [25]; stillShare..1000 */
  int settleMs;     /* still this long: settled [350]; 0..60000 */
  int sendWaitMs;   /* least time between two sends [500]; 0..3600000 */
  int guard;        /* 1: the same page is not sent twice [1] */
  int guardLevel; /* print differing more than this: a new page, tenths of a level [15]; 1..2550 */
  int hand;       /* 1: a hand in view holds the send [1] */
  int handShare;  /* skin-toned cells beyond this: a hand, per mille [12]; 1..1000 */
  int sendWhole;  /* 1: send the whole frame; 0: halved [0] */
} SteadySettingsQM;

/* Refusals: negative results, beside the QM_FRAME_E_ codes of the frame.
 * A refused call changes nothing. steadyErrorText names each one. */
enum {
  QM_STEADY_E_DETECTOR = -30, /* detector or result record absent */
  QM_STEADY_E_SIZE = -31,     /* settings absent, or size not a known record's */
  QM_STEADY_E_CELLS = -32,    /* a setting out of its range, in field order */
  QM_STEADY_E_CELL_ROWS = -33,
  QM_STEADY_E_AVERAGE = -34, /* the on/off settings: 0 or 1 */
  QM_STEADY_E_LIGHT = -35,
  QM_STEADY_E_ADAPTIVE = -36,
  QM_STEADY_E_THRESHOLD = -37,
  QM_STEADY_E_THRESHOLD_MIN = -38,
  QM_STEADY_E_THRESHOLD_MAX = -39,
  QM_STEADY_E_NOISE_FACTOR = -40,
  QM_STEADY_E_SHAKE = -41,
  QM_STEADY_E_DESPECKLE = -42,
  QM_STEADY_E_STILL_SHARE = -43,
  QM_STEADY_E_MOVE_SHARE = -44,
  QM_STEADY_E_SETTLE_MS = -45,
  QM_STEADY_E_SEND_WAIT_MS = -46,
  QM_STEADY_E_GUARD = -47,
  QM_STEADY_E_GUARD_LEVEL = -48,
  QM_STEADY_E_HAND = -49,
  QM_STEADY_E_HAND_SHARE = -50,
  QM_STEADY_E_SEND_WHOLE = -51,
  QM_STEADY_E_NO_MEMORY = -52 /* steadyDetectorCreate: no memory */
};

/* The detector's state after a frame. */
enum {
  QM_STEADY_MOVING = 1,   /* more than stillShare changed within settleMs */
  QM_STEADY_SETTLING = 2, /* still, for less than settleMs */
  QM_STEADY_SETTLED = 3,  /* still for settleMs, not sent yet (held) */
  QM_STEADY_REST = 4      /* decided: sent, or held as the same page or a hand */
};

/* Why a frame was not sent. */
enum {
  QM_STEADY_HELD_NONE = 0,        /* sent, or no frame seen yet */
  QM_STEADY_HELD_NOT_SETTLED = 1, /* moving or settling */
  QM_STEADY_HELD_TOO_SOON = 2,    /* settled, within sendWaitMs of the last send */
  QM_STEADY_HELD_SAME_PAGE = 3,   /* settled on the page sent last */
  QM_STEADY_HELD_HAND = 4         /* settled with a hand in view */
};

/* What the detector saw on the last frame; steadyDetectorResult fills it.
 * At rest, held keeps the reason of the decision (NONE after a send). */
typedef struct _SteadyResultQM {
  uint32_t size;        /* sizeof(SteadyResultQM): set by the caller */
  int state;            /* QM_STEADY_ state; 0 before the first frame */
  int held;             /* QM_STEADY_HELD_ reason */
  int sent;             /* 1 when the last frame was sent */
  float changed;        /* share of cells changed against the anchor, 0..1 */
  float light;          /* light change compensated: gain - 1 (0.2: 20 % brighter) */
  float noise;          /* measured noise: spread of a resting cell's difference, levels */
  float threshold;      /* change threshold in force, grey levels */
  float skin;           /* share of the cells taken for a hand, at the last decision */
  float pageDifference; /* how far the scene differed from the last sent page
                           beyond its noise, grey levels, at the last
                           decision; -1 when not compared */
  int64_t stillMs;      /* how long the scene has been still */
  int64_t lastSendMs;   /* timestamp of the last send; INT64_MIN before any */
  int gridWidth;        /* cells of the working image, across and down */
  int gridHeight;
} SteadyResultQM;

/* Fills *settings with the shipped values and size. */
QM_API void steadySettingsDefaults(SteadySettingsQM* settings);
/* 0 when the settings are accepted, else the QM_STEADY_E_ code of the first
 * field out of range (or of a size it does not know). */
QM_API int steadySettingsCheck(const SteadySettingsQM* settings);

/* A new detector with these settings (copied), or NULL with *error (when
 * error is not NULL) set to the refusal. */
QM_API SteadyDetectorQM* steadyDetectorCreate(const SteadySettingsQM* settings, int* error);
/* Releases the detector; NULL is allowed. */
QM_API void steadyDetectorFree(SteadyDetectorQM* detector);
/* Forgets every frame seen (the last sent page, the noise and light too). */
QM_API void steadyDetectorReset(SteadyDetectorQM* detector);
/* The detector's settings, into *settings (whose size the caller sets). 0,
 * or a QM_STEADY_E_ code. */
QM_API int steadyDetectorSettings(const SteadyDetectorQM* detector, SteadySettingsQM* settings);

/* One camera frame. Returns the bytes written to out on a send, 0 when
 * nothing is sent, or a negative QM_FRAME_E_ / QM_STEADY_E_ code. out must
 * not overlap the planes; it is written only on a send, and only as far as
 * the send's bytes. */
QM_API int steadyDetectorFrame(SteadyDetectorQM* detector, const CameraFrameQM* frame,
                               int64_t nowTime, unsigned char* out, size_t outCapacity);
/* Bytes a send of this frame writes (the capacity out needs), or the code
 * that refuses it. */
QM_API int steadyOutSize(const SteadyDetectorQM* detector, const CameraFrameQM* frame);
/* What the last frame did, into *result (whose size the caller sets). 0, or
 * a QM_STEADY_E_ code. */
QM_API int steadyDetectorResult(const SteadyDetectorQM* detector, SteadyResultQM* result);
/* A line that says what a QM_STEADY_E_ or QM_FRAME_E_ code means; "" for
 * other values. */
QM_API const char* steadyErrorText(int code);
/* "moving", "settling", "settled", "rest"; "" for other values. */
QM_API const char* steadyStateText(int state);
/* "none", "not settled", "too soon", "same page", "hand"; "" for others. */
QM_API const char* steadyHeldText(int held);

#ifdef __cplusplus
}
#endif

#endif /* STEADY_DETECT_C_H_ */
