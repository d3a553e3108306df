package com.quarmapi.quarmstory;

import java.io.BufferedOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;

/**
 * Records the camera frames an analyzer hands to the detector, for a debug build: a Y4M file
 * (YUV4MPEG2) and beside it a timestamps file, one millisecond value a line, which
 * {@code md-replay} replays on the desktop exactly as the phone's detector saw them:
 * <pre>{@code
 * md-replay recording.y4m --timestamps recording.times
 * }</pre>
 * Pure Java: it needs no native library.
 *
 * <h2>Use</h2>
 * Give it the same arguments as the detection call, before or after it:
 * <pre>{@code
 * FrameRecorder recorder = new FrameRecorder(
 *     new File(context.getExternalFilesDir(null), "recording.y4m").getPath(),
 *     640, 480, FrameRecorder.Mode.NV21);
 *
 * imageAnalysis.setAnalyzer(executor, image -> {
 *   ImageProxy.PlaneProxy[] p = image.getPlanes();
 *   long ms = image.getImageInfo().getTimestamp() / 1_000_000;  // ns to ms
 *   try {
 *     recorder.record(p[0].getBuffer(), p[0].getRowStride(), p[1].getBuffer(),
 *         p[2].getBuffer(), p[1].getRowStride(), p[1].getPixelStride(),
 *         image.getWidth(), image.getHeight(), ms);
 *   } catch (IOException e) {
 *     Log.w(TAG, "recording stopped", e);
 *   }
 *   byte[] out = detector.detectPlanes(p[0].getBuffer(), p[0].getRowStride(),
 *       p[1].getBuffer(), p[2].getBuffer(), p[1].getRowStride(), p[1].getPixelStride(),
 *       image.getWidth(), image.getHeight(), ms);
 *   image.close();
 *   if (out != null) send(out);
 * });
 *
 * // onDestroy, on the main thread, even while the analyzer is recording:
 * recorder.close();
 * }</pre>
 *
 * <h2>What is written</h2>
 * The header {@code YUV4MPEG2 W<width> H<height> Ip A1:1 C<colour>}, then a frame at each
 * {@link #record}: a {@code FRAME} line and the planes, row after row, without any padding.
 * <ul>
 * <li>{@link Mode#NV21}: colour {@code 420jpeg}, the Y plane, then the U (Cb) plane, then the
 *     V (Cr) plane, each chroma plane {@code width / 2} samples by {@code height / 2} rows. The
 *     replay tool interleaves them back into V,U pairs: it feeds its detector the NV21 frame
 *     that {@code jniMoveDetectPlanes} and {@code detectPlanes} read from the same planes, byte
 *     for byte. Width and height must be even, as those calls need.
 * <li>{@link Mode#LUMA}: colour {@code mono}, the Y plane only (two thirds of the bytes); the
 *     replay feeds grey frames. The exact detector compares luma only, so it sends at the same
 *     frames; the frames sent are grey, and the steady detector sees no colour (no hand). U and
 *     V are not read and may be null.
 * </ul>
 * The header has no frame rate: the frames' times are in the timestamps file only, so that a
 * replay without {@code --timestamps} stops with a message rather than replaying at a guessed
 * rate. The timestamps file holds one line a frame, the {@code timeMs} given, in decimal.
 *
 * <h2>Timestamps</h2>
 * Written as given, in any order: the replay tool takes any value a line (signed, 64 bits) and
 * feeds it to its detector as the app fed the phone's, so a timestamp that goes back or jumps
 * replays as it happened on the phone (the steady detector starts over at a frame stamped
 * before the last; the exact detector drops frames within its compare interval). Checking
 * order here would hide exactly the faults a recording is made to show.
 *
 * <h2>Planes</h2>
 * As the detection calls take them: each plane is read from its first byte for its capacity
 * (position and limit mark nothing; the call moves them while it reads and puts them back), so
 * it must hold its rows up to the last byte of its last row, {@code rowStride * (rows - 1)} plus
 * a row's bytes ({@code width} for Y, {@code uvPixelStride * (width / 2 - 1) + 1} for U and
 * V); the last row need not be padded. U and V may be views of one allocation, either one
 * first. Direct and heap buffers are both read. An argument that is a programming error
 * throws {@link IllegalArgumentException} whose message starts with the argument's name and
 * writes nothing.
 *
 * <h2>Threads</h2>
 * Any thread may call any method: each takes this recorder's lock (its monitor), so a
 * {@link #close} from the main thread waits for a frame being recorded on the analyzer's thread
 * and the file never ends inside a frame by it; frames recorded from several threads are
 * written one at a time, in the order the calls take the lock. After {@link #close} a record
 * throws {@link IllegalStateException}; closing again does nothing.
 *
 * <h2>A write that fails</h2>
 * Each {@link #record} writes its timestamp line to the timestamps stream, then its frame to the
 * video stream, and leaves both written through to their streams before it returns, so that a
 * full disk or a failing stream costs at most the frame being written. A write that fails
 * throws {@link IOException}, and every call after it but {@link #close} throws again without
 * writing.
 * <ul>
 * <li>With a path, the recorder then cuts both files back to the frames recorded whole: the
 *     Y4M file ends at the last whole frame and the timestamps file holds one line for each of
 *     its frames, so the recording replays as it is, every frame of it ({@link #frames} of them).
 * <li>With two streams it cannot cut anything back. When the video stream fails, the video
 *     ends in the part of the frame that reached it and the timestamps hold that frame's line
 *     too; when the timestamps stream fails, the video holds the frames before and the
 *     timestamps their lines and what reached them of the next. The replay tool replays the
 *     whole frames, then says that the last frame is cut or missing, with exit status 1.
 * </ul>
 *
 * <h2>Cost</h2>
 * A frame's timestamp line goes to its stream in one write, its rows are buffered and written
 * through at its end; a frame allocates nothing (two row buffers and the timestamp line are
 * made once, at opening).
 */
