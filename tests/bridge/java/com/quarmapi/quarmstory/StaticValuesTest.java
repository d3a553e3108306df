package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.Arrays;
import org.junit.jupiter.api.MethodOrderer.OrderAnnotation;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The detector as the library is loaded, before any jniMoveDetectInit. Runs alone in a fresh VM,
 * in this order: the getters first, then detection.
 */
@TestMethodOrder(OrderAnnotation.class)
class StaticValuesTest {
  final BookRecognizer br = new BookRecognizer();

  @Test
  @Order(1)
  void gettersReadZeroBeforeAnything() {
    assertEquals(0, br.jniMoveDetectGetLastTime());
    assertEquals(0, br.jniMoveDetectGetCompareTimer());
  }

  /**
   * 640 x 480 at 50 working rows is 66 x 50; with 33 % of the rows cut, 66 x 34 = 2244 pixels are
   * compared, all of which change between a dark and a lit frame. Settled takes state 3 (two still
   * frames after the movement) and the first send waits 1000 ms from 0.
   */
  @Test
  @Order(2)
  void detectionWorksOnTheStaticValues() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    Feed feed = (image, t, maxThr) ->
        br.jniMoveDetectThreshold(image.clone(), 640, 480, 1, 0, t, 5, maxThr, 0, 0);

    assertNull(feed.frame(dark, -1, 2243));  // before 0: dropped
    assertEquals(0, br.jniMoveDetectGetLastTime());
    assertNull(feed.frame(dark, 0, 2243));  // the reference
    assertNull(feed.frame(lit, 5, 2244));   // 2244 changes, not above 2244: at rest
    assertNull(feed.frame(dark, 6, 2243));  // 2244 changes, above 2243: moving
    assertNull(feed.frame(dark, 20, 2243));  // state 2
    assertNull(feed.frame(dark, 30, 2243));  // state 3, settled; 30 ms after 0
    assertNull(feed.frame(dark, 999, 2243));
    byte[] sent = feed.frame(dark, 1000, 2243);  // 1000 ms after 0
    assertEquals(76800, sent.length);
    assertArrayEquals(new byte[76800], sent);

    assertNull(feed.frame(lit, 1100, 2243));   // reset after the send, then moving
    assertNull(feed.frame(lit, 2200, 2243));   // state 2, the send wait over: not yet settled
    sent = feed.frame(lit, 2300, 2243);        // state 3
    assertArrayEquals(Arrays.copyOf(Frames.halvedInPlace(lit, 640, 480, 0), 76800), sent);
    assertEquals(2300, br.jniMoveDetectGetLastTime());
    assertEquals(0, br.jniMoveDetectGetCompareTimer());
  }

  interface Feed {
    byte[] frame(byte[] image, long nowTime, int maxThr);
  }
}
