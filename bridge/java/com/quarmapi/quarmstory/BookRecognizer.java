package com.quarmapi.quarmstory;

import java.nio.ByteBuffer;

/**
 * Notices when the scene in front of the camera has moved and come to rest
 * again, and hands back the camera frame to send for recognition at that
 * moment. The work is done by the native library {@code md_android}
 * (libmd_android.so), loaded when this class is first used.
 *
 * <h2>One detector per process</h2>
 * Every instance drives the same native detector; the receiver of a call is
 * not used. The detector works as soon as the library is loaded (50 working
 * rows, the top 33 % of them ignored, two still frames after a movement and
 * 1000 ms between sends), and {@link #jniMoveDetectInit} configures it.
 *
 * <h2>Threads</h2>
 * Any thread may call any method: every native takes one process-wide lock
 * while it uses the detector, so calls from the camera's analyzer thread and
 * from the UI thread (a {@link #jniMoveDetectFree} in {@code onPause}, say)
 * behave as if made one at a time, in some order.
 *
 * <h2>Frames</h2>
 * A frame is a byte array in the layout of its pixel-format code (W = width,
 * H = height, in pixels):
 * <table>
 * <caption>Pixel-format codes</caption>
 * <tr><th>code</th><th>layout</th><th>bytes</th></tr>
 * <tr><td>0</td><td>grey, one byte a pixel, rows of W bytes</td><td>W*H</td></tr>
 * <tr><td>6</td><td>BGR interleaved, rows of 3*W bytes</td><td>W*H*3</td></tr>
 * <tr><td>7</td><td>RGB interleaved, rows of 3*W bytes</td><td>W*H*3</td></tr>
 * <tr><td>106</td><td>4:2:0 (NV21, NV12, ...): a W*H luma plane, then
 *     interleaved chroma pairs</td><td>(W*H*3)/2</td></tr>
 * <tr><td>123</td><td>packed 4:2:2, U Y0 V Y1 (luma in the odd bytes)</td><td>W*H*2</td></tr>
 * <tr><td>124</td><td>packed 4:2:2, Y0 U Y1 V (luma in the even bytes)</td><td>W*H*2</td></tr>
 * </table>
 * Pass {@code channels} as the bytes a pixel of the array holds (1 for codes
 * 0 and 106, 3 for 6 and 7, 2 for 123 and 124): the array must hold at least
 * {@code width * height * channels} bytes, or {@code (width * height * 3) / 2}
 * for code 106. A frame that the array cannot hold, a null array or a size
 * below 1 is ignored: the call returns null and the detector does not change.
 *
 * <h2>Camera frames in place</h2>
 * {@link #jniMoveDetectPlanes} takes a YUV_420_888 frame (the default output
 * of CameraX's {@code ImageAnalysis} and of a Camera2 {@code ImageReader}) as
 * its three planes, exactly as {@code Image.getPlanes()} hands them over, and
 * {@link #jniMoveDetectBuffer} a packed frame of one of the codes above in one
 * buffer with its row stride. Both read direct {@code ByteBuffer}s in place,
 * from their first byte for their capacity (position and limit are not
 * looked at), copy nothing for a frame that is not sent, and have finished
 * with the buffers when they return, so the image can be closed at once:
 * <pre>{@code
 * imageAnalysis.setAnalyzer(executor, image -> {
 *   ImageProxy.PlaneProxy[] p = image.getPlanes();
 *   byte[] out = recognizer.jniMoveDetectPlanes(p[0].getBuffer(), p[0].getRowStride(),
 *       p[1].getBuffer(), p[2].getBuffer(), p[1].getRowStride(), p[1].getPixelStride(),
 *       image.getWidth(), image.getHeight(),
 *       image.getImageInfo().getTimestamp() / 1_000_000, 0, 0);  // ns to ms
 *   image.close();
 *   if (out != null) send(out);  // NV21, full size or halved
 * });
 * }</pre>
 * The detector sees the whole buffer: the image's crop rectangle is not
 * applied, nor its rotation (the frame to send is unrotated; rotate it, or
 * tell the recogniser {@code getRotationDegrees()}). RGBA_8888 output has no
 * pixel-format code here: use YUV_420_888, CameraX's default. Arguments that
 * are a programming error throw {@link IllegalArgumentException} naming the
 * argument, and leave the detector as it was.
 *
 * <h2>Time</h2>
 * {@code nowTime} is the frame's timestamp in milliseconds; pass frames in
 * timestamp order. A frame that comes less than the compare interval after the
 * last accepted one is dropped without any work.
 *
 * <h2>Results</h2>
 * A detection call returns null when there is nothing to send (frame dropped,
 * scene not settled, send wait not over, or a code other than 0, 6, 7, 106,
 * 123, 124 without {@code ocrFlag}). Otherwise it returns a new array, a copy
 * that the caller owns: the full frame when {@code ocrFlag} is non-zero, else
 * the frame halved in its own format (every second row and column; for code
 * 106 the halved luma plane followed by every second chroma pair of every
 * second chroma row). Its length is {@code width * height * channels}
 * ({@code (width * height * 3) / 2} for code 106) at full size, and
 * {@code ((width / 2) * height / 2) * channels} ({@code ((width / 2) * height
 * / 2 * 3) / 2} for code 106) halved; for an odd height the halved array also
 * carries a few bytes that follow the halved frame. (This is the native
 * bridge's length rule, {@code md_out_length} in {@code bridge/md_args.h}, in
 * int arithmetic; the bridge's tests hold this statement to it.) The input
 * array may or may not show the halving afterwards; do not rely on either.
 */
