package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicLongArray;
import org.junit.jupiter.api.Test;

/**
 * Many threads on the one detector at once, as an analyzer thread and the UI thread are: every
 * native from every thread, releases and re-initialisations in the middle of detection. The
 * natives behave as if called one at a time, so every array a call returns is a send of the frame
 * that call passed. The run is bounded by wall-clock time, not by a count of calls, so that it
 * takes as long under the sanitizers as in a plain build.
 */
class ThreadsTest {
  static final int THREADS = 8;
  static final long RUN_NANOS = TimeUnit.SECONDS.toNanos(3);
  static final int TIMER = 10, SERVER_WAIT = 30;  // ms, short against the clock's steps
  static final int W = 64, H = 48;

  final BookRecognizer br = new BookRecognizer();

  /** One way of feeding a frame: a native with its arguments. */
  interface Call {
    byte[] feed(BookRecognizer br, boolean moved, long t, int ocr, boolean thresholds);
  }

  /** A frame a thread may feed, and what a send of it must be: [moved][ocrFlag]. */
  static final class Kind {
    final String name;
    final int group;  // 0 byte[] natives, 1 planes, 2 packed buffers
    final Call call;
    final byte[][][] sends = new byte[2][2][];

    Kind(String name, int group, Call call) {
      this.name = name;
      this.group = group;
      this.call = call;
    }
  }

  static final String[] GROUPS = {"byte[] natives", "planes natives", "buffer natives"};

  /** A packed frame through jniMoveDetect / ...Threshold, a copy each call. */
  static Kind array(int code, int width, int height) {
    byte[][] pictures = {
        Frames.picture(code, width, height, false), Frames.picture(code, width, height, true)};
    int channels = Frames.channels(code);
    Kind k = new Kind("jniMoveDetect code " + code, 0, (br, moved, t, ocr, thresholds) -> {
      byte[] image = pictures[moved ? 1 : 0].clone();
      return thresholds
          ? br.jniMoveDetectThreshold(image, width, height, channels, code, t, 5, 60, ocr, 0)
          : br.jniMoveDetect(image, width, height, channels, code, t, ocr, 0, 0);
    });
    expect(k, pictures, code, width, height);
    return k;
  }

  /** A YUV_420_888 frame through jniMoveDetectPlanes / ...Threshold. */
  static Kind planes(PlaneLayout layout) {
    byte[][] pictures = {Frames.picture(106, W, H, false), Frames.picture(106, W, H, true)};
    Planes[] planes = {
        Frames.planes(pictures[0], W, H, layout), Frames.planes(pictures[1], W, H, layout)};
    Kind k = new Kind("planes " + layout, 1, (br, moved, t, ocr, thresholds) -> {
      Planes p = planes[moved ? 1 : 0];
      return thresholds
          ? br.jniMoveDetectPlanesThreshold(p.y, p.yRowStride, p.u, p.v, p.uvRowStride,
              p.pixelStride, W, H, t, 5, 60, ocr)
          : br.jniMoveDetectPlanes(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride,
              W, H, t, ocr, 0);
    });
    expect(k, pictures, 106, W, H);
    return k;
  }

  /** A packed frame in padded rows through jniMoveDetectBuffer / ...Threshold. */
  static Kind buffer(int code, int pad) {
    byte[][] pictures = {Frames.picture(code, W, H, false), Frames.picture(code, W, H, true)};
    ByteBuffer[] buffers = {
        Frames.strided(pictures[0], code, W, H, pad), Frames.strided(pictures[1], code, W, H, pad)};
    int stride = Frames.rowBytes(code, W) + pad;
    Kind k = new Kind("buffer code " + code, 2, (br, moved, t, ocr, thresholds) -> {
      ByteBuffer b = buffers[moved ? 1 : 0];
      return thresholds
          ? br.jniMoveDetectBufferThreshold(b, stride, W, H, code, t, 5, 60, ocr)
          : br.jniMoveDetectBuffer(b, stride, W, H, code, t, ocr, 0);
    });
    expect(k, pictures, code, W, H);
    return k;
  }

  /** The sends of each picture: whole, or halved (sizes a multiple of 4, so no bytes follow). */
  static void expect(Kind k, byte[][] pictures, int code, int width, int height) {
    for (int m = 0; m < 2; m++) {
      k.sends[m][1] = pictures[m];
      k.sends[m][0] = code == 106
          ? Frames.halve420(pictures[m], width, height)
          : Frames.halveInterleaved(pictures[m], width, height, Frames.channels(code));
    }
  }

  @Test
  void callsFromManyThreadsAtOnceBehaveAsOneAtATime() throws InterruptedException {
    Kind[] kinds = {
        array(0, W, H),
        array(106, W, H),
        array(6, 96, 64),  // another size: the reference is made afresh
        planes(new PlaneLayout("NV21-like", 0, 0, 2, false, false)),
        planes(new PlaneLayout("separate, padded", 16, 8, 1, false, false)),
        buffer(106, 5),
        buffer(7, 11),
        buffer(0, 3),
    };
    // The frames' clock: every detection call a few ms after the one before, so that frames
    // are accepted and dropped, and the page moves every 100 ms and settles in between.
    AtomicLong clock = new AtomicLong(1_000_000);
    br.jniMoveDetectInit(40, 200, 100, 50, 33, SERVER_WAIT, TIMER, clock.get());
    AtomicLongArray sends = new AtomicLongArray(GROUPS.length);
    AtomicLong calls = new AtomicLong();
    Queue<Throwable> failures = new ConcurrentLinkedQueue<>();
    long deadline = System.nanoTime() + RUN_NANOS;

    List<Thread> threads = new ArrayList<>();
    for (int n = 0; n < THREADS; n++) {
      Random random = new Random(20261222 + n);
      BookRecognizer own = new BookRecognizer();  // the receiver is not used: any instance
      Thread thread = new Thread(() -> {
        try {
          while (System.nanoTime() < deadline) {
            calls.incrementAndGet();
            int op = random.nextInt(1000);
            if (op < 3) {
              assertEquals(0, own.jniMoveDetectInit(
                  40, 200, 100, 50, 33, SERVER_WAIT, TIMER, clock.get()));
            } else if (op < 10) {
              assertEquals(0, own.jniMoveDetectFree());
            } else if (op < 40) {
              long last = own.jniMoveDetectGetLastTime();
              assertTrue(last <= clock.get() + TIMER, "last time " + last + " ahead of the clock");
              assertEquals(TIMER, own.jniMoveDetectGetCompareTimer());
            } else {
              Kind k = kinds[random.nextInt(kinds.length)];
              long t = clock.addAndGet(1 + random.nextInt(4));
              boolean moved = (t / 100) % 2 == 1;
              int ocr = random.nextInt(2);
              byte[] out = k.call.feed(own, moved, t, ocr, random.nextBoolean());
              if (out != null) {
                assertArrayEquals(k.sends[moved ? 1 : 0][ocr], out,
                    k.name + ", ocrFlag " + ocr + ": a send of another frame");
                sends.incrementAndGet(k.group);
              }
            }
          }
        } catch (Throwable e) {
          failures.add(e);
        }
      }, "detector-" + n);
      threads.add(thread);
    }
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
    for (int g = 0; g < GROUPS.length; g++)
      if (sends.get(g) == 0)
        fail(GROUPS[g] + " sent nothing in " + calls.get() + " calls: the run did not reach sends");
  }
}
