/* steady_detect_c: the steady detector, a second detector beside
 * motion_detect_c's, for real phone footage: made to send each page once
 * through sensor noise, exposure steps and drift, lamp flicker, handheld
 * shake, passing shadows, slowly settling leaves and a hand resting on the
 * page.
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
 * Units. Settings: shares in per mille of the cells, thresholds and
 * guardLevel in tenths of a grey level, noiseFactor in tenths, shake in
 * hundredths of a cell, times in milliseconds. Result: shares from 0 to 1,
 * levels in grey levels (floats). Two names mean different things in the two
 * records: threshold is the fixed threshold in tenths of a level (int) in
 * the settings, the threshold in force in grey levels (float) in the result;
 * light is the light fit on (1) or off (0) in the settings, the light change
 * fitted, gain - 1, in the result.
 *
 * What it does with each frame
 *   1. Working image: a grid of square cells of ceil(longer side / cells)
 *      pixels, as many as fit across and down (cells across the longer side
 *      when it divides), centred. Each cell is the mean luma of cellRows
 *      rows spread evenly down it, each row read over a span centred in the
 *      cell: its width, rounded down to a multiple of 8 pixels in cells 8 or
 *      more wide (8 of 10 at 640x480, 16 of 20 at 1280x720, 24 of 30 at
 *      1920x1080 with 64 cells). Noise and sub-pixel shake shrink instead of turning
 *      into changes. Only those rows and spans are read. BGR and RGB are
 *      read as their grey; with average 0 a cell is its centre pixel.
 *   2. Light: the working image is compared with the anchor (the last frame
 *      that counted as a move, or the first frame, or the frame from which a
 *      settle started afresh) after fitting out the light change between
 *      them: a monotone tone curve (through the mean of each of 32 bands of
 *      the anchor's levels, slope between 1/4 and 4: an exposure step moves
 *      dark print less than paper, which clips at 255) and a gain per cell
 *      row (0.85..1.15, for the rolling bands of lamp flicker), fitted on a
 *      quarter of the cells, then the curve again on the cells that curve
 *      and gains explain. When fewer than a quarter are explained, no light
 *      change is taken. Exposure steps and drift, flicker and a dimming lamp
 *      do not count as motion; a page turn, which changes the picture and
 *      not only its brightness, still does.
 *   3. Changes: a cell has changed when its difference from the fitted
 *      anchor passes the threshold beyond what a shift of up to `shake`
 *      hundredths of a cell towards a neighbour would explain and what the
 *      tremor learned of late forgives a cell of its contrast with its
 *      neighbours (with shake on); with despeckle, a changed cell with no
 *      changed neighbour is not counted. The threshold follows the camera's
 *      noise (noiseFactor tenths of the spread of the differences, learned
 *      over about a second from frames with fewer than a quarter of the
 *      cells changed; with quickLearn, from the first frames on as their
 *      mean, so that a spread in view under a shaking hand from the first
 *      frame has its noise and tremor learned in a few frames, not a
 *      second), within thresholdMin and thresholdMax. Cells of blocks
 *      that change in more than 40 % of the frames over about 5 s (a screen
 *      playing in view), and of the blocks around them, are not counted.
 *   4. State: a frame with more than stillShare of the cells changed (at
 *      rest, moveShare) is a move: the scene is moving and the frame is the
 *      new anchor. Still frames settle it after settleMs milliseconds (time,
 *      not frames: 15 and 30 fps cameras behave alike), or longer after
 *      creeps: a move of less than 4 stillShares that ends a stillness (a
 *      curled leaf settling), while no tremor is felt, adds half a settleMs
 *      to the wait, up to 3 times (2.5 settleMs); a move of more than 5 % of
 *      the cells starts the count afresh. With creepLevel, a settle is also
 *      judged on what has changed since it began: a running average of
 *      the settling frames (over about 100 ms: the noise shrinks in it) is
 *      compared with the average as the settle began, the light change
 *      between them fitted out and nothing forgiven but their noise (the
 *      frame-to-frame differences', in the whole view and in each block of
 *      4 x 4 cells): when more than 4 per mille of the cells have changed
 *      beyond three creepLevels, or two blocks by creepLevel on average
 *      (hundredths of a grey level) beyond their noise, the scene has crept
 *      (a leaf's free edge sinking flat, a curl flattening, the focus
 *      drawing in) and settles afresh from that frame, the change measured
 *      from there; with creepPace, the scene instead stays as still as it
 *      was and is settled no sooner than creepPace tenths of the creep's
 *      pace from that frame (the longer of the times its last two steps
 *      took to pass the level), at least half a settleMs and at most a
 *      settle's wait: a creep that keeps its pace passes the level again in
 *      that time, one that has stopped is not waited out for a whole
 *      settle. Blocks whose frames differ from one to the next by more
 *      than their noise (a screen, fidgeting fingers) are left out, and
 *      while the view shifts by more than 3 % of a cell from frame to frame
 *      (a hand's tremor, whose to and fro leaves more in an average than a
 *      creep) the settle is judged as without it. A settled scene is
 *      decided on once; held or sent, it is then at rest until the next
 *      move.
 *   5. Decision and send: a settled scene is held when a hand is in view,
 *      then when it is the page sent last; else it is sent, unless it is
 *      too soon (less than sendWaitMs after the last send: it is sent when
 *      the wait is over, if still settled). A held scene rests until it
 *      moves (a hand leaving is a move) and is then decided on anew; with
 *      handWatch, a scene held for a hand is looked at for the hand all
 *      through its rest, and once the hand has left it settles afresh from
 *      that frame, whether or not its leaving counted as a move (fingertips
 *      on fewer cells than moveShare, a dark hand leaving pale print that
 *      passes for a light change).
 *      The same-page guard reads the scene once on a grid of its own, twice
 *      as many cells across (at most 128), each cell the mean of its whole
 *      width and up to 16 rows, weighed with its neighbours; registers it
 *      on the last sent page under a similarity (guardSearch; else shifts
 *      alone): every shift up to a quarter of the frame either way at three
 *      scales on a coarse level, the best few refined level by level to a
 *      fraction of a pixel with the scale and a rotation, as the phone
 *      moving closer or aside, the book sliding or a shaking hand leave
 *      it; takes the page into the scene's light (with light on: the ratio
 *      of their paper levels around each cell, a shadow; the tone curve and
 *      row gains, an exposure step and flicker); and measures the level
 *      that 90 % of the cells with print in either image (guardPrint; else
 *      every cell in view) differ from the page by. Up to guardLevel it is
 *      the same page, and its latest view is the page from then on; a new
 *      page of similar print differs by its print, even where it fills a
 *      part of the view only.
 *
 * The hand: where the frame has colour (YUV_420_888, NV21, UYVY and YUYV
 *   chroma; BGR, RGB; none in grey, code 0), a cell is skin-toned when its
 *   chroma, sampled at four points of the cell and taken against the
 *   scene's paper (its brightest quarter of cells), is warm as skin is, at
 *   any skin's brightness. Skin-toned cells that were not so, nor next to
 *   such a cell, in the last page sent (or, before the first send, in the
 *   first frame) count as a hand where they form a region (a cell with at
 *   least two such neighbours); more than handShare of the cells hold a
 *   settled scene. It cannot tell a hand from a skin-toned object brought
 *   into view (a wooden ruler, a photograph of a face on the new page), and
 *   sees no hand in a grey frame, nor in a gloved or strongly tinted one. A
 *   skin-toned desk or cover that was in view at the last send (or from the
 *   first frame) is not a hand, nor (handFollow) is more of it come into
 *   view since the phone moved: the background is carried to where the
 *   guard finds the page now, cells newly in view taking that of the old
 *   view's nearest edge. The background is learned anew at each send and
 *   each hold as the same page.
 *
 * Each part is a setting that can be turned off (average, light, adaptive,
 * shake, despeckle, guard, guardSearch, guardPrint, hand, handFollow,
 * creepLevel, handWatch, quickLearn, creepPace), so that its worth can be
 * measured.
 *
 * Memory: steadyDetectorCreate allocates all the detector ever uses (its
 * record and one block for its arrays); a frame, a decision or a send
 * allocates nothing. Threads: none inside; detectors share nothing but
 * constant tables. A detector is used by one thread at a time; any number of
 * detectors may run side by side. Timestamps are milliseconds. A frame of
 * another size than the last, or stamped before it, starts the detector
 * over, as steadyDetectorReset does, and is its first frame.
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
 * with it: fields are only ever added at the end, so a record of an earlier,
 * shorter layout (cut after cells or a later field) is taken, the fields it
 * does not have at their shipped values, and steadyDetectorSettings writes
 * only the fields it has; any other size is refused (QM_STEADY_E_SIZE).
 * steadySettingsDefaults writes a whole record of the library's own layout,
 * which in a later library is longer than a caller built now holds;
 * steadySettingsDefaultsSized(&s, sizeof s) writes the caller's fields only.
 * Each field: what it sets, its unit, the shipped value in brackets, then the
 * range steadySettingsCheck takes (the switches take 0 or 1). steadySettingInfo
 * tells the same for each field in turn. */
