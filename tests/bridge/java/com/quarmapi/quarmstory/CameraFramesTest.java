package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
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
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The camera-frame natives against the byte[] ones: YUV_420_888 planes in direct buffers work
 * exactly as their NV21 packing through jniMoveDetect, a packed frame with padded rows exactly as
 * the same frame without the padding. Every scene is replayed twice after jniMoveDetectInit, once
 * through each native, and compared call by call. Arguments that are a programming error throw
 * and leave the detector as it was.
 */
class CameraFramesTest {
  static final long T0 = 1_700_000_000_000L;
  static final int TIMER = 200;        // ms between accepted frames
  static final int SERVER_WAIT = 1000; // ms between sends
  static final int MIN_THR = 10, MAX_THR = 50;  // the explicit thresholds of the ...Threshold forms

  final BookRecognizer br = new BookRecognizer();

  void init() {
    assertEquals(0, br.jniMoveDetectInit(40, 200, 100, 50, 33, SERVER_WAIT, TIMER, T0));
  }

  /** One call of a scene: the page at rest or moved, at time t. */
  interface Feed {
    byte[] frame(boolean moved, long t);
  }

  /**
   * The scene: a call every 100 ms from the first accepted time, so the compare gate drops every
   * second one; the page moves every 10 calls (5 accepted frames) and settles on the next
   * accepted frame, and the send wait lets every settle from T0 + 2000 on through: sends at
   * T0 + 2000, 3000, 4000, ...
   */
  static final int CALLS = 60;

  static boolean movedAt(int i) {
    return (i / 10) % 2 == 1;
  }

  static long timeAt(int i) {
    return T0 + 2 * TIMER + 100L * i;
  }

  /** What each call of a scene gave, and the last accepted time after it. */
  static final class Replay {
    final List<byte[]> sent = new ArrayList<>();
    final List<Long> lastTimes = new ArrayList<>();
  }

  Replay replay(Feed feed) {
    init();
    Replay r = new Replay();
    for (int i = 0; i < CALLS; i++) {
      r.sent.add(feed.frame(movedAt(i), timeAt(i)));
      r.lastTimes.add(br.jniMoveDetectGetLastTime());
    }
    return r;
  }

  /** Same nulls, same bytes and the same last time, call by call; and the scene was sent. */
  static void assertSameCalls(Replay expected, Replay actual, String what) {
    int sends = 0;
    for (int i = 0; i < CALLS; i++) {
      String call = what + ", call " + i;
      assertEquals(expected.lastTimes.get(i), actual.lastTimes.get(i), call + ": last time");
      byte[] e = expected.sent.get(i);
      if (e == null) {
        assertNull(actual.sent.get(i), call);
      } else {
        assertArrayEquals(e, actual.sent.get(i), call);
        sends++;
      }
    }
    assertTrue(sends >= 2, what + ": the scene should be sent more than once, was " + sends);
  }

  static Stream<Arguments> layouts() {
    return Stream.of(
        Arguments.of(new PlaneLayout("NV21-like, V before U", 0, 0, 2, false, false), 64, 48),
        Arguments.of(new PlaneLayout("NV12-like, U before V", 0, 0, 2, true, false), 64, 48),
        Arguments.of(new PlaneLayout("separate planes", 0, 0, 1, false, false), 64, 48),
        Arguments.of(new PlaneLayout("NV21-like, rows padded by 256", 256, 256, 2, false, false),
            64, 48),
        Arguments.of(new PlaneLayout("NV12-like, odd row padding", 7, 3, 2, true, false), 64, 48),
        Arguments.of(new PlaneLayout("separate planes, rows padded", 32, 16, 1, false, false),
            64, 48),
        Arguments.of(new PlaneLayout("NV21-like, whole last rows", 64, 64, 2, false, true), 64, 48),
        // As one device hands it over: Y 921 600 bytes, U and V 460 799 each.
        Arguments.of(new PlaneLayout("NV21-like, device size", 0, 0, 2, false, false), 1280, 720),
        // Row strides of 1536 for a 1280-wide frame, as on some devices.
        Arguments.of(new PlaneLayout("NV21-like, 1536-byte rows", 256, 256, 2, false, false),
            1280, 720));
  }

