package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Frames that the array cannot hold as described, or whose sizes make no frame: the call gives
 * null and the detector carries on as if it had never come.
 */
class ArgumentsTest {
  static final long T0 = 1_700_000_000_000L;
  final BookRecognizer br = new BookRecognizer();

  @BeforeEach
  void init() {
    br.jniMoveDetectInit(40, 200, 100, 50, 33, 1000, 200, T0);
  }

  /** An array and the frame a call says it holds. */
  static final class Call {
    final String what;
    final byte[] image;
    final int width, height, channels, code;

    Call(String what, byte[] image, int width, int height, int channels, int code) {
      this.what = what;
      this.image = image;
      this.width = width;
      this.height = height;
      this.channels = channels;
      this.code = code;
    }
  }

  static final int MAX = Integer.MAX_VALUE;

  static final Call[] BAD_CALLS = {
      new Call("null array", null, 640, 480, 1, 0),
      new Call("grey one byte short", new byte[640 * 480 - 1], 640, 480, 1, 0),
      new Call("BGR one byte short", new byte[640 * 480 * 3 - 1], 640, 480, 3, 6),
      new Call("4:2:0 one byte short", new byte[640 * 480 * 3 / 2 - 1], 640, 480, 1, 106),
      new Call("BGR described with one channel", new byte[640 * 480], 640, 480, 1, 6),
      new Call("width 0", new byte[640 * 480], 0, 480, 1, 0),
      new Call("height 0", new byte[640 * 480], 640, 0, 1, 0),
      new Call("negative width", new byte[640 * 480], -640, 480, 1, 0),
      new Call("negative height", new byte[640 * 480], 640, -480, 1, 0),
      new Call("both negative", new byte[640 * 480], -640, -480, 1, 0),
      new Call("channels 0", new byte[640 * 480], 640, 480, 0, 0),
      new Call("negative channels", new byte[640 * 480], 640, 480, -3, 6),
      new Call("2^32 bytes", new byte[64], 65536, 65536, 1, 0),
      new Call("just past 2^31 bytes", new byte[64], 46341, 46341, 1, 0),
      new Call("largest sizes", new byte[64], MAX, MAX, MAX, 0),
      new Call("largest 4:2:0", new byte[64], MAX, MAX, 1, 106),
      new Call("channels beyond the array", new byte[64], 1, 1, MAX, 0),
      new Call("smallest sizes", new byte[64], Integer.MIN_VALUE, Integer.MIN_VALUE, 1, 0),
  };

  @Test
  void badFramesGiveNullAndLeaveTheDetectorAsItWas() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    assertNull(br.jniMoveDetect(dark.clone(), 640, 480, 1, 0, T0 + 400, 0, 0, 0));
    assertNull(br.jniMoveDetect(dark.clone(), 640, 480, 1, 0, T0 + 1600, 0, 0, 0));
    assertNull(br.jniMoveDetect(lit.clone(), 640, 480, 1, 0, T0 + 1800, 0, 0, 0));  // moving
    long t = T0 + 2000;
    for (Call c : BAD_CALLS) {
      byte[] before = c.image == null ? null : c.image.clone();
      assertNull(br.jniMoveDetect(c.image, c.width, c.height, c.channels, c.code, t, 0, 0, 0),
          c.what);
      assertNull(br.jniMoveDetectThreshold(
          c.image, c.width, c.height, c.channels, c.code, t, 5, 60, 1, 0), c.what);
      assertEquals(T0 + 1800, br.jniMoveDetectGetLastTime(), c.what);
      if (before != null) assertArrayEquals(before, c.image, c.what);
    }
    // The scene goes on as if they never came: this frame settles it and is sent.
    byte[] sent = br.jniMoveDetect(lit.clone(), 640, 480, 1, 0, t, 0, 0, 0);
    assertArrayEquals(Arrays.copyOf(Frames.halvedInPlace(lit, 640, 480, 0), 76800), sent);
  }

  @Test
  void aLongerArrayIsFineAndOnlyTheFrameIsSent() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length + 100), lit = Frames.lit(length + 100);
    assertNull(br.jniMoveDetect(dark.clone(), 640, 480, 1, 0, T0 + 400, 1, 0, 0));
    assertNull(br.jniMoveDetect(lit.clone(), 640, 480, 1, 0, T0 + 1800, 1, 0, 0));
    byte[] sent = br.jniMoveDetect(lit.clone(), 640, 480, 1, 0, T0 + 2000, 1, 0, 0);
    assertArrayEquals(Arrays.copyOf(lit, length), sent);
  }

  static final int[] SIZES = {
      Integer.MIN_VALUE, -640, -1, 0, 1, 2, 3, 5, 17, 640, 46341, 65536, Integer.MAX_VALUE};
  static final int[] CHANNELS = {Integer.MIN_VALUE, -1, 0, 1, 2, 3, 4, Integer.MAX_VALUE};
  static final int[] CODES = {0, 6, 7, 106, 123, 124, 5, -1, Integer.MAX_VALUE};

  /** Any mix of sizes, codes and array lengths: the VM survives and nothing longer comes back. */
  @Test
  void anyArgumentsAreSafe() {
    Random random = new Random(20261222);
    for (int i = 0; i < 2000; i++) {
      int width = SIZES[random.nextInt(SIZES.length)];
      int height = SIZES[random.nextInt(SIZES.length)];
      int channels = CHANNELS[random.nextInt(CHANNELS.length)];
      int code = CODES[random.nextInt(CODES.length)];
      long full = Frames.fullLength(width, height, channels, code);
      int length = full >= 0 && full <= 1 << 18 && random.nextBoolean()
          ? (int) full - random.nextInt(2)
          : random.nextInt(64);
      byte[] image = random.nextInt(20) == 0 ? null : Frames.lit(Math.max(length, 0));
      long t = T0 + 400 + 200L * i;
      byte[] out = random.nextBoolean()
          ? br.jniMoveDetect(image, width, height, channels, code, t, random.nextInt(2),
              random.nextInt(2), random.nextInt())
          : br.jniMoveDetectThreshold(image, width, height, channels, code, t, random.nextInt(50),
              random.nextInt(200), random.nextInt(2), random.nextInt());
      if (out != null) assertTrue(out.length <= image.length);
    }
  }
}