public final class FrameRecorder implements AutoCloseable {
  /** What a frame's record holds. */
  public enum Mode {
    /** The Y plane only: Y4M {@code Cmono}, replayed as grey. */
    LUMA,
    /** The Y, U and V planes: Y4M {@code C420jpeg}, replayed as the NV21 frame they make. */
    NV21
  }

  private final int width, height;
  private final Mode mode;
  // A timestamp line goes to its stream in one write; the video's rows are buffered and
  // written through at the frame's end.
  private final OutputStream video, times;
  // The stream under the video's buffer: closed as it is after a failure, when what is left in
  // the buffer is the part of a frame that must not reach the file.
  private final OutputStream videoOut;
  // With a path, the files' channels, to cut them back after a failure; else null.
  private final FileChannel videoFile, timesFile;
  // What each file holds of whole frames: the header and the frames, their timestamp lines.
  private long videoBytes, timesBytes;
  private final long frameBytes;
  // Rows as read from a plane (a chroma row with its interleaved bytes) and as written.
  private final byte[] read, row;
  // One timestamp line: at most 20 characters and a newline.
  private final byte[] line = new byte[21];
  private static final byte[] FRAME = {'F', 'R', 'A', 'M', 'E', '\n'};
  private long frames;
  private boolean closed;
  private IOException failure;

  /**
   * Opens a recording into a file and its timestamps file beside it
   * ({@link #timestampsPath}), both created or emptied.
   *
   * @param path the Y4M file, ending in {@code .y4m} by custom
   * @param width frame width in pixels, at least 1 (even for NV21)
   * @param height frame height in pixels, at least 1 (even for NV21)
   * @param mode what each frame's record holds
   * @throws IllegalArgumentException naming the argument, for a size out of range or a null
   *     mode or path
   * @throws IOException when either file cannot be created or its header written
   */
  public FrameRecorder(String path, int width, int height, Mode mode) throws IOException {
    this(files(path, width, height, mode), width, height, mode);
  }

