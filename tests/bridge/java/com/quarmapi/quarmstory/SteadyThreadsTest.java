package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Queue;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReferenceArray;
import org.junit.jupiter.api.Test;

/**
 * SteadyDetector from many threads: detectors side by side share nothing, calls on one detector
 * from several threads run one at a time, and a close from another thread (the UI thread's
 * onDestroy) waits for a call in progress and turns every later call into an
 * IllegalStateException. Runs are bounded by wall-clock time, so that they take as long under the
 * sanitizers as in a plain build.
 */
class SteadyThreadsTest {
  static final long RUN_NANOS = TimeUnit.SECONDS.toNanos(2);
  static final int STEP_MS = 33, PHASE = 8;

  static SteadyDetector.Settings quick() {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    s.settleMs = 60;
    s.sendWaitMs = 0;
    return s;
  }

  /** One detector's stream: its frame size, its two pages and what a send of each holds. */
  static final class Stream {
    final int width, height;
    final ByteBuffer[] pages = new ByteBuffer[2];
    final byte[][] sends = new byte[2][];

    Stream(int width, int height) {
      this.width = width;
      this.height = height;
      for (int k = 0; k < 2; k++) {
        byte[] page = SteadyDetectorTest.page(width, height, k == 1);
        pages[k] = SteadyDetectorTest.direct(page);
        sends[k] = Frames.halve420(page, width, height);
      }
    }

    byte[] feed(SteadyDetector d, long t) {
      return d.detectBuffer(pages[page(t)], width, width, height, 106, t);
    }

    /** The page in view at t: each for PHASE frames. */
    static int page(long t) {
      return (int) ((t / (PHASE * STEP_MS)) % 2);
    }
  }

  static final int[][] SIZES = {{64, 48}, {96, 64}, {128, 96}, {48, 64}};

  static void join(List<Thread> threads, Queue<Throwable> failures) throws InterruptedException {
    threads.forEach(Thread::start);
    for (Thread thread : threads) {
      thread.join(TimeUnit.NANOSECONDS.toMillis(RUN_NANOS) + 60_000);
      assertFalse(thread.isAlive(), thread.getName() + " did not come back: a call blocks");
    }
    if (!failures.isEmpty()) {
      AssertionError error = new AssertionError(failures.size() + " thread(s) failed");
      failures.forEach(error::addSuppressed);
      throw error;
    }
  }

  /** The arrays of a stream's calls from time 0 on, null where nothing was sent. */
  static List<byte[]> run(Stream s, int calls) {
    List<byte[]> out = new ArrayList<>();
    try (SteadyDetector d = new SteadyDetector(quick())) {
      for (int i = 0; i < calls; i++) out.add(s.feed(d, (long) i * STEP_MS));
    }
    return out;
  }

  /**
   * Detectors on threads of their own, each beside a thread that reads its getters, give call for
   * call what each gives alone: no state is shared between detectors, and the getters change
   * nothing.
   */
  @Test
  void detectorsSideBySideSendWhatEachSendsAlone() throws InterruptedException {
    int calls = 6 * PHASE;
    Stream[] streams = new Stream[SIZES.length];
    List<List<byte[]>> alone = new ArrayList<>();
    for (int k = 0; k < SIZES.length; k++) {
      streams[k] = new Stream(SIZES[k][0], SIZES[k][1]);
      alone.add(run(streams[k], calls));
    }
    long deadline = System.nanoTime() + RUN_NANOS;
    Queue<Throwable> failures = new ConcurrentLinkedQueue<>();
    List<Thread> threads = new ArrayList<>();
    for (int k = 0; k < SIZES.length; k++) {
      Stream s = streams[k];
      List<byte[]> expected = alone.get(k);
      threads.add(new Thread(() -> {
        try {
          for (int round = 0; System.nanoTime() < deadline; round++) {
            SteadyDetector d = new SteadyDetector(quick());
            Thread reader = new Thread(() -> {
              try {
                while (d.getGridWidth() >= 0) d.getStillMs();
              } catch (IllegalStateException closed) {
                // the round is over
              }
            });
            reader.start();
            try {
              for (int i = 0; i < calls; i++) {
                assertArrayEquals(expected.get(i), s.feed(d, (long) i * STEP_MS),
                    s.width + "x" + s.height + ", round " + round + ", call " + i);
              }
            } finally {
              d.close();
              reader.join();
            }
          }
        } catch (Throwable e) {
          failures.add(e);
        }
      }, "stream-" + k));
    }
    join(threads, failures);
  }