typedef struct _SteadySettingsQM {
  uint32_t size;    /* sizeof(SteadySettingsQM) */
  int cells;        /* cells across the frame's longer side [64]; 8..128 */
  int cellRows;     /* rows read across each cell and averaged [4]; 1..32 */
  int average;      /* 1: a cell is the mean of its rows read; 0: its centre pixel [1] */
  int light;        /* 1: whole-frame light changes compensated [1] */
  int adaptive;     /* 1: the threshold follows the noise; 0: the fixed threshold [1] */
  int threshold;    /* the fixed threshold of a changed cell, tenths of a grey level [80];
                       1..2550 */
  int thresholdMin; /* lowest adaptive threshold, tenths of a grey level [25]; 1..2550 */
  int thresholdMax; /* highest adaptive threshold, tenths of a grey level [300];
                       thresholdMin..2550 */
  int noiseFactor;  /* adaptive threshold over the measured noise, tenths [60]; 10..200 */
  int shake;        /* shift forgiven (0: none), hundredths of a cell [30]; 0..100 */
  int despeckle;    /* 1: a changed cell needs a changed neighbour [1] */
  int stillShare;   /* at most this share of the cells changed: still, per mille [12];
                       0..1000 */
  int moveShare;    /* more than this share differing from the scene at rest: moved,
                       per mille [25]; stillShare..1000 */
  int settleMs;     /* still this long: settled, ms [350]; 0..60000 */
  int sendWaitMs;   /* least time between two sends, ms [500]; 0..3600000 */
  int guard;        /* 1: the page sent last is not sent again [1] */
  int guardLevel;   /* print differing from the last page by more: a new page, tenths of a
                       grey level [55]; 1..2550 */
  int hand;         /* 1: a hand in view holds the send [1] */
  int handShare;    /* skin-toned cells beyond this share: a hand, per mille [12]; 1..1000 */
  int sendWhole;    /* 1: the whole frame is sent; 0: halved [0] */
  int guardSearch;  /* 1: the page registered under a similarity; 0: shifts alone [1] */
  int guardPrint;   /* 1: the page difference over the cells with print; 0: over all [1] */
  int handFollow;   /* 1: the hand's background follows the page when the view moved [1] */
  int creepLevel;   /* blocks changed by more since the settle began: it starts again
                       (0: off), hundredths of a grey level [38]; 0..1000 */
  int handWatch;    /* 1: a scene held for a hand settles afresh once the hand has left [1] */
  int quickLearn;   /* 1: noise and tremor learned from the first frames on, as their mean
                       [1] */
  int creepPace;    /* after a creep, still again for this share of its pace (the longer of
                       its last two steps), at most a settle's wait (0: the settle afresh),
                       tenths [20]; 0..1000 */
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
  QM_STEADY_E_NO_MEMORY = -52, /* steadyDetectorCreate: no memory */
  /* The settings added since, in field order, below it. */
  QM_STEADY_E_GUARD_SEARCH = -53,
  QM_STEADY_E_GUARD_PRINT = -54,
  QM_STEADY_E_HAND_FOLLOW = -55,
  QM_STEADY_E_CREEP_LEVEL = -56,
  QM_STEADY_E_HAND_WATCH = -57,
  QM_STEADY_E_QUICK_LEARN = -58,
  QM_STEADY_E_CREEP_PACE = -59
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
 * At rest, held keeps the reason of the decision (NONE after a send). Before
 * the first frame (and after a start over) every field is 0 but size,
 * pageDifference (-1) and lastSendMs (INT64_MIN). */
typedef struct _SteadyResultQM {
  uint32_t size;        /* sizeof(SteadyResultQM): set by the caller */
  int state;            /* QM_STEADY_ state; 0 before the first frame */
  int held;             /* QM_STEADY_HELD_ reason */
  int sent;             /* 1 when the last frame was sent */
  float changed;        /* share of cells changed against the anchor, 0..1, as
                           counted (specks and busy cells left out) */
  float light;          /* light change fitted against the anchor: gain - 1
                           (0.2: 20 % brighter), 0 when none is fitted; not
                           the settings' light, which turns the fit on */
  float noise;          /* the camera's noise as learned: spread of a resting
                           cell's difference, grey levels (1.5 before any) */
  float threshold;      /* change threshold in force for the next frame, grey
                           levels; not the settings' threshold (tenths) */
  float skin;           /* share of the cells taken for a hand, 0..1, at the
                           last decision; 0 when not looked for */
  float pageDifference; /* how far the scene differed from the last sent page
                           beyond its noise, grey levels, at the last
                           decision; -1 when not compared */
  int64_t stillMs;      /* how long the scene has been still: since the last
                           move (or the first frame), 0 on a move */
  int64_t lastSendMs;   /* timestamp of the last send; INT64_MIN before any */
  int gridWidth;        /* cells of the working image, across and down */
  int gridHeight;
} SteadyResultQM;

/* Fills *settings, a whole record of this library's layout, with the
 * shipped values and its size. */
QM_API void steadySettingsDefaults(SteadySettingsQM* settings);
/* The same for a record of size bytes (sizeof(SteadySettingsQM) as the
 * caller is built, this layout or an earlier one), writing nothing past it:
 * the way to fill a record that a later library, whose record is longer,
 * may meet. 0, or QM_STEADY_E_SIZE for a size no layout has (nothing
 * written). */
QM_API int steadySettingsDefaultsSized(SteadySettingsQM* settings, uint32_t size);
/* 0 when the settings are accepted, else the QM_STEADY_E_ code of the first
 * field out of range, in field order (or of a size it does not know). */
QM_API int steadySettingsCheck(const SteadySettingsQM* settings);

/* One setting, as steadySettingInfo tells it: the record is the library's,
 * constant, and fields are only ever added at its end. */
typedef struct _SteadySettingInfoQM {
  const char* name;  /* the field's name: "cells" */
  const char* unit;  /* what the value counts in: "per mille", "ms", ...; "" for a
                        count or a switch */
  const char* help;  /* what it sets, a line */
  uint32_t offset;   /* of the field (an int) in SteadySettingsQM */
  int code;          /* the QM_STEADY_E_ code that refuses it */
  int lowest;        /* the least value taken */
  int highest;       /* the greatest value taken */
  int lowestSetting; /* -1, or the index of the setting whose value it may not be below */
  int shipped;       /* its value after steadySettingsDefaults */
} SteadySettingInfoQM;

/* The settings fields steadySettingInfo tells of: every field after size. */
QM_API int steadySettingCount(void);
/* Setting index (0 for cells, in field order), or NULL past the ends. */
QM_API const SteadySettingInfoQM* steadySettingInfo(int index);

/* A new detector with these settings (copied), or NULL with *error (when
 * error is not NULL) set to the refusal. */
QM_API SteadyDetectorQM* steadyDetectorCreate(const SteadySettingsQM* settings, int* error);
/* Releases the detector; NULL is allowed. */
QM_API void steadyDetectorFree(SteadyDetectorQM* detector);
/* Forgets every frame seen (the last sent page, the noise and light too). */
QM_API void steadyDetectorReset(SteadyDetectorQM* detector);
/* The detector's settings, into *settings (whose size the caller sets: the
 * fields a record of that size holds). 0, or a QM_STEADY_E_ code. */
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
/* What the last frame did, into *result (whose size the caller sets: as for
 * the settings, an earlier, shorter record, cut after state or a later field,
 * gets the fields it holds). 0, or a QM_STEADY_E_ code. */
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