  /**
   * Opens a recording into two streams, which the recorder then owns: it closes them in
   * {@link #close}, and when this constructor throws.
   *
   * @param video where the Y4M stream goes
   * @param timestamps where the timestamps go, one line a frame
   * @param width frame width in pixels, at least 1 (even for NV21)
   * @param height frame height in pixels, at least 1 (even for NV21)
   * @param mode what each frame's record holds
   * @throws IllegalArgumentException naming the argument, for a null stream or mode or a size
   *     out of range
   * @throws IOException when the header cannot be written
   */
  public FrameRecorder(OutputStream video, OutputStream timestamps, int width, int height,
      Mode mode) throws IOException {
    this(streams(video, timestamps, width, height, mode), width, height, mode);
  }

  private FrameRecorder(Outputs o, int width, int height, Mode mode) throws IOException {
    this.width = width;
    this.height = height;
    this.mode = mode;
    videoOut = o.video;
    times = o.times;
    videoFile = o.videoFile;
    timesFile = o.timesFile;
    video = new BufferedOutputStream(videoOut, 1 << 16);
    long planes = (long) width * height;
    if (mode == Mode.NV21) planes += 2L * (width / 2) * (height / 2);
    frameBytes = FRAME.length + planes;
    // A pixel-stride-2 chroma row reads 2 * (width / 2 - 1) + 1 bytes, below width.
    read = new byte[width];
    row = new byte[width];
    try {
      byte[] header = header().getBytes("US-ASCII");
      video.write(header);
      video.flush();
      videoBytes = header.length;
    } catch (IOException | RuntimeException e) {
      cutBack(e);
      closeQuietly(videoOut, times);
      throw e;
    }
  }

  /**
   * The timestamps file of a recording: its path with {@code .y4m} replaced by
   * {@code .times} ({@code recording.y4m}: {@code recording.times}), or with {@code .times}
   * added when it does not end in {@code .y4m}.
   *
   * @param path the Y4M file's path
   * @return the timestamps file's path
   */
  public static String timestampsPath(String path) {
    String base = path.endsWith(".y4m") ? path.substring(0, path.length() - 4) : path;
    return base + ".times";
  }

  /**
   * Writes one YUV_420_888 frame, its planes exactly as the detection call takes them, and its
   * timestamp. In {@link Mode#LUMA} the chroma arguments are not looked at.
   *
   * @param yPlane the Y plane ({@code getPlanes()[0].getBuffer()})
   * @param yRowStride bytes from one Y row to the next, at least {@code width}
   * @param uPlane the U (Cb) plane ({@code getPlanes()[1]})
   * @param vPlane the V (Cr) plane ({@code getPlanes()[2]})
   * @param uvRowStride bytes from one U or V row to the next
   * @param uvPixelStride bytes from one U or V sample to the next: 1 or 2
   * @param width frame width in pixels: the recording's
   * @param height frame height in pixels: the recording's
   * @param timeMs the frame's timestamp in milliseconds, as given to the detector
   * @throws IllegalArgumentException naming the argument: a size other than the recording's,
   *     a null plane, a stride below a row's bytes, a pixel stride other than 1 or 2, or a plane
   *     shorter than its rows reach; nothing is written
   * @throws IllegalStateException after {@link #close}
   * @throws IOException when the output cannot be written, or could not be before
   */
  public synchronized void record(ByteBuffer yPlane, int yRowStride, ByteBuffer uPlane,
      ByteBuffer vPlane, int uvRowStride, int uvPixelStride, int width, int height, long timeMs)
      throws IOException {
    if (closed) throw new IllegalStateException("FrameRecorder is closed");
    if (width != this.width)
      throw new IllegalArgumentException("width: " + width + ", the recording's is " + this.width);
    if (height != this.height)
      throw new IllegalArgumentException(
          "height: " + height + ", the recording's is " + this.height);
    checkPlane(yPlane, "yPlane", yRowStride, "yRowStride", width, height);
    int cw = width / 2, ch = height / 2;
    if (mode == Mode.NV21) {
      if (uvPixelStride != 1 && uvPixelStride != 2)
        throw new IllegalArgumentException("uvPixelStride: " + uvPixelStride + ", neither 1 nor 2");
      int uvRowBytes = uvPixelStride * (cw - 1) + 1;
      checkPlane(uPlane, "uPlane", uvRowStride, "uvRowStride", uvRowBytes, ch);
      checkPlane(vPlane, "vPlane", uvRowStride, "uvRowStride", uvRowBytes, ch);
    }
    checkNoFailure();
    try {
      // The timestamp goes first: a stream that fails inside its line leaves one value more
      // than the video has whole frames, which the replay tool reports, where a cut line
      // beside a whole frame would replay that frame at a wrong time.
      int length = formatLine(timeMs);
      times.write(line, 0, length);
      times.flush();
      video.write(FRAME);
      for (int r = 0; r < height; r++) {
        read(yPlane, r * yRowStride, row, width);
        video.write(row, 0, width);
      }
      if (mode == Mode.NV21) {
        writeChroma(uPlane, uvRowStride, uvPixelStride, cw, ch);
        writeChroma(vPlane, uvRowStride, uvPixelStride, cw, ch);
      }
      video.flush();
      frames++;
      videoBytes += frameBytes;
      timesBytes += length;
    } catch (IOException e) {
      failure = e;
      cutBack(e);
      throw e;
    }
  }