  @ParameterizedTest(name = "{0}, {1}x{2}")
  @MethodSource("layouts")
  void planesWorkExactlyAsTheirNv21Packing(PlaneLayout layout, int width, int height) {
    byte[] still = Frames.picture(106, width, height, false);
    byte[] moved = Frames.picture(106, width, height, true);
    Planes stillPlanes = Frames.planes(still, width, height, layout);
    Planes movedPlanes = Frames.planes(moved, width, height, layout);
    byte[] stillBytes = stillPlanes.contents(), movedBytes = movedPlanes.contents();
    for (int ocr : new int[] {0, 1}) {
      Replay nv21 = replay((m, t) ->
          br.jniMoveDetect((m ? moved : still).clone(), width, height, 1, 106, t, ocr, 0, 0));
      Replay planes = replay((m, t) -> {
        Planes p = m ? movedPlanes : stillPlanes;
        return br.jniMoveDetectPlanes(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride,
            width, height, t, ocr, 0);
      });
      assertSameCalls(nv21, planes, layout + ", mode flags, ocrFlag " + ocr);

      nv21 = replay((m, t) -> br.jniMoveDetectThreshold(
          (m ? moved : still).clone(), width, height, 1, 106, t, MIN_THR, MAX_THR, ocr, 0));
      planes = replay((m, t) -> {
        Planes p = m ? movedPlanes : stillPlanes;
        return br.jniMoveDetectPlanesThreshold(p.y, p.yRowStride, p.u, p.v, p.uvRowStride,
            p.pixelStride, width, height, t, MIN_THR, MAX_THR, ocr);
      });
      assertSameCalls(nv21, planes, layout + ", thresholds, ocrFlag " + ocr);
    }
    assertArrayEquals(stillBytes, stillPlanes.contents(), "the planes are only read");
    assertArrayEquals(movedBytes, movedPlanes.contents(), "the planes are only read");
  }

  static Stream<Arguments> packedFrames() {
    Stream.Builder<Arguments> cases = Stream.builder();
    for (int code : new int[] {0, 6, 7, 106, 123, 124})
      for (int pad : new int[] {1, 64}) cases.add(Arguments.of(code, pad));
    return cases.build();
  }

  @ParameterizedTest(name = "code {0}, rows padded by {1}")
  @MethodSource("packedFrames")
  void aPaddedPackedFrameWorksExactlyAsTheFrameWithoutPadding(int code, int pad) {
    int width = 64, height = 48, channels = Frames.channels(code);
    byte[] still = Frames.picture(code, width, height, false);
    byte[] moved = Frames.picture(code, width, height, true);
    ByteBuffer stillBuffer = Frames.strided(still, code, width, height, pad);
    ByteBuffer movedBuffer = Frames.strided(moved, code, width, height, pad);
    int stride = Frames.rowBytes(code, width) + pad;
    for (int ocr : new int[] {0, 1}) {
      Replay packed = replay((m, t) -> br.jniMoveDetect(
          (m ? moved : still).clone(), width, height, channels, code, t, ocr, 0, 0));
      Replay buffer = replay((m, t) -> br.jniMoveDetectBuffer(
          m ? movedBuffer : stillBuffer, stride, width, height, code, t, ocr, 0));
      assertSameCalls(packed, buffer, "code " + code + ", mode flags, ocrFlag " + ocr);

      packed = replay((m, t) -> br.jniMoveDetectThreshold((m ? moved : still).clone(), width,
          height, channels, code, t, MIN_THR, MAX_THR, ocr, 0));
      buffer = replay((m, t) -> br.jniMoveDetectBufferThreshold(m ? movedBuffer : stillBuffer,
          stride, width, height, code, t, MIN_THR, MAX_THR, ocr));
      assertSameCalls(packed, buffer, "code " + code + ", thresholds, ocrFlag " + ocr);
    }
    assertEquals(Frames.strided(moved, code, width, height, pad), movedBuffer,
        "the frame is only read");
  }