  /**
   * Several threads on each of several detectors, and a closer that closes one detector after
   * another while they are in calls and puts a new one in its place. Every array is a send of one
   * of that stream's pages; a call on a closed detector throws IllegalStateException and nothing
   * else; under AddressSanitizer a close that freed the detector under a call is a use after free.
   */
  @Test
  void manyThreadsOnSeveralDetectorsWithClosesRacingCalls() throws InterruptedException {
    int perDetector = 3;
    Stream[] streams = new Stream[SIZES.length];
    AtomicReferenceArray<SteadyDetector> detectors = new AtomicReferenceArray<>(SIZES.length);
    AtomicLong[] clocks = new AtomicLong[SIZES.length];
    for (int k = 0; k < SIZES.length; k++) {
      streams[k] = new Stream(SIZES[k][0], SIZES[k][1]);
      detectors.set(k, new SteadyDetector(quick()));
      clocks[k] = new AtomicLong();
    }
    AtomicLong sends = new AtomicLong(), closedCalls = new AtomicLong(), closes = new AtomicLong();
    long deadline = System.nanoTime() + RUN_NANOS;
    Queue<Throwable> failures = new ConcurrentLinkedQueue<>();
    List<Thread> threads = new ArrayList<>();
    for (int n = 0; n < SIZES.length * perDetector; n++) {
      int k = n % SIZES.length;
      Random random = new Random(20261225 + n);
      threads.add(new Thread(() -> {
        try {
          while (System.nanoTime() < deadline) {
            SteadyDetector d = detectors.get(k);
            try {
              if (random.nextInt(10) == 0) {
                assertTrue(d.getState() >= SteadyDetector.STATE_NONE
                    && d.getState() <= SteadyDetector.STATE_REST);
                continue;
              }
              // Stamps taken by racing threads may arrive out of order: the detector starts
              // over then, which is what a send must survive too.
              long t = clocks[k].addAndGet(STEP_MS);
              byte[] out = streams[k].feed(d, t);
              if (out == null) continue;
              sends.incrementAndGet();
              boolean either = Arrays.equals(out, streams[k].sends[0])
                  || Arrays.equals(out, streams[k].sends[1]);
              assertTrue(either, "detector " + k + ": a send of neither page");
            } catch (IllegalStateException closed) {
              closedCalls.incrementAndGet();
            }
          }
        } catch (Throwable e) {
          failures.add(e);
        }
      }, "caller-" + n));
    }
    threads.add(new Thread(() -> {
      try {
        Random random = new Random(7);
        while (System.nanoTime() < deadline) {
          Thread.sleep(1 + random.nextInt(5));
          int k = random.nextInt(SIZES.length);
          SteadyDetector old = detectors.getAndSet(k, new SteadyDetector(quick()));
          old.close();
          old.close();
          closes.incrementAndGet();
        }
      } catch (Throwable e) {
        failures.add(e);
      }
    }, "closer"));
    join(threads, failures);
    for (int k = 0; k < SIZES.length; k++) detectors.get(k).close();
    assertTrue(sends.get() > 0, "the streams should be sent now and then");
    assertTrue(closes.get() > 0);
    // Calls that found their detector closed under them are likely, not certain: not asserted.
    System.out.println("sends " + sends + ", closes " + closes + ", calls on closed detectors "
        + closedCalls);
  }
}
