package com.quarmapi.quarmstory;

import java.nio.ByteBuffer;

/**
 * Watches one camera stream and hands back a frame each time a new page has come to rest in front
 * of the camera: the steady detector of the native library {@code md_android}
 * (libmd_android.so), loaded when this class is first used. It is made for real phone footage:
 * sensor noise, exposure steps, lamp flicker, handheld shake and passing shadows do not send a
 * page, and a page is sent once, not again while it stays in view.
 *
 * <h2>Use</h2>
 * One instance per camera stream; close it when the stream ends (it holds native memory that
 * only {@link #close} releases):
 * <pre>{@code
 * SteadyDetector.Settings settings = new SteadyDetector.Settings();
 * settings.sendWaitMs = 800;                      // change what you need
 * SteadyDetector detector = new SteadyDetector(settings);
 *
 * imageAnalysis.setAnalyzer(executor, image -> {
 *   ImageProxy.PlaneProxy[] p = image.getPlanes();
 *   byte[] out = detector.detectPlanes(p[0].getBuffer(), p[0].getRowStride(),
 *       p[1].getBuffer(), p[2].getBuffer(), p[1].getRowStride(), p[1].getPixelStride(),
 *       image.getWidth(), image.getHeight(),
 *       image.getImageInfo().getTimestamp() / 1_000_000);  // ns to ms
 *   image.close();                                 // the planes are not used after the call
 *   if (out != null) send(out);                    // NV21, halved unless sendWhole
 * });
 *
 * // onDestroy, on the main thread, even while the analyzer is in a call:
 * detector.close();
 * }</pre>
 *
 * <h2>Threads</h2>
 * Any thread may call any method. Each instance has its own lock (its monitor): calls on one
 * instance run one at a time, calls on different instances run side by side. A {@link #close}
 * waits for a call in progress on another thread; every call after it throws
 * {@link IllegalStateException}, the getters included. Closing again does nothing.
 *
 * <h2>What a frame call returns</h2>
 * {@link #detectPlanes} (YUV_420_888 planes, as {@code Image.getPlanes()} hands them over) and
 * {@link #detectBuffer} (a packed frame in one buffer) read direct buffers in place and copy
 * nothing for a frame that is not sent. On a send they return a new array holding the frame to
 * send, packed (NV21 for YUV_420_888), halved (every second row and column) unless
 * {@link Settings#sendWhole}; otherwise null. Frames must come in timestamp order: a frame stamped
 * before the last, or of another size, starts the detector over. After each call the getters tell
 * what the detector saw: {@link #getState}, {@link #getHeld} (why nothing was sent) and the
 * measures behind them.
 *
 * <h2>When a page is sent</h2>
 * When the scene has moved, then stayed still for {@link Settings#settleMs}, unless
 * <ul>
 * <li>it is too soon: less than {@link Settings#sendWaitMs} after the last send (it is sent when
 *     the wait is over, if still settled);
 * <li>it is the page sent last (the guard): registered on the last page sent to the pixel (a bump
 *     of the phone of up to a fifteenth of the frame) and with the light evened out, it differs
 *     from it by no more than its own noise, so a shadow, an exposure step or a bump of the phone
 *     does not send it twice, while a new page of similar print differs by its print;
 * <li>a hand is in view: where the frame has colour, skin-toned cells that were not so in the last
 *     page sent. It cannot tell a hand from a skin-toned object (a wooden ruler, a photograph of a
 *     face) and sees no hand in a grey frame or a gloved one.
 * </ul>
 * Light: whole-frame brightness changes (exposure steps and drift, flicker bands, a dimming lamp)
 * are fitted out before frames are compared, so they do not count as motion; a page turn still
 * does.
 */
public final class SteadyDetector implements AutoCloseable {
  static {
    System.loadLibrary("md_android");
  }

  /** {@link #getState}: no frame seen yet. */
  public static final int STATE_NONE = 0;
  /** {@link #getState}: more than {@code stillShare} of the cells changed within settleMs. */
  public static final int STATE_MOVING = 1;
  /** {@link #getState}: still, for less than settleMs. */
  public static final int STATE_SETTLING = 2;
  /** {@link #getState}: still for settleMs and not sent yet (held). */
  public static final int STATE_SETTLED = 3;
  /** {@link #getState}: decided: sent, or held as the same page or for a hand. */
  public static final int STATE_REST = 4;

