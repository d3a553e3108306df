/* qm_imgproc: the image toolkit behind the motion detector.
 *
 * Images
 *   IplImageQM is a plain record: interleaved 8-bit samples, rows packed back
 *   to back (widthStep == width * nChannels, never padded), and a pixel buffer
 *   of imageSize bytes that the record owns. Create images with
 *   cvCreateImageQM (zero-filled) or cvCreateImageQMByUChar, release them with
 *   cvFreeImageQM. The pixel-format code is not stored in the record: it
 *   travels beside the image as an argument, and fixes imageSize at creation.
 *
 * Pixel-format codes (W = width, H = height) and their buffer sizes
 *     0  grey: one byte a pixel, rows of W bytes                   W*H
 *     6  BGR interleaved, rows of 3*W bytes                        default
 *     7  RGB interleaved, rows of 3*W bytes                        default
 *   106  4:2:0: a W*H luma plane, then W*H/2 bytes of chroma      (W*H*3)/2
 *        (see 4:2:0 layouts below)
 *   123  packed 4:2:2, U Y0 V Y1: luma in the odd bytes             W*H*2
 *   124  packed 4:2:2, Y0 U Y1 V: luma in the even bytes            W*H*2
 *   any other code: no layout of its own                           default
 *   default = H * (3*W + W%4), whatever nChannels is.
 *   An image is usable when height * widthStep <= imageSize.
 *
 * 4:2:0 layouts
 *   Every 4:2:0 layout shares code 106: the interleaved NV21 (V,U pairs) and
 *   NV12 (U,V pairs), and the planar I420 (a U plane, then a V plane) and YV12
 *   (V, then U). Only the luma plane is ever compared. The half-size output
 *   (cvHalfYUV420) reads the chroma area as H/2 rows of W bytes of interleaved
 *   pairs and keeps bytes 4m and 4m+1 of every second row: for NV21 and NV12
 *   that is the frame's own layout at half size. For I420 and YV12 it is not
 *   a planar frame: each W-byte row of the chroma area is two rows of one
 *   plane side by side, so after the halved luma come pairs of neighbouring
 *   samples of chroma rows 0 and 1, 4 and 5, 8 and 9, ..., those of the first
 *   plane, then of the second. Send NV21 or NV12 when the halved frame is to
 *   be shown or recognised.
 *
 * Vector kernels and the same bytes everywhere
 *   Hot rows (the halvings, the detector's change count, the steady
 *   detector's cell sums) run vector kernels where the machine has them:
 *   SSE2, SSSE3 and AVX2 on x86, chosen once per process from the CPU's
 *   features; NEON on ARM64 and on ARMv7 built with NEON (-mfpu=neon, as
 *   Android's armeabi-v7a builds). The environment variable QM_SIMD_MAX caps
 *   the level for tests: plain, sse2, ssse3 or avx2 on x86, plain or neon on
 *   ARM; a name the build lacks ends the process with a message on standard
 *   error. Each kernel has a plain C twin and gives the same bytes, and
 *   every operation gives the same bytes on x86-64, ARMv7 and ARM64, with
 *   GCC or Clang at any optimisation level. The bilinear resize computes in
 *   floating point: built without floating-point contraction
 *   (-ffp-contract=off, which src/CMakeLists.txt sets), it too gives the
 *   same bytes on every target.
 *
 * Errors
 *   No operation returns a status. cvAbsDiffQM and cvThresholdQM print one
 *   line on standard output for absent images or mismatched shapes, and
 *   cvCopyImageQM for mismatched shapes (absent images it refuses silently),
 *   and then write nothing. Every operation refuses silently (writes nothing,
 *   or returns NULL) when the records or sizes it is given would make it read
 *   or write outside a buffer, or when a byte count does not fit in 32 bits;
 *   sizes and indices are signed 32-bit.
 *
 * Memory
 *   cvCreateImageQM* and cvImageQMToUChar return memory owned by the caller,
 *   taken from malloc; NULL when it cannot be had. Nothing keeps state: the
 *   operations may run side by side on different images.
 */
