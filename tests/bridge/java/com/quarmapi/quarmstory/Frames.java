package com.quarmapi.quarmstory;

import java.util.Arrays;

/** Camera frames for the bridge tests, and the halving the library does, redone in Java. */
final class Frames {
  private Frames() {}

  /** Bytes of a whole frame of this code. */
  static int fullLength(int width, int height, int channels, int code) {
    return code == 106 ? width * height * 3 / 2 : width * height * channels;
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
}