  /** {@link #getHeld}: sent, or no frame seen yet. */
  public static final int HELD_NONE = 0;
  /** {@link #getHeld}: moving or settling. */
  public static final int HELD_NOT_SETTLED = 1;
  /** {@link #getHeld}: settled within sendWaitMs of the last send. */
  public static final int HELD_TOO_SOON = 2;
  /** {@link #getHeld}: settled on the page sent last. */
  public static final int HELD_SAME_PAGE = 3;
  /** {@link #getHeld}: settled with a hand in view. */
  public static final int HELD_HAND = 4;

  /**
   * What a detector is made with: shares in per mille of the cells, thresholds in tenths of a
   * grey level, times in milliseconds. A new instance holds the shipped values; the detector's
   * constructor checks them and copies them, so changing a Settings later changes no detector.
   * The fields are those of the native settings record, by the same names and in its order.
   */
  public static final class Settings {
    /** Cells across the frame's longer side; 8 to 128. */
    public int cells;
    /** Rows read across each cell and averaged; 1 to 32. */
    public int cellRows;
    /** A cell is the mean of its rows read (else its centre pixel). */
    public boolean average;
    /** Whole-frame light changes are compensated. */
    public boolean light;
    /** The threshold follows the noise (else {@link #threshold} is used). */
    public boolean adaptive;
    /** The fixed threshold of a changed cell, tenths of a grey level; 1 to 2550. */
    public int threshold;
    /** Lowest adaptive threshold, tenths of a grey level; 1 to 2550. */
    public int thresholdMin;
    /** Highest adaptive threshold, tenths of a grey level; thresholdMin to 2550. */
    public int thresholdMax;
    /** Adaptive threshold over the measured noise, tenths; 10 to 200. */
    public int noiseFactor;
    /** Shift forgiven (0: none), hundredths of a cell; 0 to 100. */
    public int shake;
    /** A changed cell needs a changed neighbour. */
    public boolean despeckle;
    /** At most this share of the cells changed: still, per mille; 0 to 1000. */
    public int stillShare;
    /**
     * More than this share differing from the scene at rest: moved, per mille; stillShare to 1000.
     */
    public int moveShare;
    /** Still this long: settled, ms; 0 to 60000. */
    public int settleMs;
    /** Least time between two sends, ms; 0 to 3600000. */
    public int sendWaitMs;
    /** The page sent last is not sent again. */
    public boolean guard;
    /**
     * Print differing from the last page by more: a new page, tenths of a grey level; 1 to 2550.
     */
    public int guardLevel;
    /** A hand in view holds the send. */
    public boolean hand;
    /** Skin-toned cells beyond this share: a hand, per mille; 1 to 1000. */
    public int handShare;
    /** The whole frame is sent (else halved). */
    public boolean sendWhole;
    /**
     * The page registered under a similarity: shift up to a quarter of the frame, scale, rotation
     * (else shifts alone).
     */
    public boolean guardSearch;
    /** The page difference taken over the cells with print (else over every cell in view). */
    public boolean guardPrint;
    /** The hand's background follows the page when the view has moved. */
    public boolean handFollow;
    /**
     * A settle starts again when, since it began, blocks of cells have changed on average by more
     * (0: off), hundredths of a grey level; 0 to 1000.
     */
    public int creepLevel;
    /** A scene held for a hand is looked at on every frame of its rest, and settles afresh once
     * the hand has left. */
    public boolean handWatch;
    /** The noise and the tremor are learned from the first frames on, as their mean. */
    public boolean quickLearn;
    /**
     * After a creep, the settle waits this many tenths of the creep's pace (the longer of its last
     * two steps), at most a settle's wait (0: the settle starts afresh); 0 to 1000.
     */
    public int creepPace;