#ifndef QM_IMGPROC_H_
#define QM_IMGPROC_H_

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QM_API
#else
#define QM_API __attribute__((visibility("default")))
#endif

/* ---- Version ----------------------------------------------------------- */
/* MAJOR.MINOR.PATCH. These three lines are where the number is kept: the
 * build reads them for the project's version and the package files. MAJOR is
 * the shared library's SONAME number (libqmmotion.so.MAJOR) and goes up when
 * a record's layout or an exported signature changes, or an exported name is
 * removed; MINOR when names are added; PATCH for anything else. */
#define QM_VERSION_MAJOR 0
#define QM_VERSION_MINOR 1
#define QM_VERSION_PATCH 0
#define QM_VERSION_STR_(n) #n
#define QM_VERSION_XSTR_(n) QM_VERSION_STR_(n)
/* "MAJOR.MINOR.PATCH" */
#define QM_VERSION_STRING            \
  QM_VERSION_XSTR_(QM_VERSION_MAJOR) \
  "." QM_VERSION_XSTR_(QM_VERSION_MINOR) "." QM_VERSION_XSTR_(QM_VERSION_PATCH)
/* One number for #if: MAJOR * 10000 + MINOR * 100 + PATCH. */
#define QM_VERSION_NUMBER (QM_VERSION_MAJOR * 10000 + QM_VERSION_MINOR * 100 + QM_VERSION_PATCH)

/* The version of the library that is running, QM_VERSION_STRING as it was
 * built: a newer library with the same SONAME may stand in for the one a
 * program was compiled against. A static string. */
QM_API const char* qmVersion(void);

typedef struct _IplImageQuarm {
  int nSize;     /* not used */
  int nChannels; /* bytes a pixel: 1 grey, 3 BGR/RGB */
  int depth;     /* not used */
  int width;     /* pixels a row */
  int height;    /* rows */
  int imageSize; /* bytes in imageData, fixed by the code at creation */
  unsigned char* imageData;
  int widthStep; /* width * nChannels */
} IplImageQM;

/* Several names share a value; the toolkit tells apart only the six values.
 * In C++ the type is pinned to int so that any code a caller passes is a
 * valid value of it. */
#define QM_IMAGE_TYPE_ENUMERATORS_                                                       \
  QM_CV_GRAY2GRAY = 0, QM_CV_BGR2GRAY = 6, QM_CV_RGB2GRAY = 7, QM_CV_YUV2GRAY_420 = 106, \
  QM_CV_YUV2GRAY_NV21 = 106, QM_CV_YUV2GRAY_NV12 = 106, QM_CV_YUV2GRAY_YV12 = 106,       \
  QM_CV_YUV2GRAY_IYUV = 106, QM_CV_YUV2GRAY_I420 = 106, QM_CV_YUV2GRAY_Y422P = 106,      \
  QM_CV_YUV2GRAY_UYVY = 123, QM_CV_YUV2GRAY_YUY2 = 124, QM_CV_YUV2GRAY_Y422 = 123,       \
  QM_CV_YUV2GRAY_UYNV = 123, QM_CV_YUV2GRAY_YVYU = 124, QM_CV_YUV2GRAY_YUYV = 124,       \
  QM_CV_YUV2GRAY_YUNV = 124
#ifdef __cplusplus
typedef enum _QM_IMAGE_TYPE_ : int { QM_IMAGE_TYPE_ENUMERATORS_ } QM_IMAGE_TYPE;
#else
typedef enum _QM_IMAGE_TYPE_ { QM_IMAGE_TYPE_ENUMERATORS_ } QM_IMAGE_TYPE;
#endif
#undef QM_IMAGE_TYPE_ENUMERATORS_

/* Threshold types. cvThresholdQM carries out QM_CV_THRESH_BINARY only; the
 * others are accepted and write nothing. */
enum {
  QM_CV_THRESH_BINARY = 0,
  QM_CV_THRESH_BINARY_INV = 1,
  QM_CV_THRESH_TRUNC = 2,
  QM_CV_THRESH_TOZERO = 3,
  QM_CV_THRESH_TOZERO_INV = 4,
  QM_CV_THRESH_MASK = 7,
  QM_CV_THRESH_OTSU = 8,
  QM_CV_THRESH_TRIANGLE = 16
};

