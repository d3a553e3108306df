package com.quarmapi.quarmstory.bench;

import java.nio.ByteBuffer;

/**
 * What an app does today before jniMoveDetect: the planes of a YUV_420_888 image packed into an
 * NV21 byte[] in plain Java, row by row, honouring the row and pixel strides.
 */
final class Nv21Packing {
  private Nv21Packing() {}

  /** The Y rows, then for each chroma row its V,U pairs; out holds width * height * 3 / 2. */
  static void pack(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride,
      int uvPixelStride, int width, int height, byte[] out) {
    ByteBuffer yRows = y.duplicate();
    int n = 0;
    for (int row = 0; row < height; row++) {
      yRows.position(row * yRowStride);
      yRows.get(out, n, width);
      n += width;
    }
    for (int row = 0; row < height / 2; row++) {
      for (int col = 0; col < width / 2; col++) {
        int at = row * uvRowStride + col * uvPixelStride;
        out[n++] = v.get(at);
        out[n++] = u.get(at);
      }
    }
  }
}
