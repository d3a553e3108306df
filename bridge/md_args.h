// What the Java bridge accepts from Java before it touches a frame: plain
// functions over the call's numbers, with no VM types, so they can be tested
// and fuzzed on their own.
#ifndef QM_BRIDGE_MD_ARGS_H_
#define QM_BRIDGE_MD_ARGS_H_

#include <cstdint>

// True when a Java array of arrayLength bytes holds the whole frame that
// width, height, channels and imageType describe (getOutImgSize of the frame
// whole: width * height * channels bytes, or (width * height * 3) / 2 for
// code 106), the sizes are at least 1 (channels only where it counts), and
// both results of md_out_length for the frame fit in 32 bits and in the array.
bool md_frame_args_ok(int64_t arrayLength, int width, int height, int channels, int imageType);

// Length of the array handed back for a sent frame: the full frame when
// ocrFlag is set, else the halved one. 32-bit arithmetic in the order
//   ocrFlag set: (w * h) * channels, or ((w * h) * 3) / 2 for code 106;
//   ocrFlag 0:   (((w / 2) * h) / 2) * channels, or ((((w / 2) * h) / 2) * 3) / 2.
// Negative when a step overflows 32 bits or the sizes give no length. The
// one rule of the bridge: md_android.h refers here, and BookRecognizer.java's
// Results state it for Java, held to these lengths by the JVM tests
// (DetectionTest, through Frames.outLength).
int md_out_length(int width, int height, int channels, int imageType, int ocrFlag);

// The Java argument of a camera-frame native that a QM_FRAME_E_ refusal of
// its YUV_420_888 frame is about. planes names the Y, U and V buffers as the
// Java method calls them; sizes and strides have the same names everywhere
// (width, height, yRowStride, uvRowStride, uvPixelStride).
const char* md_planes_argument(int code, const char* const planes[3]);

// The same for a packed frame in one buffer, named frame, whose pixel-format
// code is the argument named format (its row stride is rowStride).
const char* md_buffer_argument(int code, const char* frame, const char* format);

#endif  // QM_BRIDGE_MD_ARGS_H_