/* ---- Image record ------------------------------------------------------ */

/* New image with a zero-filled buffer sized by imageType's rule; NULL for a
 * negative size or channel count, a byte count beyond 32 bits, or no memory. */
QM_API IplImageQM* cvCreateImageQM(int width, int height, int nChannels, QM_IMAGE_TYPE imageType);
/* As cvCreateImageQM, then copies imageSize bytes from src (which must hold
 * that many: for codes 6 and 7 the row rounding bytes too). NULL if src is. */
QM_API IplImageQM* cvCreateImageQMByUChar(const unsigned char* src, int width, int height,
                                          int nChannels, QM_IMAGE_TYPE imageType);
/* Releases the buffer, then the record. Accepts NULL. Does not clear the
 * caller's pointer. */
QM_API void cvFreeImageQM(IplImageQM* image);
/* Copies height rows of widthStep bytes. Prints
 * "error copyImage shape is different\n" and copies nothing when widthStep,
 * height or nChannels differ; copies nothing and prints nothing when src or
 * dst is NULL. */
QM_API void cvCopyImageQM(const IplImageQM* src, IplImageQM* dst);
/* New malloc'd copy of the start of the buffer: width*height bytes for one
 * channel; otherwise (W*H*3)/2 for 106, W*H*2 for 123/124, and
 * W*H*nChannels + (W%4)*H for any other code. The caller frees it. */
QM_API unsigned char* cvImageQMToUChar(const IplImageQM* image, QM_IMAGE_TYPE imageType);

/* ---- Frame differencing ------------------------------------------------ */

/* Drops targetHeight rows off the top of src and packs the rest, W*N bytes a
 * row, at the start of dst's buffer. Safe with dst == src. Fields unchanged:
 * the caller lowers height. Writes nothing for targetHeight < 0. */
QM_API void cvCutQM(const IplImageQM* src, IplImageQM* dst, int targetHeight);
/* dst = |src1 - src2| byte by byte. dst may be src1 or src2. Prints a
 * "qm_error cvAbsDiffQM ..." line for absent images or mismatched shapes. */
QM_API void cvAbsDiffQM(const IplImageQM* src1, const IplImageQM* src2, IplImageQM* dst);
/* Binary threshold over height*width*nChannels bytes from the buffers'
 * starts: 255 where src > (int)threshold, else 0. max_value is ignored; any
 * type but QM_CV_THRESH_BINARY writes nothing. dst may be src. */
QM_API void cvThresholdQM(const IplImageQM* src, IplImageQM* dst, double threshold,
                          double max_value, int threshold_type);

/* ---- Grey conversion --------------------------------------------------- */
/* Luma = (19595 R + 38469 G + 7472 B) >> 16, truncating. */

/* New one-channel grey image of the frame, created with the frame's own code
 * (so imageSize follows that code's rule); the grey pixels fill its first
 * W*H bytes. A code without a layout gives zeros, and so does a frame that
 * cannot be read as its code says (BGR/RGB with fewer than 3 channels). A
 * grey frame that claims more channels fills at most the grey image. */
QM_API IplImageQM* cvCreateImageGRAYQMByUChar(const unsigned char* srcData, int srcWidth,
                                              int srcHeight, int srcChannel, QM_IMAGE_TYPE code);
/* The same conversion from src into an existing one-channel dst. */
QM_API void cvtColorQM(const IplImageQM* src, IplImageQM* dst, QM_IMAGE_TYPE code);
/* Raw workers. Rows of srcWidthStep bytes, srcChannels (>= 3) bytes a pixel. */
QM_API void cvRgbToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                        int srcHeight, int srcChannels, int dstWidthStep);
QM_API void cvBgrToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                        int srcHeight, int srcChannels, int dstWidthStep);
/* One block of srcWidthStep * srcHeight bytes. */
QM_API void cvGrayToGray(const unsigned char* srcData, unsigned char* dstData, int srcWidthStep,
                         int srcHeight);