public class BookRecognizer {
  static {
    System.loadLibrary("md_android");
  }

  /**
   * Configures the detector and starts its timers; also releases the reference
   * frame of earlier detection.
   *
   * @param min_thr changed pixels below which a frame counts as still, scaled
   *     by (100 - cropRate) / 100
   * @param max_thr changed pixels above which the rest state ends, scaled the
   *     same way
   * @param minThrWaitTime stored only
   * @param dstHeight rows of the small grey image the frames are compared on
   * @param cropRate percent (0 to 100) of those rows ignored at the top
   * @param serverWaitTime minimum milliseconds between two sends
   * @param timer minimum milliseconds between two accepted frames
   * @param nowTime the current time in milliseconds on the frames' clock
   *     (the first frame's timestamp, not {@code System.currentTimeMillis()}:
   *     camera timestamps count from the phone's start); the first frame is
   *     accepted from {@code nowTime + 2 * timer} and the first send comes no
   *     earlier than {@code nowTime + 2 * serverWaitTime}
   * @return 0
   */
  public native int jniMoveDetectInit(int min_thr, int max_thr, int minThrWaitTime,
      int dstHeight, int cropRate, int serverWaitTime, int timer, long nowTime);

  /**
   * Feeds one frame, with the change thresholds of the app's mode.
   *
   * @param image the frame, in the layout of {@code imageType}; not kept
   * @param width frame width in pixels
   * @param height frame height in pixels
   * @param channels bytes a pixel of {@code image} holds
   * @param imageType pixel-format code: 0, 6, 7, 106, 123 or 124
   * @param nowTime the frame's timestamp in milliseconds
   * @param ocrFlag non-zero in text-reading mode: the frame comes back at full
   *     size and small changes count
   * @param fingerFlag non-zero in finger mode: no rows are ignored from then
   *     on, until the next {@link #jniMoveDetectInit}
   * @param unused not read
   * @return a new array holding the frame to send, or null
   */
  public native byte[] jniMoveDetect(byte[] image, int width, int height, int channels,
      int imageType, long nowTime, int ocrFlag, int fingerFlag, int unused);