  /**
   * A halved 4:2:0 frame whose halves are odd (66 x 46: 33 x 23 luma, 12 chroma rows of 17
   * pairs) has more bytes than jniMoveDetect's length rule gives it. The camera-frame natives send
   * the halved frame whole; jniMoveDetect sends its first bytes.
   */
  @Test
  void aHalvedFrameWithOddHalvesIsSentWhole() {
    int width = 66, height = 46;
    byte[] still = Frames.picture(106, width, height, false);
    byte[] moved = Frames.picture(106, width, height, true);
    Planes p = Frames.planes(moved, width, height,
        new PlaneLayout("NV21-like, padded", 10, 6, 2, false, false));
    ByteBuffer strided = Frames.strided(moved, 106, width, height, 5);
    byte[] halved = Frames.halve420(moved, width, height);
    assertEquals(33 * 23 + 12 * 17 * 2, halved.length);

    // Each native in turn at the frame that settles the scene: a still reference, then a move.
    Runnable settle = () -> {
      init();
      assertNull(br.jniMoveDetect(still.clone(), width, height, 1, 106, T0 + 400, 0, 0, 0));
      assertNull(br.jniMoveDetect(moved.clone(), width, height, 1, 106, T0 + 1800, 0, 0, 0));
    };
    settle.run();
    byte[] old = br.jniMoveDetect(moved.clone(), width, height, 1, 106, T0 + 2000, 0, 0, 0);
    assertNotNull(old, "the settled frame is sent");
    assertEquals(((33 * 46) / 2 * 3) / 2, old.length);
    assertArrayEquals(Arrays.copyOf(halved, old.length), old);
    settle.run();
    assertArrayEquals(halved, br.jniMoveDetectPlanes(p.y, p.yRowStride, p.u, p.v, p.uvRowStride,
        p.pixelStride, width, height, T0 + 2000, 0, 0));
    settle.run();
    assertArrayEquals(halved,
        br.jniMoveDetectBuffer(strided, width + 5, width, height, 106, T0 + 2000, 0, 0));
  }

  // The refusals, on a 64 x 48 frame of padded planes (so that the capacity rule is tested with
  // row strides above the row's bytes), separate planes, and a BGR frame in padded rows.
  static final int W = 64, H = 48;
  static final byte[] STILL = Frames.picture(106, W, H, false);
  static final byte[] MOVED = Frames.picture(106, W, H, true);
  static final PlaneLayout PADDED = new PlaneLayout("NV21-like, padded", 16, 8, 2, false, false);
  static final Planes STILL_PLANES = Frames.planes(STILL, W, H, PADDED);
  static final Planes INTERLEAVED = Frames.planes(MOVED, W, H, PADDED);
  static final Planes SEPARATE =
      Frames.planes(MOVED, W, H, new PlaneLayout("separate", 16, 8, 1, false, false));
  static final ByteBuffer BGR = Frames.strided(Frames.picture(6, W, H, true), 6, W, H, 5);
  static final ByteBuffer GREY = Frames.strided(Frames.picture(0, W, H, true), 0, W, H, 5);

  /** The arguments of one camera-frame call, a valid one unless a case changes them. */
  static final class Call {
    ByteBuffer y = INTERLEAVED.y, u = INTERLEAVED.u, v = INTERLEAVED.v;
    int yRowStride = INTERLEAVED.yRowStride, uvRowStride = INTERLEAVED.uvRowStride;
    int pixelStride = 2;
    ByteBuffer frame = BGR;
    int rowStride = 3 * W + 5, imageType = 6;
    int width = W, height = H;
    boolean packed;  // jniMoveDetectBuffer rather than jniMoveDetectPlanes

    void separate() {
      y = SEPARATE.y;
      u = SEPARATE.u;
      v = SEPARATE.v;
      yRowStride = SEPARATE.yRowStride;
      uvRowStride = SEPARATE.uvRowStride;
      pixelStride = 1;
    }

