package com.quarmapi.quarmstory.bench;

import java.nio.ByteBuffer;

/**
 * One still camera frame in the forms the benchmark feeds it: YUV_420_888 planes laid out as a
 * device hands them over, the same frame packed as NV21 (code 106) in one direct buffer, and as a
 * byte[] for jniMoveDetect.
 */
final class CameraFrame {
  static final int NV21 = 106;
  static final int UV_PIXEL_STRIDE = 2;

  final int width;
  final int height;
  /** Bytes from one row to the next in the planes and in the packed buffer. */
  final int rowStride;
  /** The Y plane, ending at the last pixel of its last row. */
  final ByteBuffer y;
  /**
   * U and V: views one byte apart into one interleaved allocation, V first (memory reads V U V U,
   * as NV21), pixel stride 2, each ending at its last sample.
   */
  final ByteBuffer u;
  final ByteBuffer v;
  /** Height luma rows, then height / 2 rows of V,U pairs, rowStride bytes apart. */
  final ByteBuffer packed;
  /** The NV21 frame without row padding: what jniMoveDetect takes. */
  final byte[] nv21;

  /** A textured scene, width and height even; each row padded by {@code padding} bytes. */
  CameraFrame(int width, int height, int padding) {
    this.width = width;
    this.height = height;
    this.rowStride = width + padding;
    nv21 = new byte[width * height * 3 / 2];
    for (int r = 0; r < height; r++)
      for (int x = 0; x < width; x++) nv21[r * width + x] = (byte) (x * 3 + r * 5 + ((x ^ r) & 31));
    for (int i = width * height; i < nv21.length; i++) nv21[i] = (byte) (96 + (i * 7 & 63));

    y = ByteBuffer.allocateDirect(rowStride * (height - 1) + width);
    for (int r = 0; r < height; r++) put(y, r * rowStride, r * width, width);
    // The last chroma row holds width / 2 pairs; the allocation ends at its U byte.
    ByteBuffer chroma = ByteBuffer.allocateDirect(rowStride * (height / 2 - 1) + width);
    for (int r = 0; r < height / 2; r++)
      put(chroma, r * rowStride, width * height + r * width, width);
    v = view(chroma, 0, chroma.capacity() - 1);
    u = view(chroma, 1, chroma.capacity() - 1);

    packed = ByteBuffer.allocateDirect(rowStride * (height + height / 2 - 1) + width);
    for (int r = 0; r < height + height / 2; r++) put(packed, r * rowStride, r * width, width);
  }

  private void put(ByteBuffer to, int at, int from, int length) {
    ByteBuffer rows = to.duplicate();
    rows.position(at);
    rows.put(nv21, from, length);
  }

  private static ByteBuffer view(ByteBuffer allocation, int offset, int capacity) {
    ByteBuffer b = allocation.duplicate();
    b.position(offset);
    b.limit(offset + capacity);
    return b.slice();
  }

  @Override
  public String toString() {
    return width + "x" + height;
  }
}
