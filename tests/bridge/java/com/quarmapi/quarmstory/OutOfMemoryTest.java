package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import org.junit.jupiter.api.Test;

/**
 * Runs in a VM whose heap holds one 80 MB frame but not a second one: the result array cannot be
 * created, and the VM's OutOfMemoryError reaches the caller.
 */
class OutOfMemoryTest {
  final BookRecognizer br = new BookRecognizer();

  @Test
  void aResultArrayTheHeapCannotHoldThrowsAndDetectionGoesOn() {
    br.jniMoveDetectInit(5, 100, 100, 50, 0, 0, 0, 0);
    int width = 10000, height = 8000;
    byte[] frame = new byte[width * height];
    assertNull(br.jniMoveDetectThreshold(frame, width, height, 1, 0, 1, 5, 100, 1, 0));
    Arrays.fill(frame, (byte) 200);
    assertNull(br.jniMoveDetectThreshold(frame, width, height, 1, 0, 2, 5, 100, 1, 0));
    final byte[] big = frame;
    assertThrows(OutOfMemoryError.class,
        () -> br.jniMoveDetectThreshold(big, width, height, 1, 0, 3, 5, 100, 1, 0));
    frame = null;

    // The detector is still usable: a new scene of small frames ends in a send.
    byte[] dark = Frames.dark(640 * 480), lit = Frames.lit(640 * 480);
    assertNull(br.jniMoveDetectThreshold(dark, 640, 480, 1, 0, 10, 5, 100, 1, 0));
    assertNull(br.jniMoveDetectThreshold(dark, 640, 480, 1, 0, 11, 5, 100, 1, 0));
    assertNull(br.jniMoveDetectThreshold(lit, 640, 480, 1, 0, 12, 5, 100, 1, 0));
    assertArrayEquals(lit, br.jniMoveDetectThreshold(lit, 640, 480, 1, 0, 13, 5, 100, 1, 0));
  }
}
