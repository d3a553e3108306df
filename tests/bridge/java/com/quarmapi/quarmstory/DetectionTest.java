package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.Arrays;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The detector driven through BookRecognizer after jniMoveDetectInit, which sets every field
 * and drops the reference frame, so each test starts from the same detector.
 */
class DetectionTest {
  static final long T0 = 1_700_000_000_000L;
  static final int TIMER = 200;        // ms between accepted frames
  static final int SERVER_WAIT = 1000; // ms between sends

  final BookRecognizer br = new BookRecognizer();

  @BeforeEach
  void init() {
    assertEquals(0, br.jniMoveDetectInit(40, 200, 100, 50, 33, SERVER_WAIT, TIMER, T0));
  }

  /** How the frames of a scene reach the detector. */
  interface Feed {
    byte[] frame(byte[] image, long nowTime);
  }

  Feed modes(int width, int height, int channels, int code, int ocrFlag, int unused) {
    return (image, t) ->
        br.jniMoveDetect(image, width, height, channels, code, t, ocrFlag, 0, unused);
  }

  Feed thresholds(int width, int height, int channels, int code, int minThr, int maxThr,
      int ocrFlag, int unused) {
    return (image, t) -> br.jniMoveDetectThreshold(
        image, width, height, channels, code, t, minThr, maxThr, ocrFlag, unused);
  }

  /**
   * A still scene, one movement and its settle: the reference at T0 + 400 (the first accepted
   * time), the movement at T0 + 1800 and the settled frame at T0 + 2000, the first time the send
   * wait allows. Every other frame must give null. Returns what the settled frame gave.
   */
  static byte[] scene(Feed feed, byte[] dark, byte[] lit) {
    assertNull(feed.frame(dark.clone(), T0 + 400), "reference frame");
    assertNull(feed.frame(dark.clone(), T0 + 1600), "still at rest");
    assertNull(feed.frame(lit.clone(), T0 + 1800), "moving");
    byte[] sent = feed.frame(lit.clone(), T0 + 2000);
    assertNull(feed.frame(lit.clone(), T0 + 2200), "the frame after a send");
    assertNull(feed.frame(lit.clone(), T0 + 2400), "at rest again");
    return sent;
  }

  @Test
  void initSetsTheTimersAndTheFirstAcceptedFrameMovesLastTime() {
    assertEquals(TIMER, br.jniMoveDetectGetCompareTimer());
    assertEquals(T0 + TIMER, br.jniMoveDetectGetLastTime());
    byte[] frame = Frames.dark(640 * 480);
    Feed feed = modes(640, 480, 1, 0, 0, 0);
    assertNull(feed.frame(frame, T0 + 2 * TIMER - 1));  // one ms too soon: dropped
    assertEquals(T0 + TIMER, br.jniMoveDetectGetLastTime());
    assertNull(feed.frame(frame, T0 + 2 * TIMER));
    assertEquals(T0 + 2 * TIMER, br.jniMoveDetectGetLastTime());
    assertNull(feed.frame(frame, T0 + 3 * TIMER - 1));  // dropped again
    assertEquals(T0 + 2 * TIMER, br.jniMoveDetectGetLastTime());
    assertEquals(TIMER, br.jniMoveDetectGetCompareTimer());
  }

  /**
   * One send per scene: its length by the output rule as BookRecognizer states it (and the
   * figure worked out by hand), its bytes the frame or its half.
   */
  @ParameterizedTest(name = "code {2}, {0}x{1}x{3}, ocrFlag {4}: {5} bytes")
  @CsvSource({
      "640, 480, 0,   1, 0, 76800",
      "640, 480, 0,   1, 2, 307200",
      "640, 480, 6,   3, 0, 230400",
      "640, 480, 6,   3, 1, 921600",
      "640, 480, 106, 1, 0, 115200",
      "640, 480, 106, 1, 1, 460800",
      // Odd height: the rule gives 160 bytes more than the halved frame, the
      // buffer's own bytes that follow it.
      "640, 481, 0,   1, 0, 76960",
      // Odd sizes: the rule's own order of rounding, short of the halved
      // 4:2:0 frame (116323 bytes) or past the halved BGR one (230400).
      "641, 481, 6,   3, 0, 230880",
      "642, 482, 106, 1, 0, 116041",
      "641, 481, 6,   4, 1, 1233284",
  })
  void aSceneEndsInOneSendOfTheRightBytes(
      int width, int height, int code, int channels, int ocrFlag, int expectedLength) {
    int length = (int) Frames.fullLength(width, height, channels, code);
    byte[] lit = Frames.lit(length);
    byte[] sent = scene(modes(width, height, channels, code, ocrFlag, 0), Frames.dark(length), lit);
    assertNotNull(sent);
    assertEquals(expectedLength, sent.length);
    assertEquals(Frames.outLength(width, height, channels, code, ocrFlag), sent.length);
    byte[] expected = ocrFlag != 0 ? lit : Frames.halvedInPlace(lit, width, height, code);
    assertArrayEquals(Arrays.copyOf(expected, expectedLength), sent);
  }