  private void checkNoFailure() throws IOException {
    if (failure != null) throw new IOException("an earlier write of the recording failed", failure);
  }

  // With a path, both files cut back to the whole frames; a failure to cut is added to e.
  private void cutBack(Exception e) {
    if (videoFile == null) return;
    try {
      videoFile.truncate(videoBytes);
      timesFile.truncate(timesBytes);
    } catch (IOException t) {
      e.addSuppressed(t);
    }
  }

  /** @return the frames recorded so far */
  public synchronized long frames() {
    return frames;
  }

  /**
   * Flushes the streams the recording goes to. Each {@link #record} has already written its
   * frame and timestamp to them, so that the files hold every frame recorded so far (to copy
   * them off the phone while recording goes on); this passes a flush on to streams that buffer
   * on their own.
   *
   * @throws IllegalStateException after {@link #close}
   * @throws IOException when the output cannot be written, or could not be before
   */
  public synchronized void flush() throws IOException {
    if (closed) throw new IllegalStateException("FrameRecorder is closed");
    checkNoFailure();
    video.flush();
    times.flush();
  }

  /**
   * Closes both streams. Waits for a frame being recorded on another thread; harmless when
   * called again. After a failed write it closes them without writing anything more.
   *
   * @throws IOException when a stream cannot be closed (both are closed all the same)
   */
  @Override
  public synchronized void close() throws IOException {
    if (closed) return;
    closed = true;
    IOException first = null;
    OutputStream[] streams =
        failure == null ? new OutputStream[] {video, times} : new OutputStream[] {videoOut, times};
    for (OutputStream s : streams) {
      try {
        s.close();
      } catch (IOException e) {
        if (first == null) first = e;
      }
    }
    if (first != null) throw first;
  }

  private String header() {
    return "YUV4MPEG2 W" + width + " H" + height + " Ip A1:1 C"
        + (mode == Mode.NV21 ? "420jpeg" : "mono") + "\n";
  }

  // The U or V rows, each sample of a row taken from every uvPixelStride-th byte.
  private void writeChroma(ByteBuffer plane, int rowStride, int pixelStride, int cw, int ch)
      throws IOException {
    int rowBytes = pixelStride * (cw - 1) + 1;
    for (int r = 0; r < ch; r++) {
      if (pixelStride == 1) {
        read(plane, r * rowStride, row, cw);
      } else {
        read(plane, r * rowStride, read, rowBytes);
        for (int k = 0; k < cw; k++) row[k] = read[2 * k];
      }
      video.write(row, 0, cw);
    }
  }

