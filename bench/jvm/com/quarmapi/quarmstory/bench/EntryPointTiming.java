package com.quarmapi.quarmstory.bench;

import java.nio.ByteBuffer;

/**
 * The C entry point {@code getMotionResultFrame} of libmd_android.so, the code the natives run,
 * timed in native code by libqm_bench_jni.so: one call from Java runs the whole loop, so the
 * figure holds no VM transition. Each call works on a record of its own, set to the static values
 * the bridge's detector starts from, and first makes its reference frame untimed. A still frame is
 * never sent: a send or a refused frame throws {@link IllegalStateException}.
 */
final class EntryPointTiming {
  static {
    System.loadLibrary("qm_bench_jni");
  }

  private EntryPointTiming() {}

  /** Nanoseconds per call on a YUV_420_888 frame, planes read as jniMoveDetectPlanes reads them. */
  static native double planesNanos(ByteBuffer yPlane, int yRowStride, ByteBuffer uPlane,
      ByteBuffer vPlane, int uvRowStride, int uvPixelStride, int width, int height, int calls);

  /** Nanoseconds per call on a packed frame, read as jniMoveDetectBuffer reads it. */
  static native double bufferNanos(ByteBuffer frame, int rowStride, int width, int height,
      int imageType, int calls);
}