  @Test
  void aCodeWithoutHalvingSendsNothingUnlessTheFrameGoesFullSize() {
    // Code 5 has no grey of its own (all 0), so only a max_thr below 0 lets
    // its scene move and settle.
    int length = 64 * 48 * 3;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    assertNull(scene(thresholds(64, 48, 3, 5, 5, -1, 0, 0), dark, lit));
    init();
    assertArrayEquals(lit, scene(thresholds(64, 48, 3, 5, 5, -1, 1, 0), dark, lit));
  }

  @ParameterizedTest
  @ValueSource(ints = {1, -1, 12345, Integer.MIN_VALUE, Integer.MAX_VALUE})
  void theLastArgumentChangesNothing(int unused) {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    byte[] withZero = scene(modes(640, 480, 1, 0, 0, 0), dark, lit);
    init();
    assertArrayEquals(withZero, scene(modes(640, 480, 1, 0, 0, unused), dark, lit));

    init();
    byte[] thrZero = scene(thresholds(640, 480, 1, 0, 5, 100, 0, 0), dark, lit);
    init();
    assertArrayEquals(thrZero, scene(thresholds(640, 480, 1, 0, 5, 100, 0, unused), dark, lit));
    assertNotNull(thrZero);
  }

  @Test
  void explicitThresholdsAreUsedAsGiven() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    // The movement changes all 66 x 34 compared pixels: above 2243, below 2244.
    assertArrayEquals(Arrays.copyOf(Frames.halvedInPlace(lit, 640, 480, 0), 76800),
        scene(thresholds(640, 480, 1, 0, 5, 2243, 0, 0), dark, lit));
    init();
    assertNull(scene(thresholds(640, 480, 1, 0, 5, 2244, 0, 0), dark, lit));
  }

  @Test
  void afterReleaseTheNextFrameIsANewReferenceAndNothingIsSent() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    Feed feed = modes(640, 480, 1, 0, 0, 0);
    assertNull(feed.frame(dark.clone(), T0 + 400));
    assertNull(feed.frame(dark.clone(), T0 + 1600));
    assertNull(feed.frame(lit.clone(), T0 + 1800));  // moving
    assertEquals(0, br.jniMoveDetectFree());
    // Timers and configuration stay.
    assertEquals(T0 + 1800, br.jniMoveDetectGetLastTime());
    assertEquals(TIMER, br.jniMoveDetectGetCompareTimer());
    // Without the release this frame would settle the scene and be sent.
    assertNull(feed.frame(lit.clone(), T0 + 2000));
    assertNull(feed.frame(lit.clone(), T0 + 2200));

    assertEquals(0, br.jniMoveDetectFree());
    assertEquals(0, br.jniMoveDetectFree());  // a second release in a row is harmless
    assertNull(feed.frame(dark.clone(), T0 + 2400));  // new reference
    assertNull(feed.frame(lit.clone(), T0 + 2600));   // moving
    byte[] sent = feed.frame(lit.clone(), T0 + 2800);
    assertArrayEquals(Arrays.copyOf(Frames.halvedInPlace(lit, 640, 480, 0), 76800), sent);
  }

  @Test
  void initAfterDetectionStartsAFreshReference() {
    int length = 640 * 480;
    byte[] dark = Frames.dark(length), lit = Frames.lit(length);
    Feed feed = modes(640, 480, 1, 0, 0, 0);
    assertNull(feed.frame(dark.clone(), T0 + 400));
    assertNull(feed.frame(lit.clone(), T0 + 1800));  // moving, reference held
    init();  // releases the held reference
    assertNotNull(scene(feed, dark, lit));
  }
}