  /**
   * Feeds one frame, with explicit change thresholds (used as given, not
   * scaled).
   *
   * @param image the frame, in the layout of {@code imageType}; not kept
   * @param width frame width in pixels
   * @param height frame height in pixels
   * @param channels bytes a pixel of {@code image} holds
   * @param imageType pixel-format code: 0, 6, 7, 106, 123 or 124
   * @param nowTime the frame's timestamp in milliseconds
   * @param min_thr changed pixels below which a frame counts as still
   * @param max_thr changed pixels above which the rest state ends
   * @param ocrFlag non-zero: the frame comes back at full size, else halved
   * @param unused not read
   * @return a new array holding the frame to send, or null
   */
  public native byte[] jniMoveDetectThreshold(byte[] image, int width, int height, int channels,
      int imageType, long nowTime, int min_thr, int max_thr, int ocrFlag, int unused);

  /**
   * Feeds one YUV_420_888 frame, read in place from its planes, with the
   * change thresholds of the app's mode. It works exactly as its NV21 packing
   * (the Y rows, then rows of interleaved V,U pairs) would through
   * {@link #jniMoveDetect} with code 106 and one channel; the frame to send
   * is that NV21 frame.
   *
   * <p>Each plane must hold its rows up to the last byte of its last row:
   * {@code rowStride * (rows - 1)} plus the bytes of one row ({@code width}
   * for Y, {@code uvPixelStride * (width / 2 - 1) + 1} for U and V, whose
   * {@code height / 2} rows hold {@code width / 2} samples), which is what
   * devices hand out; the last row need not be padded. U and V may be views
   * of one allocation, either one first.
   *
   * @param yPlane the Y plane, a direct buffer ({@code getPlanes()[0].getBuffer()})
   * @param yRowStride bytes from one Y row to the next, at least {@code width}
   * @param uPlane the U (Cb) plane, a direct buffer ({@code getPlanes()[1]})
   * @param vPlane the V (Cr) plane, a direct buffer ({@code getPlanes()[2]})
   * @param uvRowStride bytes from one U or V row to the next
   * @param uvPixelStride bytes from one U or V sample to the next: 1 or 2
   * @param width frame width in pixels, even
   * @param height frame height in pixels, even
   * @param nowTime the frame's timestamp in milliseconds
   * @param ocrFlag non-zero in text-reading mode: the frame comes back at full
   *     size and small changes count
   * @param fingerFlag non-zero in finger mode, as for {@link #jniMoveDetect}
   * @return a new array holding the NV21 frame to send ({@code width * height
   *     * 3 / 2} bytes at full size; halved, the halved luma plane and every
   *     second chroma pair of every second chroma row), or null when there is
   *     nothing to send
   * @throws IllegalArgumentException for a null or non-direct buffer, an odd
   *     or non-positive size, a stride below a row's bytes, a pixel stride
   *     other than 1 or 2, or a plane shorter than its rows reach; the
   *     detector is left as it was
   */
  public native byte[] jniMoveDetectPlanes(ByteBuffer yPlane, int yRowStride, ByteBuffer uPlane,
      ByteBuffer vPlane, int uvRowStride, int uvPixelStride, int width, int height, long nowTime,
      int ocrFlag, int fingerFlag);

  /**
   * Feeds one YUV_420_888 frame as {@link #jniMoveDetectPlanes} does, with
   * explicit change thresholds (used as given, not scaled).
   *
   * @param yPlane the Y plane, a direct buffer
   * @param yRowStride bytes from one Y row to the next, at least {@code width}
   * @param uPlane the U (Cb) plane, a direct buffer
   * @param vPlane the V (Cr) plane, a direct buffer
   * @param uvRowStride bytes from one U or V row to the next
   * @param uvPixelStride bytes from one U or V sample to the next: 1 or 2
   * @param width frame width in pixels, even
   * @param height frame height in pixels, even
   * @param nowTime the frame's timestamp in milliseconds
   * @param min_thr changed pixels below which a frame counts as still
   * @param max_thr changed pixels above which the rest state ends
   * @param ocrFlag non-zero: the frame comes back at full size, else halved
   * @return a new array holding the NV21 frame to send, or null
   * @throws IllegalArgumentException as for {@link #jniMoveDetectPlanes}
   */
  public native byte[] jniMoveDetectPlanesThreshold(ByteBuffer yPlane, int yRowStride,
      ByteBuffer uPlane, ByteBuffer vPlane, int uvRowStride, int uvPixelStride, int width,
      int height, long nowTime, int min_thr, int max_thr, int ocrFlag);

