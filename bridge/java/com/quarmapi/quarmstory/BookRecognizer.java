package com.quarmapi.quarmstory;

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
 * 1000 ms between sends), and {@link #jniMoveDetectInit} configures it. The
 * detector has no lock: make the calls one at a time, from one thread at a
 * time.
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
 * carries a few bytes that follow the halved frame. The input array may or may
 * not show the halving afterwards; do not rely on either.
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
   * @param nowTime the current time in milliseconds; the first frame is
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
