package com.quarmapi.quarmstory;

import java.nio.ByteBuffer;
import java.util.Arrays;

/** Camera frames for the bridge tests, and the halving the library does, redone in Java. */
final class Frames {
  private Frames() {}

  /**
   * Bytes of a whole frame of this code, in 64 bits: the library's frame length (getOutImgSize
   * of motion_detect_c.h with ocrFlag set), which the bridge holds the array to.
   */
  static long fullLength(int width, int height, int channels, int code) {
    return code == 106 ? (long) width * height * 3 / 2 : (long) width * height * channels;
  }

  /**
   * Length of the array a detection call returns, word for word as BookRecognizer's Results
   * state it (the bridge's md_out_length), in int arithmetic.
   */
  static int outLength(int width, int height, int channels, int code, int ocrFlag) {
    if (ocrFlag != 0) return code == 106 ? (width * height * 3) / 2 : width * height * channels;
    return code == 106 ? ((width / 2) * height / 2 * 3) / 2 : ((width / 2) * height / 2) * channels;
  }

  /** A frame of zeros: a dark, still scene. */
  static byte[] dark(int length) {
    return new byte[length];
  }

  /**
   * A frame whose bytes are all 128 or more and differ from their neighbours, so that its grey
   * differs from a dark frame's everywhere and a misplaced byte shows in the output.
   */
  static byte[] lit(int length) {
    byte[] frame = new byte[length];
    for (int i = 0; i < length; i++) frame[i] = (byte) (128 + ((i * 31 + i / 641) & 127));
    return frame;
  }

  /**
   * The buffer after the frame is halved in place: the halved frame at its start, the source's
   * own bytes after it.
   */
  static byte[] halvedInPlace(byte[] src, int width, int height, int code) {
    byte[] halved;
    switch (code) {
      case 0: halved = halveInterleaved(src, width, height, 1); break;
      case 6: case 7: halved = halveInterleaved(src, width, height, 3); break;
      case 106: halved = halve420(src, width, height); break;
      default: throw new IllegalArgumentException("no halving for code " + code);
    }
    byte[] buffer = src.clone();
    System.arraycopy(halved, 0, buffer, 0, halved.length);
    return buffer;
  }

  /** Every second row and column, all channels of each kept pixel. */
  static byte[] halveInterleaved(byte[] src, int width, int height, int channels) {
    byte[] out = new byte[(height / 2) * (width / 2) * channels];
    int n = 0;
    for (int y = 0; y + 1 < height; y += 2)
      for (int x = 0; x + 1 < width; x += 2)
        for (int k = 0; k < channels; k++) out[n++] = src[(y * width + x) * channels + k];
    return out;
  }

  /** Every second luma row and column, then every second chroma pair of every second chroma row. */
  static byte[] halve420(byte[] src, int width, int height) {
    byte[] out = new byte[width * height * 3 / 2];
    int n = 0;
    for (int y = 0; y < height; y += 2)
      for (int x = 0; x < width; x += 2) out[n++] = src[y * width + x];
    int chroma = width * height;
    for (int y = 0; y < height / 2; y += 2)
      for (int x = 0; x < width; x += 4) {
        out[n++] = src[chroma + y * width + x];
        out[n++] = src[chroma + y * width + x + 1];
      }
    return Arrays.copyOf(out, n);
  }

  /** Bytes a pixel of a packed frame of this code holds, the channels jniMoveDetect takes. */
  static int channels(int code) {
    switch (code) {
      case 0: case 106: return 1;
      case 6: case 7: return 3;
      case 123: case 124: return 2;
      default: throw new IllegalArgumentException("no layout for code " + code);
    }
  }

  /** Bytes of one row of a packed frame: a row of pixels, or for code 106 a luma or chroma row. */
  static int rowBytes(int code, int width) {
    return code == 106 ? width : width * channels(code);
  }

  /** Rows of a packed frame: for code 106 the luma rows, then the chroma rows. */
  static int rows(int code, int height) {
    return code == 106 ? height + height / 2 : height;
  }