  /**
   * Feeds one packed frame, read in place from a direct buffer whose rows lie
   * {@code rowStride} bytes apart, with the change thresholds of the app's
   * mode. It works exactly as the same frame without the padding at its row
   * ends would through {@link #jniMoveDetect} (with 1 channel for codes 0 and
   * 106, 3 for 6 and 7, 2 for 123 and 124); the frame to send is that packed
   * frame, whole or halved.
   *
   * <p>A row holds {@code width} bytes for codes 0 and 106, {@code 3 * width}
   * for 6 and 7, {@code 2 * width} for 123 and 124; code 106 has
   * {@code height} luma rows, then {@code height / 2} chroma rows, all at the
   * one stride, and even sizes. The buffer must reach the last byte of the
   * last row.
   *
   * @param frame the frame, a direct buffer
   * @param rowStride bytes from one row to the next, at least a row's bytes
   * @param width frame width in pixels
   * @param height frame height in pixels
   * @param imageType pixel-format code: 0, 6, 7, 106, 123 or 124
   * @param nowTime the frame's timestamp in milliseconds
   * @param ocrFlag non-zero in text-reading mode, as for {@link #jniMoveDetect}
   * @param fingerFlag non-zero in finger mode, as for {@link #jniMoveDetect}
   * @return a new array holding the frame to send, exactly its bytes, or null
   * @throws IllegalArgumentException for a null or non-direct buffer, an
   *     unknown code, a size below 1 (odd for code 106), a stride below a
   *     row's bytes, or a buffer shorter than its rows reach; the detector is
   *     left as it was
   */
  public native byte[] jniMoveDetectBuffer(ByteBuffer frame, int rowStride, int width, int height,
      int imageType, long nowTime, int ocrFlag, int fingerFlag);

  /**
   * Feeds one packed frame as {@link #jniMoveDetectBuffer} does, with explicit
   * change thresholds (used as given, not scaled).
   *
   * @param frame the frame, a direct buffer
   * @param rowStride bytes from one row to the next, at least a row's bytes
   * @param width frame width in pixels
   * @param height frame height in pixels
   * @param imageType pixel-format code: 0, 6, 7, 106, 123 or 124
   * @param nowTime the frame's timestamp in milliseconds
   * @param min_thr changed pixels below which a frame counts as still
   * @param max_thr changed pixels above which the rest state ends
   * @param ocrFlag non-zero: the frame comes back at full size, else halved
   * @return a new array holding the frame to send, or null
   * @throws IllegalArgumentException as for {@link #jniMoveDetectBuffer}
   */
  public native byte[] jniMoveDetectBufferThreshold(ByteBuffer frame, int rowStride, int width,
      int height, int imageType, long nowTime, int min_thr, int max_thr, int ocrFlag);

  /**
   * Releases the reference frame and puts the detector back at rest; the
   * configuration and timers stay. Detection may go on afterwards: its next
   * frame becomes the new reference. Harmless when called again.
   *
   * @return 0
   */
  public native int jniMoveDetectFree();

  /**
   * @return the timestamp in milliseconds of the last accepted frame (after
   *     {@link #jniMoveDetectInit}, its {@code nowTime + timer} until a frame
   *     is accepted)
   */
  public native long jniMoveDetectGetLastTime();

  /** @return the minimum milliseconds between two accepted frames */
  public native long jniMoveDetectGetCompareTimer();
}