    /** The shipped settings. */
    public Settings() {
      int[] v = nativeDefaults();
      int i = 0;
      cells = v[i++];
      cellRows = v[i++];
      average = v[i++] != 0;
      light = v[i++] != 0;
      adaptive = v[i++] != 0;
      threshold = v[i++];
      thresholdMin = v[i++];
      thresholdMax = v[i++];
      noiseFactor = v[i++];
      shake = v[i++];
      despeckle = v[i++] != 0;
      stillShare = v[i++];
      moveShare = v[i++];
      settleMs = v[i++];
      sendWaitMs = v[i++];
      guard = v[i++] != 0;
      guardLevel = v[i++];
      hand = v[i++] != 0;
      handShare = v[i++];
      sendWhole = v[i++] != 0;
      guardSearch = v[i++] != 0;
      guardPrint = v[i++] != 0;
      handFollow = v[i++] != 0;
      creepLevel = v[i++];
      handWatch = v[i++] != 0;
      quickLearn = v[i++] != 0;
      creepPace = v[i++];
    }

    /**
     * The values in the native record's field order, the order nativeDefaults returns them in and
     * {@link SteadyDetector#nativeSettingNames} names (the JVM tests hold both to it).
     */
    int[] values() {
      return new int[] {cells, cellRows, bit(average), bit(light), bit(adaptive), threshold,
          thresholdMin, thresholdMax, noiseFactor, shake, bit(despeckle), stillShare, moveShare,
          settleMs, sendWaitMs, bit(guard), guardLevel, bit(hand), handShare, bit(sendWhole),
          bit(guardSearch), bit(guardPrint), bit(handFollow),
          creepLevel, bit(handWatch), bit(quickLearn), creepPace};
    }

    private static int bit(boolean b) {
      return b ? 1 : 0;
    }
  }

  // The native detector (0 once closed) and the result of its last frame: written by the natives
  // under this object's monitor, read by the getters under it.
  private long handle;
  private int state, held;
  private boolean sent;
  private float changedShare, lightChange, noise, threshold, skinShare, pageDifference;
  private long stillMs, lastSendMs;
  private int gridWidth, gridHeight;

  /** A detector with the shipped settings. */
  public SteadyDetector() {
    this(new Settings());
  }

  /**
   * A detector with these settings (copied).
   *
   * @param settings what the detector is made with
   * @throws IllegalArgumentException naming the first setting out of its range
   * @throws OutOfMemoryError when there is no native memory for the detector
   */
  public SteadyDetector(Settings settings) {
    nativeCreate(settings.values());
  }

  /**
   * Feeds one YUV_420_888 frame, read in place from its planes. Each plane must hold its rows up
   * to the last byte of its last row ({@code rowStride * (rows - 1)} plus the bytes of one row:
   * {@code width} for Y, {@code uvPixelStride * (width / 2 - 1) + 1} for U and V, whose
   * {@code height / 2} rows hold {@code width / 2} samples); U and V may be views of one
   * allocation, either one first.
   *
   * @param y the Y plane, a direct buffer ({@code getPlanes()[0].getBuffer()})
   * @param yRowStride bytes from one Y row to the next, at least {@code width}
   * @param u the U (Cb) plane, a direct buffer
   * @param v the V (Cr) plane, a direct buffer
   * @param uvRowStride bytes from one U or V row to the next
   * @param uvPixelStride bytes from one U or V sample to the next: 1 or 2
   * @param width frame width in pixels, even
   * @param height frame height in pixels, even
   * @param timeMs the frame's timestamp in milliseconds
   * @return a new array holding the NV21 frame to send, or null when nothing is sent
   * @throws IllegalArgumentException naming the argument, for a null or non-direct buffer, an odd
   *     or non-positive size, a stride below a row's bytes, a pixel stride other than 1 or 2, or a
   *     plane shorter than its rows reach; the detector is left as it was
   * @throws IllegalStateException after {@link #close}
   */
  public native byte[] detectPlanes(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v,
      int uvRowStride, int uvPixelStride, int width, int height, long timeMs);

