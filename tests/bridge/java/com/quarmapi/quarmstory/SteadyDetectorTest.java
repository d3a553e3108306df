package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * SteadyDetector on a real VM: its settings, camera planes against their NV21 packing, what a
 * send holds, refused arguments, reset and close.
 *
 * <p>The scene: a page (a checkerboard) at rest, then a page whose left half differs, each for
 * {@link #PHASE} frames 33 ms apart; with settleMs {@link #SETTLE_MS} and no send wait each page
 * settles within the phase and is sent once.
 */
class SteadyDetectorTest {
  static final long T0 = 1_700_000_000_000L;
  static final int SETTLE_MS = 60, STEP_MS = 33, PHASE = 8, CALLS = 6 * PHASE;

  static SteadyDetector.Settings quick() {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    s.settleMs = SETTLE_MS;
    s.sendWaitMs = 0;
    return s;
  }

  static boolean secondPageAt(int i) {
    return (i / PHASE) % 2 == 1;
  }

  static long timeAt(int i) {
    return T0 + (long) STEP_MS * i;
  }

  /**
   * A page as an NV21 frame: a checkerboard of squares a sixteenth of the longer side (so that
   * the detector's cells see it at any size), the second page with its left half inverted; chroma
   * from {@link Frames#picture}, which tells V, U and their positions apart.
   */
  static byte[] page(int width, int height, boolean second) {
    byte[] f = Frames.picture(106, width, height, false);
    int square = Math.max(4, Math.max(width, height) / 16);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        int v = 60 + ((x / square + y / square) % 2) * 100;
        f[y * width + x] = (byte) (second && x < width / 2 ? 255 - v : v);
      }
    return f;
  }

  static ByteBuffer direct(byte[] bytes) {
    ByteBuffer b = ByteBuffer.allocateDirect(bytes.length);
    b.put(bytes);
    b.clear();
    return b;
  }

  /** One frame call of the scene: the page, the time. */
  interface Feed {
    byte[] frame(SteadyDetector d, boolean secondPage, long t);
  }

  /** What each call of a scene gave: the array, and the state and reason after it. */
  static final class Replay {
    final List<byte[]> sent = new ArrayList<>();
    final List<String> states = new ArrayList<>();
    int sends;
  }

  static Replay replay(SteadyDetector.Settings settings, Feed feed) {
    Replay r = new Replay();
    try (SteadyDetector d = new SteadyDetector(settings)) {
      for (int i = 0; i < CALLS; i++) {
        byte[] out = feed.frame(d, secondPageAt(i), timeAt(i));
        r.sent.add(out);
        r.states.add(d.getState() + "/" + d.getHeld() + "/" + d.isSent());
        assertEquals(out != null, d.isSent(), "call " + i + ": an array exactly on a send");
        if (out != null) r.sends++;
      }
    }
    return r;
  }

  static void assertSameCalls(Replay expected, Replay actual, String what) {
    for (int i = 0; i < CALLS; i++) {
      assertEquals(expected.states.get(i), actual.states.get(i), what + ", call " + i);
      assertArrayEquals(expected.sent.get(i), actual.sent.get(i), what + ", call " + i);
    }
    assertTrue(expected.sends >= 3, what + ": each page should be sent, were " + expected.sends);
  }

  @Test
  void newSettingsHoldTheShippedValues() {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    int[] numbers = {s.cells, s.cellRows, s.threshold, s.thresholdMin, s.thresholdMax,
        s.noiseFactor, s.shake, s.stillShare, s.moveShare, s.settleMs, s.sendWaitMs, s.guardLevel,
        s.handShare, s.creepLevel, s.creepPace};
    assertArrayEquals(
        new int[] {64, 4, 80, 25, 300, 60, 30, 12, 25, 350, 500, 55, 12, 38, 20}, numbers);
    boolean[] switches = {s.average, s.light, s.adaptive, s.despeckle, s.guard, s.hand,
        s.sendWhole, s.guardSearch, s.guardPrint, s.handFollow, s.handWatch, s.quickLearn};
    assertArrayEquals(new boolean[] {true, true, true, true, true, true, false, true, true, true,
                          true, true},
        switches);
  }

  static Stream<Arguments> settingsOutOfRange() {
    return Stream.of(
        setting("cells 7", s -> s.cells = 7),
        setting("cells 129", s -> s.cells = 129),
        setting("cellRows 0", s -> s.cellRows = 0),
        setting("cellRows 33", s -> s.cellRows = 33),
        setting("threshold 0", s -> s.threshold = 0),
        setting("thresholdMin 2551", s -> s.thresholdMin = 2551),
        setting("thresholdMax below thresholdMin", s -> s.thresholdMax = s.thresholdMin - 1),
        setting("noiseFactor 9", s -> s.noiseFactor = 9),
        setting("shake 101", s -> s.shake = 101),
        setting("stillShare -1", s -> s.stillShare = -1),
        setting("moveShare below stillShare", s -> s.moveShare = s.stillShare - 1),
        setting("settleMs 60001", s -> s.settleMs = 60001),
        setting("sendWaitMs -1", s -> s.sendWaitMs = -1),
        setting("guardLevel 0", s -> s.guardLevel = 0),
        setting("handShare 1001", s -> s.handShare = 1001),
        setting("creepLevel -1", s -> s.creepLevel = -1),
        setting("creepLevel 1001", s -> s.creepLevel = 1001),
        setting("creepPace 1001", s -> s.creepPace = 1001));
  }

  static Arguments setting(String what, Consumer<SteadyDetector.Settings> change) {
    return Arguments.of(what, change);
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("settingsOutOfRange")
  void aSettingOutOfRangeIsRefusedOnConstruction(
      String what, Consumer<SteadyDetector.Settings> change) {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    change.accept(s);
    IllegalArgumentException e =
        assertThrows(IllegalArgumentException.class, () -> new SteadyDetector(s), what);
    assertFalse(e.getMessage().isEmpty(), what);
  }

  @Test
  void settingsAtTheEndsOfTheirRangesAreAccepted() {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    s.cells = 8;
    s.cellRows = 32;
    s.thresholdMin = s.thresholdMax = 2550;
    s.noiseFactor = 200;
    s.shake = 0;
    s.stillShare = s.moveShare = 1000;
    s.settleMs = 0;
    s.sendWaitMs = 3_600_000;
    s.guardLevel = s.handShare = 1;
    s.creepLevel = s.creepPace = 1000;
    s.average = s.light = s.adaptive = s.despeckle = s.guard = s.hand = false;
    s.handWatch = s.quickLearn = false;
    s.sendWhole = true;
    new SteadyDetector(s).close();
  }

  static Stream<Arguments> layouts() {
    return Stream.of(
        Arguments.of(new PlaneLayout("NV21-like, V before U", 0, 0, 2, false, false), 64, 48),
        Arguments.of(new PlaneLayout("NV12-like, U before V", 0, 0, 2, true, false), 64, 48),
        Arguments.of(new PlaneLayout("separate planes", 0, 0, 1, false, false), 64, 48),
        Arguments.of(new PlaneLayout("NV21-like, rows padded", 256, 256, 2, false, false), 64, 48),
        Arguments.of(new PlaneLayout("NV12-like, odd row padding", 7, 3, 2, true, false), 64, 48),
        Arguments.of(new PlaneLayout("separate planes, rows padded", 32, 16, 1, false, false),
            64, 48),
        Arguments.of(new PlaneLayout("NV21-like, whole last rows", 64, 64, 2, false, true), 64, 48),
        // Y 921 600 bytes, U and V 460 799 each: one byte short of rowStride * rows.
        Arguments.of(new PlaneLayout("NV21-like, device size", 0, 0, 2, false, false), 1280, 720));
  }

  /**
   * Every plane layout gives, call by call, the same arrays and states as its NV21 packing
   * through detectBuffer, halved and whole; each plane ends at its last pixel (the chroma planes
   * one byte short of rowStride * rows) unless the layout holds whole last rows.
   */
  @ParameterizedTest(name = "{0}, {1}x{2}")
  @MethodSource("layouts")
  void planesSendWhatTheirNv21PackingSends(PlaneLayout layout, int width, int height) {
    byte[][] pages = {
        page(width, height, false), page(width, height, true)};
    ByteBuffer[] packed = {direct(pages[0]), direct(pages[1])};
    Planes[] planes = {
        Frames.planes(pages[0], width, height, layout),
        Frames.planes(pages[1], width, height, layout)};
    byte[][] before = {planes[0].contents(), planes[1].contents()};
    for (boolean whole : new boolean[] {false, true}) {
      SteadyDetector.Settings s = quick();
      s.sendWhole = whole;
      Replay nv21 = replay(
          s, (d, second, t) -> d.detectBuffer(packed[second ? 1 : 0], width, width, height, 106, t));
      Replay fromPlanes = replay(s, (d, second, t) -> {
        Planes p = planes[second ? 1 : 0];
        return d.detectPlanes(
            p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, width, height, t);
      });
      assertSameCalls(nv21, fromPlanes, layout + (whole ? ", whole" : ", halved"));
    }
    for (int k = 0; k < 2; k++)
      assertArrayEquals(before[k], planes[k].contents(), "the planes are only read");
  }

  /**
   * A send holds the page in view, halved as the frame's own format halves or whole, in a new
   * array each time; a larger frame after a smaller one is sent whole too (the send buffer grows
   * with the frame).
   */
  @Test
  void aSendHoldsThePageInView() {
    int[][] sizes = {{64, 48}, {160, 120}, {64, 48}};
    for (boolean whole : new boolean[] {false, true}) {
      SteadyDetector.Settings s = quick();
      s.sendWhole = whole;
      try (SteadyDetector d = new SteadyDetector(s)) {
        long t = T0;
        for (int[] size : sizes) {
          int w = size[0], h = size[1];
          byte[][] pages = {page(w, h, false), page(w, h, true)};
          ByteBuffer[] buffers = {direct(pages[0]), direct(pages[1])};
          List<byte[]> sends = new ArrayList<>();
          for (int i = 0; i < CALLS; i++, t += STEP_MS) {
            int page = secondPageAt(i) ? 1 : 0;
            byte[] out = d.detectBuffer(buffers[page], w, w, h, 106, t);
            if (out == null) continue;
            byte[] expected = whole ? pages[page] : Frames.halve420(pages[page], w, h);
            assertArrayEquals(expected, out, w + "x" + h + ", call " + i);
            assertEquals(t, d.getLastSendMs());
            for (byte[] earlier : sends) assertFalse(earlier == out, "a new array each send");
            sends.add(out);
          }
          assertTrue(sends.size() >= 3, w + "x" + h + ": sends " + sends.size());
        }
      }
    }
  }

  @Test
  void aNewDetectorHasSeenNothing() {
    try (SteadyDetector d = new SteadyDetector()) {
      assertEquals(SteadyDetector.STATE_NONE, d.getState());
      assertEquals(SteadyDetector.HELD_NONE, d.getHeld());
      assertFalse(d.isSent());
      assertEquals(Long.MIN_VALUE, d.getLastSendMs());
    }
  }

  /**
   * The page sent last is held as the same page when it settles again; after reset it is a
   * first page again, and sent.
   */
  @Test
  void resetForgetsThePageSent() {
    int w = 64, h = 48;
    ByteBuffer page = direct(page(w, h, false));
    ByteBuffer other = direct(page(w, h, true));
    try (SteadyDetector d = new SteadyDetector(quick())) {
      long t = T0;
      int sends = 0;
      for (int i = 0; i < PHASE; i++, t += STEP_MS)
        if (d.detectBuffer(page, w, w, h, 106, t) != null) sends++;
      assertEquals(1, sends, "the first page");
      // A hand-wave's worth of another picture, shorter than settleMs, then the page again.
      d.detectBuffer(other, w, w, h, 106, t);
      t += STEP_MS;
      for (int i = 0; i < PHASE; i++, t += STEP_MS)
        assertNull(d.detectBuffer(page, w, w, h, 106, t), "the same page, call " + i);
      assertEquals(SteadyDetector.HELD_SAME_PAGE, d.getHeld());
      assertEquals(SteadyDetector.STATE_REST, d.getState());

      d.reset();
      assertEquals(SteadyDetector.STATE_NONE, d.getState());
      assertEquals(Long.MIN_VALUE, d.getLastSendMs());
      sends = 0;
      for (int i = 0; i < PHASE; i++, t += STEP_MS)
        if (d.detectBuffer(page, w, w, h, 106, t) != null) sends++;
      assertEquals(1, sends, "the page after reset");
    }
  }

  // The refusals, on a 64 x 48 frame of padded planes (so that the capacity rule is tested with
  // row strides above the row's bytes), separate planes, and a BGR frame in padded rows.
  static final int W = 64, H = 48;
  static final byte[] FIRST = page(W, H, false);
  static final byte[] SECOND = page(W, H, true);
  static final PlaneLayout PADDED = new PlaneLayout("NV21-like, padded", 16, 8, 2, false, false);
  static final Planes FIRST_PLANES = Frames.planes(FIRST, W, H, PADDED);
  static final Planes INTERLEAVED = Frames.planes(SECOND, W, H, PADDED);
  static final Planes SEPARATE =
      Frames.planes(SECOND, W, H, new PlaneLayout("separate", 16, 8, 1, false, false));
  static final ByteBuffer BGR = Frames.strided(Frames.picture(6, W, H, true), 6, W, H, 5);
  static final ByteBuffer GREY = Frames.strided(Frames.picture(0, W, H, true), 0, W, H, 5);

  /** The arguments of one frame call, a valid one unless a case changes them. */
  static final class Call {
    ByteBuffer y = INTERLEAVED.y, u = INTERLEAVED.u, v = INTERLEAVED.v;
    int yRowStride = INTERLEAVED.yRowStride, uvRowStride = INTERLEAVED.uvRowStride;
    int pixelStride = 2;
    ByteBuffer frame = BGR;
    int rowStride = 3 * W + 5, code = 6;
    int width = W, height = H;
    boolean packed;  // detectBuffer rather than detectPlanes

    void separate() {
      y = SEPARATE.y;
      u = SEPARATE.u;
      v = SEPARATE.v;
      yRowStride = SEPARATE.yRowStride;
      uvRowStride = SEPARATE.uvRowStride;
      pixelStride = 1;
    }

    byte[] run(SteadyDetector d, long t) {
      return packed ? d.detectBuffer(frame, rowStride, width, height, code, t)
                    : d.detectPlanes(y, yRowStride, u, v, uvRowStride, pixelStride, width,
                        height, t);
    }
  }

  static Arguments planes(String what, String argument, Consumer<Call> change) {
    Call c = new Call();
    change.accept(c);
    return Arguments.of(what, argument, c);
  }

  static Arguments buffer(String what, String argument, Consumer<Call> change) {
    Call c = new Call();
    c.packed = true;
    change.accept(c);
    return Arguments.of(what, argument, c);
  }

  static ByteBuffer shorter(ByteBuffer b) {
    return Frames.view(b, 0, b.capacity() - 1);
  }

  static Stream<Arguments> refusals() {
    return Stream.of(
        planes("Y plane null", "y", c -> c.y = null),
        planes("U plane null", "u", c -> c.u = null),
        planes("V plane null", "v", c -> c.v = null),
        planes("Y plane on the heap", "y", c -> c.y = ByteBuffer.allocate(c.y.capacity())),
        planes("U plane wrapping an array", "u", c -> c.u = ByteBuffer.wrap(new byte[4096])),
        planes("Y row stride below the width", "yRowStride", c -> c.yRowStride = W - 1),
        planes("chroma row stride below a chroma row", "uvRowStride",
            c -> c.uvRowStride = W - 2),
        planes("pixel stride 0", "uvPixelStride", c -> c.pixelStride = 0),
        planes("pixel stride 3", "uvPixelStride", c -> c.pixelStride = 3),
        planes("odd width", "width", c -> c.width = W - 1),
        planes("odd height", "height", c -> c.height = H - 1),
        planes("width 0", "width", c -> c.width = 0),
        planes("Y one byte short", "y", c -> c.y = shorter(c.y)),
        planes("U one byte short", "u", c -> c.u = shorter(c.u)),
        planes("V one byte short", "v", c -> c.v = shorter(c.v)),
        planes("separate planes, V one byte short", "v", c -> {
          c.separate();
          c.v = shorter(c.v);
        }),
        planes("separate planes taken as pixel stride 2", "u", c -> {
          c.separate();
          c.pixelStride = 2;
          c.uvRowStride = W;
        }),
        planes("a frame past 2^31 bytes", "width, height, yRowStride, uvRowStride", c -> {
          c.width = 65536;
          c.height = 65536;
        }),
        buffer("frame null", "frame", c -> c.frame = null),
        buffer("frame on the heap", "frame", c -> c.frame = ByteBuffer.allocate(8192)),
        buffer("row stride below a BGR row", "rowStride", c -> c.rowStride = 3 * W - 1),
        buffer("one byte short", "frame", c -> c.frame = shorter(c.frame)),
        buffer("4:2:0 frame holding its luma rows only", "frame", c -> {
          c.frame = GREY;
          c.rowStride = W + 5;
          c.code = 106;
        }),
        buffer("4:2:0 odd width", "width", c -> {
          c.code = 106;
          c.width = W - 1;
        }),
        buffer("height 0", "height", c -> c.height = 0),
        buffer("unknown code 5", "code", c -> c.code = 5),
        // ImageFormat.YUV_420_888: three planes, which detectBuffer does not take.
        buffer("code 35", "code", c -> c.code = 35));
  }

  /**
   * Each refused call comes where the next frame settles the second page and sends it: it
   * throws, naming its argument, the getters tell what they told before, and the frame after it
   * is still sent.
   */
  @ParameterizedTest(name = "{0}")
  @MethodSource("refusals")
  void aRefusedCallThrowsNamingItsArgumentAndChangesNothing(
      String what, String argument, Call call) {
    SteadyDetector.Settings s = quick();
    s.settleMs = 2 * STEP_MS;  // settled on the third frame of the second page
    try (SteadyDetector d = new SteadyDetector(s)) {
      long t = T0;
      for (int i = 0; i < PHASE; i++, t += STEP_MS) validPlanes(d, FIRST_PLANES, t);
      assertNull(validPlanes(d, INTERLEAVED, t));  // moving
      t += STEP_MS;
      assertNull(validPlanes(d, INTERLEAVED, t));  // settling; the next frame settles
      t += STEP_MS;
      String before = record(d);
      IllegalArgumentException e =
          assertThrows(IllegalArgumentException.class, () -> call.run(d, T0 + 1), what);
      assertTrue(e.getMessage().startsWith(argument + ": "), what + ": " + e.getMessage());
      assertEquals(before, record(d), what);
      assertArrayEquals(Frames.halve420(SECOND, W, H), validPlanes(d, INTERLEAVED, t), what);
    }
  }

  static byte[] validPlanes(SteadyDetector d, Planes p, long t) {
    return d.detectPlanes(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, W, H, t);
  }

  /** Every getter's value. */
  static String record(SteadyDetector d) {
    return Arrays.asList(d.getState(), d.getHeld(), d.isSent(), d.getChangedShare(),
        d.getLightChange(), d.getNoise(), d.getThreshold(), d.getSkinShare(), d.getPageDifference(),
        d.getStillMs(), d.getLastSendMs(), d.getGridWidth(), d.getGridHeight()).toString();
  }

  @Test
  void afterCloseEveryCallThrowsAndCloseAgainIsHarmless() {
    SteadyDetector d = new SteadyDetector(quick());
    Planes p = FIRST_PLANES;
    assertNull(validPlanes(d, p, T0));
    d.close();
    d.close();
    Executable[] calls = {
        () -> validPlanes(d, p, T0 + 33),
        () -> d.detectBuffer(direct(FIRST), W, W, H, 106, T0 + 33),
        // Arguments are not looked at once closed.
        () -> d.detectPlanes(null, 0, null, null, 0, 0, 0, 0, 0),
        d::reset, d::getState, d::getHeld, d::isSent, d::getChangedShare, d::getLightChange,
        d::getNoise, d::getThreshold, d::getSkinShare, d::getPageDifference, d::getStillMs,
        d::getLastSendMs, d::getGridWidth, d::getGridHeight};
    for (int i = 0; i < calls.length; i++)
      assertThrows(IllegalStateException.class, calls[i], "call " + i);
    d.close();
  }

  @Test
  void tryWithResourcesClosesTheDetector() {
    SteadyDetector kept;
    try (SteadyDetector d = new SteadyDetector()) {
      kept = d;
      assertNotNull(d);
    }
    assertThrows(IllegalStateException.class, kept::getState);
  }
}