  /**
   * A page: a 4-pixel checkerboard of luma 60 and 160 whose left half inverts when the page has
   * moved, so that the move changes half of the compared pixels.
   */
  static int luma(int x, int y, boolean moved, int width) {
    int v = 60 + ((x / 4 + y / 4) % 2) * 100;
    return moved && x < width / 2 ? 255 - v : v;
  }

  /**
   * Chroma that differs from one position to the next and between V (plane 0) and U (plane 1),
   * so that a swap, a lost stride or a wrong pair shows in the frame sent.
   */
  static int chroma(int k, int row, int plane) {
    return plane == 0 ? 16 + (k * 7 + row * 3) % 200 : 30 + (k * 5 + row * 11) % 190;
  }

  /**
   * The page as a packed frame of the code: its luma in every luma byte, the colour channels of
   * codes 6 and 7 told apart, chroma from {@link #chroma}; code 106 is NV21 (V,U pairs).
   */
  static byte[] picture(int code, int width, int height, boolean moved) {
    byte[] f = new byte[rowBytes(code, width) * rows(code, height)];
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        int v = luma(x, y, moved, width), p = y * width + x;
        switch (code) {
          case 0: case 106:
            f[p] = (byte) v;
            break;
          case 6: case 7:
            f[3 * p] = (byte) (v / 2 + x);
            f[3 * p + 1] = (byte) v;
            f[3 * p + 2] = (byte) (v / 3 + y);
            break;
          case 123:
            f[2 * p] = (byte) chroma(x, y, x % 2);
            f[2 * p + 1] = (byte) v;
            break;
          case 124:
            f[2 * p] = (byte) v;
            f[2 * p + 1] = (byte) chroma(x, y, x % 2);
            break;
          default:
            throw new IllegalArgumentException("no layout for code " + code);
        }
      }
    if (code == 106)
      for (int r = 0; r < height / 2; r++)
        for (int k = 0; k < width / 2; k++) {
          f[width * height + r * width + 2 * k] = (byte) chroma(k, r, 0);
          f[width * height + r * width + 2 * k + 1] = (byte) chroma(k, r, 1);
        }
    return f;
  }

  /** What padding bytes hold: no picture above uses it. */
  static final byte PADDING = (byte) 0xEE;

  /** A direct buffer of exactly this capacity, filled with {@link #PADDING}. */
  static ByteBuffer padded(int capacity) {
    ByteBuffer b = ByteBuffer.allocateDirect(capacity);
    for (int i = 0; i < capacity; i++) b.put(i, PADDING);
    return b;
  }

  /** A view of length bytes of b from offset on: a direct buffer whose capacity is length. */
  static ByteBuffer view(ByteBuffer b, int offset, int length) {
    ByteBuffer d = b.duplicate();
    d.position(offset);
    d.limit(offset + length);
    return d.slice();
  }

  /**
   * A heap buffer with the bytes of b from its first for its capacity, a slice three bytes into
   * its array (arrayOffset 3), with b's position and limit.
   */
  static ByteBuffer onHeap(ByteBuffer b) {
    byte[] array = new byte[b.capacity() + 6];
    Arrays.fill(array, PADDING);
    for (int i = 0; i < b.capacity(); i++) array[3 + i] = b.get(i);
    ByteBuffer h = ByteBuffer.wrap(array, 3, b.capacity()).slice();
    h.limit(b.limit());
    h.position(b.position());
    return h;
  }

  /** A packed frame with pad bytes after each row, in a buffer that ends with its last row. */
  static ByteBuffer strided(byte[] packed, int code, int width, int height, int pad) {
    int rowBytes = rowBytes(code, width), rows = rows(code, height), stride = rowBytes + pad;
    ByteBuffer b = padded(stride * (rows - 1) + rowBytes);
    for (int r = 0; r < rows; r++)
      for (int i = 0; i < rowBytes; i++) b.put(r * stride + i, packed[r * rowBytes + i]);
    return b;
  }

  /** How a device lays out YUV_420_888 planes. */
  static final class PlaneLayout {
    final String name;
    final int yPad;          // Y row stride = width + yPad
    final int uvPad;         // chroma row stride = width (pixel stride 2) or width / 2, + uvPad
    final int pixelStride;   // 2: U and V views of one allocation; 1: two allocations
    final boolean uFirst;    // pixel stride 2: U one byte before V (NV12-like), else V first
    final boolean wholeLastRow;  // planes also hold the padding of their last row

    PlaneLayout(String name, int yPad, int uvPad, int pixelStride, boolean uFirst,
        boolean wholeLastRow) {
      this.name = name;
      this.yPad = yPad;
      this.uvPad = uvPad;
      this.pixelStride = pixelStride;
      this.uFirst = uFirst;
      this.wholeLastRow = wholeLastRow;
    }

    @Override
    public String toString() {
      return name;
    }
  }

  /** A YUV_420_888 frame in direct buffers, as Image.getPlanes() hands it over. */
  static final class Planes {
    final ByteBuffer y, u, v;
    final int yRowStride, uvRowStride, pixelStride;
    private final ByteBuffer[] allocations;

    Planes(ByteBuffer y, ByteBuffer u, ByteBuffer v, int yRowStride, int uvRowStride,
        int pixelStride, ByteBuffer... allocations) {
      this.y = y;
      this.u = u;
      this.v = v;
      this.yRowStride = yRowStride;
      this.uvRowStride = uvRowStride;
      this.pixelStride = pixelStride;
      this.allocations = allocations;
    }

    /** Every byte of the allocations behind the planes, padding included. */
    byte[] contents() {
      int n = 0;
      for (ByteBuffer a : allocations) n += a.capacity();
      byte[] all = new byte[n];
      int at = 0;
      for (ByteBuffer a : allocations)
        for (int i = 0; i < a.capacity(); i++) all[at++] = a.get(i);
      return all;
    }
  }

  /**
   * The picture of an NV21 frame (even sizes) in the planes of a layout. Each plane's capacity
   * ends exactly at the last byte of its last row, rowStride * (rows - 1) plus the row's bytes,
   * unless the layout holds whole last rows; with pixel stride 2 the second view starts one byte
   * into the allocation and ends with it.
   */
  static Planes planes(byte[] nv21, int width, int height, PlaneLayout l) {
    int cw = width / 2, ch = height / 2, ps = l.pixelStride;
    int yStride = width + l.yPad;
    int uvStride = (ps == 2 ? width : cw) + l.uvPad;
    int uvRowBytes = ps * (cw - 1) + 1;
    int yBytes = yStride * (height - 1) + (l.wholeLastRow ? yStride : width);
    int uvBytes = uvStride * (ch - 1) + (l.wholeLastRow ? uvStride : uvRowBytes);
    ByteBuffer y = padded(yBytes);
    for (int r = 0; r < height; r++)
      for (int x = 0; x < width; x++) y.put(r * yStride + x, nv21[r * width + x]);
    ByteBuffer u, v;
    ByteBuffer[] allocations;
    if (ps == 2) {
      ByteBuffer both = padded(uvBytes + 1);
      ByteBuffer first = view(both, 0, uvBytes), second = view(both, 1, uvBytes);
      u = l.uFirst ? first : second;
      v = l.uFirst ? second : first;
      allocations = new ByteBuffer[] {y, both};
    } else {
      u = padded(uvBytes);
      v = padded(uvBytes);
      allocations = new ByteBuffer[] {y, u, v};
    }
    for (int r = 0; r < ch; r++)
      for (int k = 0; k < cw; k++) {
        v.put(r * uvStride + k * ps, nv21[width * height + r * width + 2 * k]);
        u.put(r * uvStride + k * ps, nv21[width * height + r * width + 2 * k + 1]);
      }
    return new Planes(y, u, v, yStride, uvStride, ps, allocations);
  }
}