  /**
   * Feeds one packed frame, read in place from a direct buffer whose rows lie {@code rowStride}
   * bytes apart. Codes: 0 grey, 6 BGR, 7 RGB, 106 4:2:0 (NV21: {@code height} luma rows, then
   * {@code height / 2} rows of V,U pairs, all at the one stride; even sizes), 123 UYVY, 124 YUY2.
   * A row holds {@code width} bytes for codes 0 and 106, {@code 3 * width} for 6 and 7,
   * {@code 2 * width} for 123 and 124; the buffer must reach the last byte of the last row.
   *
   * @param frame the frame, a direct buffer
   * @param rowStride bytes from one row to the next, at least a row's bytes
   * @param width frame width in pixels
   * @param height frame height in pixels
   * @param code pixel-format code: 0, 6, 7, 106, 123 or 124
   * @param timeMs the frame's timestamp in milliseconds
   * @return a new array holding the frame to send, in the frame's own format, or null
   * @throws IllegalArgumentException naming the argument, as for {@link #detectPlanes}, or for an
   *     unknown code; the detector is left as it was
   * @throws IllegalStateException after {@link #close}
   */
  public native byte[] detectBuffer(ByteBuffer frame, int rowStride, int width, int height,
      int code, long timeMs);

  /**
   * Forgets every frame seen: the last page sent, the measured noise and light too.
   *
   * @throws IllegalStateException after {@link #close}
   */
  public native void reset();

  /**
   * Releases the native detector. Waits for a call in progress on another thread; harmless when
   * called again.
   */
  @Override
  public native void close();

  /** @return a {@code STATE_} constant: what the last frame left the detector in */
  public synchronized int getState() {
    open();
    return state;
  }

  /** @return a {@code HELD_} reason why the last frame was not sent; at rest, the decision's */
  public synchronized int getHeld() {
    open();
    return held;
  }

  /** @return true when the last frame was sent */
  public synchronized boolean isSent() {
    open();
    return sent;
  }

  /** @return share of the cells changed against the scene at rest, 0 to 1 */
  public synchronized float getChanged() {
    open();
    return changedShare;
  }

  /**
   * The same as {@link #getChanged}, by its first name.
   *
   * @return share of the cells changed against the scene at rest, 0 to 1
   */
  public float getChangedShare() {
    return getChanged();
  }

  /** @return the light change compensated: gain - 1 (0.2: 20 % brighter) */
  public synchronized float getLight() {
    open();
    return lightChange;
  }

  /**
   * The same as {@link #getLight}, by its first name.
   *
   * @return the light change compensated: gain - 1 (0.2: 20 % brighter)
   */
  public float getLightChange() {
    return getLight();
  }

  /** @return the measured noise: spread of a resting cell's difference, in grey levels */
  public synchronized float getNoise() {
    open();
    return noise;
  }

  /** @return the change threshold in force, in grey levels */
  public synchronized float getThreshold() {
    open();
    return threshold;
  }

  /** @return share of the cells taken for a hand, at the last decision */
  public synchronized float getSkin() {
    open();
    return skinShare;
  }

  /**
   * The same as {@link #getSkin}, by its first name.
   *
   * @return share of the cells taken for a hand, at the last decision
   */
  public float getSkinShare() {
    return getSkin();
  }

  /** @return how far the scene differed from the last page sent beyond its noise, in grey levels,
   *     at the last decision; -1 when not compared */
  public synchronized float getPageDifference() {
    open();
    return pageDifference;
  }

  /** @return milliseconds the scene has been still */
  public synchronized long getStillMs() {
    open();
    return stillMs;
  }

  /** @return timestamp of the last send; {@link Long#MIN_VALUE} before any */
  public synchronized long getLastSendMs() {
    open();
    return lastSendMs;
  }

  /** @return cells of the working image across */
  public synchronized int getGridWidth() {
    open();
    return gridWidth;
  }

  /** @return cells of the working image down */
  public synchronized int getGridHeight() {
    open();
    return gridHeight;
  }

  private void open() {
    if (handle == 0) throw new IllegalStateException("SteadyDetector is closed");
  }

  /** The shipped settings, in the order of {@link #nativeSettingNames}. */
  static native int[] nativeDefaults();

  /**
   * The names of the native settings record's fields, a space between, in the order the int[] of
   * nativeDefaults and nativeCreate holds them: the library's own order, for the tests that hold
   * {@link Settings} to it.
   */
  static native String nativeSettingNames();

  private native void nativeCreate(int[] settings);
}