  // n bytes of b from index on (position and limit put back as they were).
  private static void read(ByteBuffer b, int index, byte[] dst, int n) {
    Buffer view = b;  // Buffer's own methods: the same on every Java and Android version
    int position = view.position(), limit = view.limit();
    try {
      view.limit(view.capacity());
      view.position(index);
      b.get(dst, 0, n);
    } finally {
      view.limit(limit);
      view.position(position);
    }
  }

  // The timestamp line of t into line, in decimal without allocating; its length.
  private int formatLine(long t) {
    int end = line.length, at = end - 1;
    line[at] = '\n';
    // Digits from the lowest, of the magnitude taken as a negative number (Long.MIN_VALUE too).
    long n = t < 0 ? t : -t;
    do {
      line[--at] = (byte) ('0' - (int) (n % 10));
      n /= 10;
    } while (n != 0);
    if (t < 0) line[--at] = '-';
    if (at > 0) System.arraycopy(line, at, line, 0, end - at);
    return end - at;
  }

  // Throws for a null plane, a stride below its row's bytes or a capacity below its rows' reach.
  private static void checkPlane(ByteBuffer plane, String name, int rowStride, String strideName,
      int rowBytes, int rows) {
    if (plane == null) throw new IllegalArgumentException(name + ": null");
    if (rowStride < rowBytes)
      throw new IllegalArgumentException(
          strideName + ": " + rowStride + ", below the " + rowBytes + " bytes of a row");
    long reach = (long) rowStride * (rows - 1) + rowBytes;
    if (plane.capacity() < reach)
      throw new IllegalArgumentException(name + ": " + plane.capacity()
          + " bytes, ending before its last row's last byte at " + reach);
  }

  private static void check(int width, int height, Mode mode) {
    if (mode == null) throw new IllegalArgumentException("mode: null");
    String even = mode == Mode.NV21 ? ", not even and positive" : ", below 1";
    if (width < 1 || (mode == Mode.NV21 && width % 2 != 0))
      throw new IllegalArgumentException("width: " + width + even);
    if (height < 1 || (mode == Mode.NV21 && height % 2 != 0))
      throw new IllegalArgumentException("height: " + height + even);
  }

  // The two files of a path, opened once the other arguments are checked.
  private static Outputs files(String path, int width, int height, Mode mode)
      throws IOException {
    if (path == null) throw new IllegalArgumentException("path: null");
    check(width, height, mode);
    FileOutputStream video = new FileOutputStream(new File(path));
    try {
      FileOutputStream times = new FileOutputStream(new File(timestampsPath(path)));
      return new Outputs(video, times, video.getChannel(), times.getChannel());
    } catch (IOException | RuntimeException e) {
      closeQuietly(video);
      throw e;
    }
  }

  // Two streams of the caller's, once the arguments are checked (and both closed when not).
  private static Outputs streams(OutputStream video, OutputStream timestamps, int width,
      int height, Mode mode) {
    try {
      if (video == null) throw new IllegalArgumentException("video: null");
      if (timestamps == null) throw new IllegalArgumentException("timestamps: null");
      check(width, height, mode);
    } catch (IllegalArgumentException e) {
      closeQuietly(video, timestamps);
      throw e;
    }
    return new Outputs(video, timestamps, null, null);
  }

  private static void closeQuietly(OutputStream... streams) {
    for (OutputStream s : streams) {
      if (s == null) continue;
      try {
        s.close();
      } catch (IOException ignored) {
        // the first failure is the one reported
      }
    }
  }

  /** The two files of a path and their channels, or two streams without. */
  private static final class Outputs {
    final OutputStream video, times;
    final FileChannel videoFile, timesFile;

    Outputs(OutputStream video, OutputStream times, FileChannel videoFile, FileChannel timesFile) {
      this.video = video;
      this.times = times;
      this.videoFile = videoFile;
      this.timesFile = timesFile;
    }
  }
}
