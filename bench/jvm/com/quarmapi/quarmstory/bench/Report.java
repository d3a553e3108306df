package com.quarmapi.quarmstory.bench;

import com.quarmapi.quarmstory.bench.Calls.Row;
import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/** The table of medians, microseconds per call, and the ratios against their targets. */
final class Report {
  private final List<CameraFrame> frames = new ArrayList<>();
  private final List<Map<Row, double[]>> samples = new ArrayList<>();

  void add(CameraFrame frame, Map<Row, double[]> nanos) {
    frames.add(frame);
    samples.add(nanos);
  }

  void print() {
    System.out.printf(Locale.ROOT, "%n%-10s %-40s %10s %10s %10s%n", "size", "row (us per call)",
        "median", "min", "max");
    for (int i = 0; i < frames.size(); i++) {
      for (Row row : Row.values()) {
        double[] s = samples.get(i).get(row);
        System.out.printf(Locale.ROOT, "%-10s %-40s %10.2f %10.2f %10.2f%n", frames.get(i),
            row.label, median(s) / 1e3, min(s) / 1e3, max(s) / 1e3);
      }
    }
    System.out.printf(Locale.ROOT, "%nRatios of the medians (range over the repetitions)%n");
    for (int i = 0; i < frames.size(); i++) {
      Map<Row, double[]> s = samples.get(i);
      String size = frames.get(i).toString();
      ratio(size, "planes / C planes", s.get(Row.PLANES), s.get(Row.C_PLANES), 2);
      ratio(size, "buffer / C packed", s.get(Row.BUFFER), s.get(Row.C_PACKED), 2);
      ratio(size, "planes / (Java packing + jniMoveDetect)", s.get(Row.PLANES),
          s.get(Row.PACK_ARRAY), 0.1);
      ratio(size, "buffer / (Java packing + jniMoveDetect)", s.get(Row.BUFFER),
          s.get(Row.PACK_ARRAY), 0.1);
      ratio(size, "jniMoveDetect / buffer", s.get(Row.ARRAY), s.get(Row.BUFFER), 0);
    }
  }

  /** a / b of the medians, with the range of a[r] / b[r]; a target of 0 is none. */
  private static void ratio(String size, String name, double[] a, double[] b, double target) {
    double[] each = new double[a.length];
    for (int r = 0; r < a.length; r++) each[r] = a[r] / b[r];
    double ratio = median(a) / median(b);
    String verdict = target == 0 ? ""
        : String.format(Locale.ROOT, "target <= %s: %s",
            BigDecimal.valueOf(target).stripTrailingZeros().toPlainString(),
            ratio <= target ? "met" : "NOT met");
    System.out.printf(Locale.ROOT, "%-10s %-40s %8.3f  (%.3f to %.3f)  %s%n", size, name, ratio,
        min(each), max(each), verdict);
  }

  static double median(double[] s) {
    double[] sorted = s.clone();
    Arrays.sort(sorted);
    int n = sorted.length;
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

  private static double min(double[] s) {
    return Arrays.stream(s).min().getAsDouble();
  }

  private static double max(double[] s) {
    return Arrays.stream(s).max().getAsDouble();
  }
}
