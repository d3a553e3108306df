package com.quarmapi.quarmstory.bench;

import com.quarmapi.quarmstory.BookRecognizer;

/**
 * The timed rows on one still frame. Each runs a number of calls and gives nanoseconds per call.
 * The detector keeps its static values (compare interval 0: every frame is accepted and
 * compared) and the scene never moves, so no call sends: a call that returns a frame throws
 * {@link IllegalStateException}, since its time would not be a non-sending call's.
 */
final class Calls {
  /** The rows of the table, in its order. */
  enum Row {
    PLANES("jniMoveDetectPlanes, direct planes"),
    BUFFER("jniMoveDetectBuffer, direct NV21 buffer"),
    ARRAY("jniMoveDetect, NV21 byte[]"),
    PACK_ARRAY("Java NV21 packing + jniMoveDetect"),
    C_PLANES("C getMotionResultFrame, planes"),
    C_PACKED("C getMotionResultFrame, NV21 buffer"),
    /**
     * A planes call stamped before the last accepted frame: the compare gate drops it before any
     * work and changes nothing, so it costs what every call costs on top of the road (the VM
     * transition, the buffers' addresses and capacities, the frame check, the lock).
     */
    PLANES_DROPPED("jniMoveDetectPlanes, dropped at the gate");

    final String label;

    Row(String label) {
      this.label = label;
    }
  }

  /** One clock for the process-wide detector, so that its timestamps never go back. */
  private static long now;

  private final BookRecognizer br = new BookRecognizer();
  private final CameraFrame f;
  private final byte[] packing;

  /** The rows on frame f; the detector first drops its reference (a frame of another size). */
  Calls(CameraFrame f) {
    this.f = f;
    packing = new byte[f.nv21.length];
    br.jniMoveDetectFree();
    Nv21Packing.pack(f.y, f.rowStride, f.u, f.v, f.rowStride, CameraFrame.UV_PIXEL_STRIDE,
        f.width, f.height, packing);
    for (int i = 0; i < packing.length; i++) {
      if (packing[i] != f.nv21[i])
        throw new IllegalStateException(f + ": Java packing differs from NV21 at byte " + i);
    }
  }

  double nanosPerCall(Row row, int calls) {
    switch (row) {
      case PLANES: return planes(calls);
      case BUFFER: return buffer(calls);
      case ARRAY: return array(calls);
      case PACK_ARRAY: return packArray(calls);
      case PLANES_DROPPED: return planesDropped(calls);
      case C_PLANES:
        return EntryPointTiming.planesNanos(f.y, f.rowStride, f.u, f.v, f.rowStride,
            CameraFrame.UV_PIXEL_STRIDE, f.width, f.height, calls);
      case C_PACKED:
        return EntryPointTiming.bufferNanos(f.packed, f.rowStride, f.width, f.height,
            CameraFrame.NV21, calls);
      default: throw new AssertionError(row);
    }
  }

  private double planes(int calls) {
    long start = System.nanoTime();
    for (int i = 0; i < calls; i++) {
      still(br.jniMoveDetectPlanes(f.y, f.rowStride, f.u, f.v, f.rowStride,
          CameraFrame.UV_PIXEL_STRIDE, f.width, f.height, ++now, 0, 0));
    }
    return perCall(start, calls);
  }

  private double planesDropped(int calls) {
    long start = System.nanoTime();
    for (int i = 0; i < calls; i++) {
      still(br.jniMoveDetectPlanes(f.y, f.rowStride, f.u, f.v, f.rowStride,
          CameraFrame.UV_PIXEL_STRIDE, f.width, f.height, Long.MIN_VALUE, 0, 0));
    }
    double nanos = perCall(start, calls);
    // An accepted frame would have become the last accepted one.
    if (br.jniMoveDetectGetLastTime() == Long.MIN_VALUE)
      throw new IllegalStateException(f + ": a frame stamped too early was accepted");
    return nanos;
  }

  private double buffer(int calls) {
    long start = System.nanoTime();
    for (int i = 0; i < calls; i++) {
      still(br.jniMoveDetectBuffer(f.packed, f.rowStride, f.width, f.height, CameraFrame.NV21,
          ++now, 0, 0));
    }
    return perCall(start, calls);
  }

  private double array(int calls) {
    long start = System.nanoTime();
    for (int i = 0; i < calls; i++)
      still(br.jniMoveDetect(f.nv21, f.width, f.height, 1, CameraFrame.NV21, ++now, 0, 0, 0));
    return perCall(start, calls);
  }

  private double packArray(int calls) {
    long start = System.nanoTime();
    for (int i = 0; i < calls; i++) {
      Nv21Packing.pack(f.y, f.rowStride, f.u, f.v, f.rowStride, CameraFrame.UV_PIXEL_STRIDE,
          f.width, f.height, packing);
      still(br.jniMoveDetect(packing, f.width, f.height, 1, CameraFrame.NV21, ++now, 0, 0, 0));
    }
    return perCall(start, calls);
  }

  private void still(byte[] sent) {
    if (sent != null) throw new IllegalStateException(f + ": a still frame was sent");
  }

  private static double perCall(long start, int calls) {
    return (System.nanoTime() - start) / (double) calls;
  }
}