/* Packed 4:2:2, rows of 2*srcWidth bytes. Note: height before width. */
QM_API void cvYuvToGray_UYVY(const unsigned char* srcData, unsigned char* dstData, int srcHeight,
                             int srcWidth, int dstWidthStep);
QM_API void cvYuvToGray_YUYV(const unsigned char* srcData, unsigned char* dstData, int srcHeight,
                             int srcWidth, int dstWidthStep);
/* Copies the srcWidth * srcHeight luma plane. Note: width before height. */
QM_API void cvYuvToGray_420(const unsigned char* srcData, unsigned char* dstData, int srcWidth,
                            int srcHeight);
QM_API unsigned char rgbToGray(unsigned char R, unsigned char G, unsigned char B);

/* ---- Nearest-neighbour scaling ----------------------------------------- */
/* One integer ratio n = src width / dst width serves both axes; dst (i, j)
 * takes src (min(i*n, H-1), min(j*n, W-1)), the top-left of its block. A dst
 * of width or height 0 receives nothing. */

QM_API void cvRsizeNear(const IplImageQM* src, IplImageQM* dst);
/* The same from a bare one-channel plane, rows srcWidth bytes apart. */
QM_API void cvGrayRsizeNear(const unsigned char* dataSrc, int srcWidth, int srcHeight,
                            IplImageQM* dst);

/* ---- Half-size output -------------------------------------------------- */
/* Keep every second row and column in the frame's own format, written from
 * dataDst's first byte. dataDst may equal dataSrc: every byte is read before
 * it is overwritten. Height before width. */

/* Grey or interleaved colour: (H/2) * (W/2) * srcChannels bytes out. */
QM_API void cvHalfRGB(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                      int srcWidth, int srcChannels);
/* 4:2:0: ((H+1)/2)*((W+1)/2) luma bytes, then every second chroma pair of
 * every second chroma row. */
QM_API void cvHalfYUV420(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                         int srcWidth);
/* Packed 4:2:2: every second row, four-byte groups 0, 2, 4, ... of it; never
 * more bytes than the frame holds (a frame one pixel wide). */
QM_API void cvHalfYUV422(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                         int srcWidth);

/* ---- Bilinear resize --------------------------------------------------- */

/* Resizes src to dst's width and height with 11-bit fixed-point weights. The
 * same bytes with every compiler and target. interpolation is ignored. dst is
 * laid out with src's channel count in rows of its own widthStep; bytes past
 * each row's last sample are left alone. A source one pixel wide or high uses
 * its only column or row for both neighbours. Writes nothing when either
 * image is absent or empty, or either buffer cannot hold the rows walked. */
QM_API void cvResizeQM(const IplImageQM* src, IplImageQM* dst, int interpolation);
/* v truncated toward zero and limited to -32768..32767; NaN gives 0. */
QM_API short saturate_cast_short(float v);
/* Largest integer not above value, limited to the 32-bit range; NaN gives 0. */
QM_API int cvFloorQM(double value);

/* ---- Erosion ----------------------------------------------------------- */

/* Minimum over the five-pixel cross, wrapping at the edges, over W*H bytes
 * with rows W bytes apart (W, H: src's width and height; of dst only the
 * buffer counts). dst may be src (visited neighbours then count with their new
 * value). m is ignored; iterations <= 0 makes no pass. Allocates nothing.
 * Writes nothing for absent images or when either imageSize is below W*H. */
QM_API void cvErodeQM(const IplImageQM* src, IplImageQM* dst, int m, int iterations);

/* ---- Diagnostic dump --------------------------------------------------- */

/* Prints the header and every byte of every row, with per-row and total
 * counts of bytes equal to 255; type 1 also appends each value to "ttt.log".
 * Prints nothing for an absent image or when height rows of widthStep bytes
 * do not fit in its buffer. */
QM_API void printfQM(const IplImageQM* src, int type);
/* Appends buf_size bytes of buffer to filename (mode "at+"). Silent. */
QM_API void write_log_file(const char* filename, const char* buffer, unsigned int buf_size);

#ifdef __cplusplus
}
#endif

#endif /* QM_IMGPROC_H_ */