    byte[] run(BookRecognizer br, long t, boolean thresholds) {
      if (packed) {
        return thresholds
            ? br.jniMoveDetectBufferThreshold(frame, rowStride, width, height, imageType, t,
                MIN_THR, MAX_THR, 0)
            : br.jniMoveDetectBuffer(frame, rowStride, width, height, imageType, t, 0, 0);
      }
      return thresholds
          ? br.jniMoveDetectPlanesThreshold(y, yRowStride, u, v, uvRowStride, pixelStride, width,
              height, t, MIN_THR, MAX_THR, 0)
          : br.jniMoveDetectPlanes(y, yRowStride, u, v, uvRowStride, pixelStride, width, height,
              t, 0, 0);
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

  static ByteBuffer onTheHeap(ByteBuffer b) {
    byte[] bytes = new byte[b.capacity()];
    for (int i = 0; i < bytes.length; i++) bytes[i] = b.get(i);
    return ByteBuffer.wrap(bytes);
  }

  static Stream<Arguments> refusals() {
    return Stream.of(
        planes("Y plane null", "yPlane", c -> c.y = null),
        planes("U plane null", "uPlane", c -> c.u = null),
        planes("V plane null", "vPlane", c -> c.v = null),
        planes("Y plane wrapping an array", "yPlane", c -> c.y = onTheHeap(c.y)),
        planes("U plane allocated on the heap", "uPlane",
            c -> c.u = ByteBuffer.allocate(c.u.capacity())),
        planes("V plane a heap view", "vPlane",
            c -> c.v = Frames.view(onTheHeap(c.u), 1, c.u.capacity() - 1)),
        planes("Y row stride below the width", "yRowStride", c -> c.yRowStride = W - 1),
        planes("Y row stride 0", "yRowStride", c -> c.yRowStride = 0),
        planes("chroma row stride below a chroma row", "uvRowStride",
            c -> c.uvRowStride = W - 2),
        planes("separate planes, chroma row stride below a row", "uvRowStride", c -> {
          c.separate();
          c.uvRowStride = W / 2 - 1;
        }),
        planes("pixel stride 0", "uvPixelStride", c -> c.pixelStride = 0),
        planes("pixel stride 3", "uvPixelStride", c -> c.pixelStride = 3),
        planes("odd width", "width", c -> c.width = W - 1),
        planes("odd height", "height", c -> c.height = H - 1),
        planes("width 0", "width", c -> c.width = 0),
        planes("negative height", "height", c -> c.height = -H),
        planes("Y one byte short", "yPlane", c -> c.y = shorter(c.y)),
        planes("U one byte short", "uPlane", c -> c.u = shorter(c.u)),
        planes("V one byte short", "vPlane", c -> c.v = shorter(c.v)),
        planes("separate planes, U one byte short", "uPlane", c -> {
          c.separate();
          c.u = shorter(c.u);
        }),
        planes("separate planes, V one byte short", "vPlane", c -> {
          c.separate();
          c.v = shorter(c.v);
        }),
        planes("separate planes taken as pixel stride 2", "uPlane", c -> {
          c.separate();
          c.pixelStride = 2;
          c.uvRowStride = W;
        }),
        planes("a frame past 2^31 bytes", "width, height, yRowStride, uvRowStride", c -> {
          c.width = 65536;
          c.height = 65536;
        }),
        buffer("frame null", "frame", c -> c.frame = null),
        buffer("frame wrapping an array", "frame", c -> c.frame = onTheHeap(c.frame)),
        buffer("row stride below a BGR row", "rowStride", c -> c.rowStride = 3 * W - 1),
        buffer("BGR in a grey-sized frame", "rowStride", c -> {
          c.frame = GREY;
          c.rowStride = W + 5;
        }),
        buffer("one byte short", "frame", c -> c.frame = shorter(c.frame)),
        buffer("4:2:0 frame holding its luma rows only", "frame", c -> {
          c.frame = GREY;
          c.rowStride = W + 5;
          c.imageType = 106;
        }),
        buffer("4:2:0 odd width", "width", c -> {
          c.imageType = 106;
          c.width = W - 1;
        }),
        buffer("4:2:0 odd height", "height", c -> {
          c.imageType = 106;
          c.height = H - 1;
        }),
        buffer("width 0", "width", c -> c.width = 0),
        buffer("height 0", "height", c -> c.height = 0),
        buffer("unknown code 5", "imageType", c -> c.imageType = 5),
        buffer("code -1", "imageType", c -> c.imageType = -1),
        // ImageFormat.YUV_420_888: three planes, which this native does not take.
        buffer("code 35", "imageType", c -> c.imageType = 35));
  }

  /**
   * Each refused call comes where the next frame settles the scene and is sent: it throws,
   * naming its argument, through both forms, and the frame after it is still accepted and sent.
   */
  @ParameterizedTest(name = "{0}")
  @MethodSource("refusals")
  void aRefusedCallThrowsNamingItsArgumentAndChangesNothing(
      String what, String argument, Call call) {
    init();
    assertNull(validPlanes(STILL_PLANES, T0 + 400));
    assertNull(validPlanes(STILL_PLANES, T0 + 1600));
    assertNull(validPlanes(INTERLEAVED, T0 + 1800));  // moving; the next frame settles
    for (boolean thresholds : new boolean[] {false, true}) {
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
          () -> call.run(br, T0 + 2000, thresholds), what);
      assertTrue(e.getMessage().startsWith(argument + ": "), what + ": " + e.getMessage());
      assertEquals(T0 + 1800, br.jniMoveDetectGetLastTime(), what);
    }
    assertArrayEquals(Frames.halve420(MOVED, W, H), validPlanes(INTERLEAVED, T0 + 2000), what);
  }

  byte[] validPlanes(Planes p, long t) {
    return br.jniMoveDetectPlanes(
        p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, W, H, t, 0, 0);
  }
}
