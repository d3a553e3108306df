package com.quarmapi.quarmstory.bench;

import com.quarmapi.quarmstory.bench.Calls.Row;
import java.util.ArrayList;
import java.util.EnumMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Times non-sending calls of BookRecognizer's frame natives on the desktop JVM, beside the C entry
 * point on the same frame, and prints microseconds per call and the ratios that bench/README.md
 * records. Every row at every size first runs alone for the warm-up, so that the JIT has compiled
 * every loop before anything is timed (on one CPU its compiler takes turns with the harness).
 * Then, size by size, after one untimed round, the rows take turns, one batch each per repetition
 * in a rotating order, so that the machine's drift falls on all of them alike; the figures are
 * the medians over the repetitions.
 *
 * <pre>
 * --sizes WxH,...   frame sizes, even (640x480,1920x1080)
 * --reps N          repetitions (15)
 * --warmup-ms N     warm-up time of each row at each size (500)
 * --batch-ms N      time a batch of calls aims at (20)
 * --calls N         calls a batch, in place of --batch-ms (a smoke run: --calls 2)
 * --padding N       bytes added to every row's stride (0)
 * </pre>
 */
public final class CameraBench {
  private CameraBench() {}

  static final class Options {
    final List<int[]> sizes = new ArrayList<>();
    int reps = 15;
    int warmupMs = 500;
    int batchMs = 20;
    int calls = 0;
    int padding = 0;

    static Options parse(String[] args) {
      Options o = new Options();
      String sizes = "640x480,1920x1080";
      for (int i = 0; i < args.length; i++) {
        String name = args[i];
        if (i + 1 == args.length) throw new IllegalArgumentException(name + ": no value");
        String value = args[++i];
        switch (name) {
          case "--sizes": sizes = value; break;
          case "--reps": o.reps = positive(name, value); break;
          case "--warmup-ms": o.warmupMs = atLeastZero(name, value); break;
          case "--batch-ms": o.batchMs = positive(name, value); break;
          case "--calls": o.calls = positive(name, value); break;
          case "--padding": o.padding = atLeastZero(name, value); break;
          default: throw new IllegalArgumentException(name + ": unknown option");
        }
      }
      for (String size : sizes.split(",")) {
        String[] wh = size.split("x");
        int w = wh.length == 2 ? positive("--sizes", wh[0]) : 0;
        int h = wh.length == 2 ? positive("--sizes", wh[1]) : 0;
        if (w % 2 != 0 || h % 2 != 0 || w < 2 || h < 2)
          throw new IllegalArgumentException("--sizes: " + size + " is not WxH, both even");
        o.sizes.add(new int[] {w, h});
      }
      return o;
    }

    private static int atLeastZero(String name, String value) {
      int n = Integer.parseInt(value);
      if (n < 0) throw new IllegalArgumentException(name + ": below 0");
      return n;
    }

    private static int positive(String name, String value) {
      int n = atLeastZero(name, value);
      if (n == 0) throw new IllegalArgumentException(name + ": below 1");
      return n;
    }
  }

  public static void main(String[] args) {
    Options o;
    try {
      o = Options.parse(args);
    } catch (IllegalArgumentException e) {
      System.err.println("CameraBench: " + e.getMessage() + " (options: see CameraBench.java)");
      System.exit(2);
      return;
    }
    System.out.printf(Locale.ROOT, "JVM %s (%s), %d CPU(s) available; padding %d, %d reps%n",
        System.getProperty("java.vm.version"), System.getProperty("java.vm.name"),
        Runtime.getRuntime().availableProcessors(), o.padding, o.reps);
    List<CameraFrame> frames = new ArrayList<>();
    List<Calls> calls = new ArrayList<>();
    List<Map<Row, Integer>> batches = new ArrayList<>();
    for (int[] size : o.sizes) {
      CameraFrame f = new CameraFrame(size[0], size[1], o.padding);
      Calls c = new Calls(f);
      frames.add(f);
      calls.add(c);
      batches.add(warmUp(c, o));
    }
    Report report = new Report();
    for (int i = 0; i < frames.size(); i++)
      report.add(frames.get(i), measure(calls.get(i), batches.get(i), o.reps));
    report.print();
  }

  /** Warms every row up and gives the calls of its batch. */
  static Map<Row, Integer> warmUp(Calls calls, Options o) {
    Map<Row, Integer> batch = new EnumMap<>(Row.class);
    for (Row row : Row.values()) {
      double perCall = warmUp(calls, row, o.warmupMs);
      batch.put(row, o.calls > 0 ? o.calls : (int) Math.max(1, o.batchMs * 1e6 / perCall));
    }
    return batch;
  }

  /**
   * Nanoseconds per call of every row, one sample a repetition, after an untimed round (the
   * first call after another size makes the detector's reference anew).
   */
  static Map<Row, double[]> measure(Calls calls, Map<Row, Integer> batch, int reps) {
    Row[] rows = Row.values();
    for (Row row : rows) calls.nanosPerCall(row, batch.get(row));
    Map<Row, double[]> samples = new EnumMap<>(Row.class);
    for (Row row : rows) samples.put(row, new double[reps]);
    for (int r = 0; r < reps; r++) {
      for (int k = 0; k < rows.length; k++) {
        Row row = rows[(k + r) % rows.length];
        samples.get(row)[r] = calls.nanosPerCall(row, batch.get(row));
      }
    }
    return samples;
  }

  /**
   * Runs the row in growing batches for warmupMs (at least one call) and returns its last
   * nanoseconds per call.
   */
  static double warmUp(Calls calls, Row row, int warmupMs) {
    long end = System.nanoTime() + warmupMs * 1_000_000L;
    int n = 1;
    double perCall = calls.nanosPerCall(row, n);
    while (System.nanoTime() < end) {
      perCall = calls.nanosPerCall(row, n);
      if (n * perCall < 5e6) n *= 2;
    }
    return perCall;
  }
}
