package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quarmapi.quarmstory.FrameRecorder.Mode;
import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * FrameRecorder against the Y4M packing redone here: the planes of every device layout, direct
 * and on the heap, come out as the header, a FRAME line and the rows without padding (Y, then
 * U, then V, as md-replay's reader takes 4:2:0), the timestamps one line a frame as given, each
 * frame and its line written through before the record returns, without allocating; a failing
 * stream costs at most the frame being written; bad arguments throw naming the argument and
 * write nothing; close waits for a frame in progress and ends the recording. (The files of a
 * path cut back on a full disk: FullDiskTest.)
 */
class FrameRecorderTest {
  static final long T0 = 1_700_000_000_000L;

  /** The Y4M stream md-replay reads for these NV21 frames, in the mode's packing. */
  static byte[] expectedY4m(int width, int height, Mode mode, byte[]... nv21Frames) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    String colour = mode == Mode.NV21 ? "420jpeg" : "mono";
    out.writeBytes(("YUV4MPEG2 W" + width + " H" + height + " Ip A1:1 C" + colour + "\n")
                       .getBytes(StandardCharsets.US_ASCII));
    for (byte[] f : nv21Frames) {
      out.writeBytes("FRAME\n".getBytes(StandardCharsets.US_ASCII));
      out.write(f, 0, width * height);
      if (mode == Mode.LUMA) continue;
      int chroma = width * height;
      for (int second : new int[] {1, 0})  // U (the second of each V,U pair), then V
        for (int r = 0; r < height / 2; r++)
          for (int k = 0; k < width / 2; k++) out.write(f[chroma + r * width + 2 * k + second]);
    }
    return out.toByteArray();
  }

  static byte[] ascii(String s) {
    return s.getBytes(StandardCharsets.US_ASCII);
  }

  static Stream<Arguments> layouts() {
    return Stream.of(
        Arguments.of(new PlaneLayout("pixel stride 2, V before U", 0, 0, 2, false, false), 64, 48),
        Arguments.of(new PlaneLayout("pixel stride 2, U before V", 0, 0, 2, true, false), 64, 48),
        Arguments.of(new PlaneLayout("pixel stride 1", 0, 0, 1, false, false), 64, 48),
        Arguments.of(new PlaneLayout("pixel stride 2, rows padded", 256, 256, 2, false, false),
            64, 48),
        Arguments.of(new PlaneLayout("pixel stride 2, odd row padding", 7, 3, 2, true, false),
            64, 48),
        Arguments.of(new PlaneLayout("pixel stride 1, rows padded", 32, 16, 1, false, false),
            64, 48),
        Arguments.of(new PlaneLayout("pixel stride 2, whole last rows", 64, 64, 2, false, true),
            64, 48),
        Arguments.of(new PlaneLayout("pixel stride 2, 2x2", 3, 1, 2, false, false), 2, 2),
        // As one device hands it over: Y 921 600 bytes, U and V 460 799 each.
        Arguments.of(new PlaneLayout("pixel stride 2, device size", 0, 0, 2, false, false),
            1280, 720),
        // Row strides of 1536 for a 1280-wide frame, as on some devices.
        Arguments.of(new PlaneLayout("pixel stride 2, 1536-byte rows", 256, 256, 2, false, false),
            1280, 720));
  }

  /** The planes in heap buffers. */
  static Planes onHeap(Planes p) {
    return new Planes(Frames.onHeap(p.y), Frames.onHeap(p.u), Frames.onHeap(p.v), p.yRowStride,
        p.uvRowStride, p.pixelStride);
  }

  /** Moves position and limit off the buffer's ends: the recorder reads past them. */
  static void markInside(ByteBuffer b) {
    b.limit(b.capacity() - 1);
    b.position(b.limit() / 2);
  }

  static void assertMarksKept(ByteBuffer b, String what) {
    assertEquals((b.capacity() - 1) / 2, b.position(), what + ": position");
    assertEquals(b.capacity() - 1, b.limit(), what + ": limit");
  }

  @ParameterizedTest(name = "{0}, {1}x{2}")
  @MethodSource("layouts")
  void recordsThePlanesAsTheY4mReaderTakesThem(PlaneLayout layout, int width, int height)
      throws IOException {
    byte[] still = Frames.picture(106, width, height, false);
    byte[] moved = Frames.picture(106, width, height, true);
    for (boolean direct : new boolean[] {true, false}) {
      Planes a = Frames.planes(still, width, height, layout);
      Planes b = Frames.planes(moved, width, height, layout);
      if (!direct) {
        a = onHeap(a);
        b = onHeap(b);
      }
      for (Mode mode : Mode.values()) {
        String what = layout + (direct ? ", direct, " : ", heap, ") + mode;
        ByteArrayOutputStream video = new ByteArrayOutputStream();
        ByteArrayOutputStream times = new ByteArrayOutputStream();
        try (FrameRecorder rec = new FrameRecorder(video, times, width, height, mode)) {
          for (Planes p : new Planes[] {a, b}) {
            for (ByteBuffer plane : new ByteBuffer[] {p.y, p.u, p.v}) markInside(plane);
            long t = p == a ? T0 : T0 + 33;
            rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, width, height, t);
            assertMarksKept(p.y, what + ", Y");
            assertMarksKept(p.u, what + ", U");
            assertMarksKept(p.v, what + ", V");
          }
          assertEquals(2, rec.frames(), what);
        }
        assertArrayEquals(expectedY4m(width, height, mode, still, moved), video.toByteArray(),
            what);
        assertEquals(T0 + "\n" + (T0 + 33) + "\n", times.toString("US-ASCII"), what);
      }
    }
  }

  @Test
  void recordsTheLumaOfAnyWidthAndHeightWithoutReadingChroma() throws IOException {
    int width = 63, height = 47;
    byte[] grey = Frames.picture(0, width, height, true);
    ByteBuffer y = Frames.strided(grey, 0, width, height, 5);  // ends with its last row
    ByteArrayOutputStream video = new ByteArrayOutputStream();
    ByteArrayOutputStream times = new ByteArrayOutputStream();
    try (FrameRecorder rec = new FrameRecorder(video, times, width, height, Mode.LUMA)) {
      rec.record(y, width + 5, null, null, 0, 0, width, height, 7);
    }
    assertArrayEquals(expectedY4m(width, height, Mode.LUMA, grey), video.toByteArray());
    assertEquals("7\n", times.toString("US-ASCII"));
  }

  @Test
  void writesTimestampsAsGivenInAnyOrder() throws IOException {
    long[] stamps = {T0, T0 - 5000, 0, -1, 9, 10, Long.MAX_VALUE, Long.MIN_VALUE, T0, T0};
    byte[] frame = Frames.picture(106, 4, 2, false);
    Planes p = Frames.planes(frame, 4, 2, new PlaneLayout("packed", 0, 0, 2, false, false));
    ByteArrayOutputStream times = new ByteArrayOutputStream();
    StringBuilder expected = new StringBuilder();
    try (FrameRecorder rec =
             new FrameRecorder(new ByteArrayOutputStream(), times, 4, 2, Mode.NV21)) {
      for (long t : stamps) {
        rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, 4, 2, t);
        expected.append(t).append('\n');
      }
    }
    assertEquals(expected.toString(), times.toString("US-ASCII"));
  }

  @Test
  void writesTheFileAndItsTimestampsBeside(@TempDir Path dir) throws IOException {
    assertEquals("a/rec.times", FrameRecorder.timestampsPath("a/rec.y4m"));
    assertEquals("a/rec.times", FrameRecorder.timestampsPath("a/rec"));
    assertEquals("rec.Y4M.times", FrameRecorder.timestampsPath("rec.Y4M"));
    byte[] frame = Frames.picture(106, 64, 48, false);
    Planes p = Frames.planes(frame, 64, 48, new PlaneLayout("padded", 16, 8, 2, false, false));
    String path = dir.resolve("recording.y4m").toString();
    Files.write(dir.resolve("recording.times"), ascii("what an earlier recording left\n"));
    try (FrameRecorder rec = new FrameRecorder(path, 64, 48, Mode.NV21)) {
      rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, 64, 48, 40);
      // The files hold the frame and its time before the recording ends.
      assertArrayEquals(expectedY4m(64, 48, Mode.NV21, frame), Files.readAllBytes(Path.of(path)));
      assertArrayEquals(ascii("40\n"), Files.readAllBytes(dir.resolve("recording.times")));
      rec.flush();
      rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, 64, 48, 80);
    }
    assertArrayEquals(
        expectedY4m(64, 48, Mode.NV21, frame, frame), Files.readAllBytes(Path.of(path)));
    assertArrayEquals(ascii("40\n80\n"), Files.readAllBytes(dir.resolve("recording.times")));
  }

  /** Opening arguments; a refused open creates no file. */
  static Stream<Arguments> openRefusals() {
    return Stream.of(Arguments.of("width 0", "width", 0, 48, Mode.NV21),
        Arguments.of("odd width for NV21", "width", 63, 48, Mode.NV21),
        Arguments.of("width -2", "width", -2, 48, Mode.LUMA),
        Arguments.of("height 0", "height", 64, 0, Mode.LUMA),
        Arguments.of("odd height for NV21", "height", 64, 47, Mode.NV21),
        Arguments.of("no mode", "mode", 64, 48, null));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("openRefusals")
  void aRefusedOpenThrowsNamingItsArgument(
      String what, String argument, int width, int height, Mode mode, @TempDir Path dir) {
    String path = dir.resolve("r.y4m").toString();
    IllegalArgumentException e = assertThrows(
        IllegalArgumentException.class, () -> new FrameRecorder(path, width, height, mode), what);
    assertTrue(e.getMessage().startsWith(argument + ": "), what + ": " + e.getMessage());
    assertFalse(new File(path).exists(), what);
    assertFalse(new File(FrameRecorder.timestampsPath(path)).exists(), what);
    ClosingStream video = new ClosingStream(), times = new ClosingStream();
    e = assertThrows(IllegalArgumentException.class,
        () -> new FrameRecorder(video, times, width, height, mode), what);
    assertTrue(e.getMessage().startsWith(argument + ": "), what + ": " + e.getMessage());
    assertTrue(video.closed && times.closed, what + ": the streams are closed");
  }

  @Test
  void nullOutputsAreRefusedNamingThem() {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (String[] c : new String[][] {{"video", "timestamps"}, {"timestamps", "video"}}) {
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
          () -> new FrameRecorder(c[0].equals("video") ? null : out,
              c[0].equals("video") ? out : null, 4, 4, Mode.NV21));
      assertTrue(e.getMessage().startsWith(c[0] + ": "), e.getMessage());
    }
    IllegalArgumentException e = assertThrows(
        IllegalArgumentException.class, () -> new FrameRecorder((String) null, 4, 4, Mode.NV21));
    assertTrue(e.getMessage().startsWith("path: "), e.getMessage());
  }

  static final int W = 64, H = 48;
  static final byte[] FRAME = Frames.picture(106, W, H, true);
  static final Planes PADDED =
      Frames.planes(FRAME, W, H, new PlaneLayout("padded", 16, 8, 2, false, false));

  /** The arguments of one record call, valid until a case changes them. */
  static final class Call {
    ByteBuffer y = PADDED.y, u = PADDED.u, v = PADDED.v;
    int yRowStride = PADDED.yRowStride, uvRowStride = PADDED.uvRowStride;
    int uvPixelStride = PADDED.pixelStride, width = W, height = H;

    void run(FrameRecorder rec, long t) throws IOException {
      rec.record(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, t);
    }
  }

  static ByteBuffer shorter(ByteBuffer b) {
    return Frames.view(b, 0, b.capacity() - 1);
  }

  static Arguments call(String what, String argument, Consumer<Call> change) {
    return Arguments.of(what, argument, change);
  }

  static Stream<Arguments> recordRefusals() {
    return Stream.of(call("another width", "width", c -> c.width = W - 2),
        call("another height", "height", c -> c.height = H + 2),
        call("no Y plane", "yPlane", c -> c.y = null),
        call("Y row stride below the width", "yRowStride", c -> c.yRowStride = W - 1),
        call("Y plane one byte short", "yPlane", c -> c.y = shorter(c.y)),
        call("Y rows wider than the plane", "yPlane", c -> c.yRowStride += 1),
        call("no U plane", "uPlane", c -> c.u = null),
        call("no V plane", "vPlane", c -> c.v = null),
        call("pixel stride 3", "uvPixelStride", c -> c.uvPixelStride = 3),
        call("pixel stride 0", "uvPixelStride", c -> c.uvPixelStride = 0),
        call("chroma row stride below a row", "uvRowStride", c -> c.uvRowStride = W - 2),
        call("U plane one byte short", "uPlane", c -> c.u = shorter(c.u)),
        call("V plane one byte short", "vPlane", c -> c.v = shorter(c.v)));
  }

  /** Each refusal throws naming its argument, writes nothing, and the recording goes on. */
  @ParameterizedTest(name = "{0}")
  @MethodSource("recordRefusals")
  void aRefusedFrameThrowsNamingItsArgumentAndWritesNothing(
      String what, String argument, Consumer<Call> change) throws IOException {
    ByteArrayOutputStream video = new ByteArrayOutputStream();
    ByteArrayOutputStream times = new ByteArrayOutputStream();
    try (FrameRecorder rec = new FrameRecorder(video, times, W, H, Mode.NV21)) {
      Call bad = new Call();
      change.accept(bad);
      IllegalArgumentException e =
          assertThrows(IllegalArgumentException.class, () -> bad.run(rec, 1), what);
      assertTrue(e.getMessage().startsWith(argument + ": "), what + ": " + e.getMessage());
      assertEquals(0, rec.frames(), what);
      new Call().run(rec, 2);
    }
    assertArrayEquals(expectedY4m(W, H, Mode.NV21, FRAME), video.toByteArray(), what);
    assertEquals("2\n", times.toString("US-ASCII"), what);
  }

  /** A stream that records whether it was closed, holding what was written. */
  static class ClosingStream extends ByteArrayOutputStream {
    boolean closed;

    @Override
    public void close() {
      closed = true;
    }
  }

  @Test
  void eachFrameAndItsTimeReachTheStreamsBeforeRecordReturns() throws IOException {
    ClosingStream video = new ClosingStream(), times = new ClosingStream();
    FrameRecorder rec = new FrameRecorder(video, times, W, H, Mode.NV21);
    new Call().run(rec, 5);
    assertArrayEquals(expectedY4m(W, H, Mode.NV21, FRAME), video.toByteArray());
    assertEquals("5\n", times.toString("US-ASCII"));
    rec.close();
    assertTrue(video.closed && times.closed);
    assertArrayEquals(expectedY4m(W, H, Mode.NV21, FRAME), video.toByteArray());
    assertThrows(IllegalStateException.class, () -> new Call().run(rec, 6));
    assertThrows(IllegalStateException.class, rec::flush);
    rec.close();  // again: nothing
    assertEquals(1, rec.frames());
  }

  /** Takes the first {@code room} bytes, then fails every write (a write that does not fit). */
  static class FailingStream extends OutputStream {
    final ByteArrayOutputStream kept = new ByteArrayOutputStream();
    int room;
    boolean closed;

    FailingStream(int room) {
      this.room = room;
    }

    @Override
    public void write(int b) throws IOException {
      write(new byte[] {(byte) b}, 0, 1);
    }

    @Override
    public void write(byte[] b, int off, int len) throws IOException {
      if (len > room) throw new IOException("disk full");
      kept.write(b, off, len);
      room -= len;
    }

    @Override
    public void close() {
      closed = true;
    }
  }

  static final int BIG_W = 320, BIG_H = 240;  // a frame larger than the video's buffer
  static final byte[] BIG = Frames.picture(106, BIG_W, BIG_H, false);
  static final Planes BIG_PLANES =
      Frames.planes(BIG, BIG_W, BIG_H, new PlaneLayout("packed", 0, 0, 1, false, false));
  static final byte[] TWO = expectedY4m(BIG_W, BIG_H, Mode.NV21, BIG, BIG);
  static final byte[] THREE = expectedY4m(BIG_W, BIG_H, Mode.NV21, BIG, BIG, BIG);

  static void recordBig(FrameRecorder rec, long t) throws IOException {
    Planes p = BIG_PLANES;
    rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, BIG_W, BIG_H, t);
  }

  /**
   * Two streams cannot be cut back: the frame being written is all that is lost, each failure
   * leaves what md-replay reports (the last frame cut, or a value beyond the whole frames), and
   * every record after it throws the first failure again, without writing; close writes nothing
   * more.
   */
  @ParameterizedTest(name = "{0} fails")
  @ValueSource(strings = {"video", "timestamps"})
  void aFailingStreamCostsAtMostTheFrameBeingWritten(String failing) throws IOException {
    boolean videoFails = failing.equals("video");
    // Room for the header, two frames and part of a third; or for two lines and half a third.
    FailingStream video = new FailingStream(videoFails ? TWO.length + 100_000 : 1 << 30);
    FailingStream times = new PartialStream(videoFails ? 1 << 30 : 5);
    FrameRecorder rec = new FrameRecorder(video, times, BIG_W, BIG_H, Mode.NV21);
    recordBig(rec, 1);
    recordBig(rec, 2);
    IOException first = assertThrows(IOException.class, () -> recordBig(rec, 30));
    assertEquals(2, rec.frames());
    byte[] got = video.kept.toByteArray();
    if (videoFails) {
      assertTrue(got.length > TWO.length && got.length < THREE.length,
          "two whole frames and part of the third: " + got.length);
      assertArrayEquals(Arrays.copyOf(THREE, got.length), got);
      assertEquals("1\n2\n30\n", times.kept.toString("US-ASCII"), "the third frame's line too");
    } else {
      assertArrayEquals(TWO, got, "the two frames before");
      assertEquals("1\n2\n3", times.kept.toString("US-ASCII"), "and part of the third's line");
    }
    int written = got.length;
    IOException again = assertThrows(IOException.class, () -> recordBig(rec, 4));
    assertSame(first, again.getCause());
    assertSame(first, assertThrows(IOException.class, rec::flush).getCause());
    rec.close();
    assertTrue(video.closed && times.closed);
    assertEquals(written, video.kept.size(), "nothing written after the failure");
  }

  /** Takes what fits of a write that does not, then fails (as a disk fills in a line). */
  static final class PartialStream extends FailingStream {
    PartialStream(int room) {
      super(room);
    }

    @Override
    public void write(byte[] b, int off, int len) throws IOException {
      int fits = Math.min(len, room);
      kept.write(b, off, fits);
      room -= fits;
      if (fits < len) throw new IOException("disk full");
    }
  }

  /** A stream that takes every byte and keeps none. */
  static final class NullStream extends OutputStream {
    @Override
    public void write(int b) {}

    @Override
    public void write(byte[] b, int off, int len) {}
  }

  /** Frames and their timestamps, each written through, allocate nothing on the Java heap. */
  @Test
  void aFrameAllocatesNothing() throws IOException {
    java.lang.management.ThreadMXBean bean =
        java.lang.management.ManagementFactory.getThreadMXBean();
    Assumptions.assumeTrue(bean instanceof com.sun.management.ThreadMXBean,
        "this VM counts no allocation per thread");
    com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) bean;
    long thread = Thread.currentThread().getId();
    try (FrameRecorder rec = new FrameRecorder(new NullStream(), new NullStream(), W, H,
             Mode.NV21)) {
      Call call = new Call();
      for (int i = 0; i < 2000; i++) call.run(rec, T0 + i);  // warm: classes loaded, code compiled
      int frames = 1000;
      long before = threads.getThreadAllocatedBytes(thread);
      for (int i = 0; i < frames; i++) call.run(rec, Long.MIN_VALUE + i);
      long allocated = threads.getThreadAllocatedBytes(thread) - before;
      assertTrue(allocated < frames, allocated + " bytes allocated over " + frames + " frames");
    }
  }

  /** Blocks the first write after the header (a frame's) until released. */
  static final class BlockingStream extends ByteArrayOutputStream {
    final CountDownLatch entered = new CountDownLatch(1), release = new CountDownLatch(1);
    boolean headerWritten;

    @Override
    public synchronized void write(byte[] b, int off, int len) {
      if (!headerWritten) {
        headerWritten = true;
        super.write(b, off, len);
        return;
      }
      entered.countDown();
      try {
        release.await();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
      super.write(b, off, len);
    }
  }

  @Test
  void closeFromAnotherThreadWaitsForTheFrameBeingRecorded() throws Exception {
    int w = 320, h = 240;  // the frame reaches the stream while it is recorded
    byte[] frame = Frames.picture(106, w, h, true);
    Planes p = Frames.planes(frame, w, h, new PlaneLayout("device", 0, 0, 2, false, false));
    BlockingStream video = new BlockingStream();
    FrameRecorder rec = new FrameRecorder(video, new ByteArrayOutputStream(), w, h, Mode.NV21);
    Throwable[] failed = new Throwable[2];
    Thread analyzer = new Thread(() -> {
      try {
        rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, w, h, 1);
      } catch (Throwable t) {
        failed[0] = t;
      }
    });
    Thread main = new Thread(() -> {
      try {
        rec.close();
      } catch (Throwable t) {
        failed[1] = t;
      }
    });
    analyzer.start();
    assertTrue(video.entered.await(10, TimeUnit.SECONDS));
    main.start();
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
    while (main.getState() != Thread.State.BLOCKED && System.nanoTime() < deadline)
      Thread.sleep(1);
    assertEquals(Thread.State.BLOCKED, main.getState(), "close waits for the recorder's lock");
    video.release.countDown();
    analyzer.join();
    main.join();
    assertNull(failed[0]);
    assertNull(failed[1]);
    assertArrayEquals(expectedY4m(w, h, Mode.NV21, frame), video.toByteArray());
    assertThrows(IllegalStateException.class,
        () -> rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, w, h, 2));
  }
}
